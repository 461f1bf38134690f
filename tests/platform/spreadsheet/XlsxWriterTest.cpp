/*
 * Writes workbooks with XlsxWriter and looks inside them: an .xlsx file is a zip archive of XML
 * parts, which unzipMember() reads one at a time. Further tests cover the rule that decides
 * whether a text becomes a number, and the error for a path that cannot be written.
 */
#include "platform/spreadsheet/XlsxWriter.h"
#include "tests/support/ZipMember.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

namespace {

TEST(XlsxWriterTest, WorkbookHoldsOneNamedSheetWithTextsAndNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    // All cells arrive as text. "12.5" and "-3" become numbers, while "0042" must stay text to
    // keep its zeros.
    const QList<QStringList> rows = {
        {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Close")},
        {QStringLiteral("ABC"), QString(), QStringLiteral("12.5")},
        {QStringLiteral("0042"), QStringLiteral("Gr\u00fcn & Co"), QStringLiteral("-3")},
    };
    QString error;
    ASSERT_TRUE(XlsxWriter::write(path, QStringLiteral("CorvaneApp"), rows, &error)) << error.toStdString();

    EXPECT_TRUE(unzipMember(path, "xl/workbook.xml").contains("name=\"CorvaneApp\""));
    const QByteArray strings = unzipMember(path, "xl/sharedStrings.xml");
    // Texts stand in the shared table as UTF-8 with XML escapes, so "&" appears as "&amp;".
    for (const char *text : {"Code", "Name", "Close", "ABC", "0042", "Gr\xc3\xbcn &amp; Co"})
        EXPECT_TRUE(strings.contains(text)) << text;
    const QByteArray sheet = unzipMember(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<v>12.5</v>"));
    EXPECT_TRUE(sheet.contains("<v>-3</v>"));
    EXPECT_FALSE(sheet.contains("r=\"B2\""));   // the empty cell is not written
    // An empty answer means that the archive has no second sheet.
    EXPECT_TRUE(unzipMember(path, "xl/worksheets/sheet2.xml").isEmpty());
}

TEST(XlsxWriterTest, PlainNumbers)
{
    struct Case { const char *text; bool number; };
    // Just an optional minus, digits without extra leading zeros and a point followed by digits
    // count; exponents, commas, spaces and a bare "1." or "-" do not.
    const Case cases[] = {{"0", true},   {"12", true},  {"-7.25", true}, {"007", false},
                          {"1e5", false}, {"1,5", false}, {" 1", false},  {"", false},
                          {"1.", false}, {"-", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XlsxWriter::isPlainNumber(QString::fromLatin1(c.text)), c.number);
    }
}

TEST(XlsxWriterTest, UnwritableFolderFails)
{
    QTemporaryDir dir;
    QString error;
    // The folder "missing" does not exist, and the writer must report that instead of creating it.
    EXPECT_FALSE(XlsxWriter::write(dir.filePath(QStringLiteral("missing/report.xlsx")),
                                   QStringLiteral("CorvaneApp"), {{QStringLiteral("A")}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
