/*
 * Opens workbooks built by makeXlsWorkbook() through XlsWorkbook and checks the cells, the export
 * as comma-separated text and the refusal of other files. Each test works in its own temporary
 * folder, where writeWorkbook() puts the bytes and returns the path to open.
 */
#include "platform/spreadsheet/XlsWorkbook.h"

#include "tests/platform/spreadsheet/XlsFixture.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeWorkbook(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("prices.xls"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // The path is returned even if writing failed; opening the workbook then fails in the test
    // itself.
    return path;
}

TEST(XlsWorkbookTest, ReadsCellsOfTheFirstSheet)
{
    QTemporaryDir dir;
    const QString path = writeWorkbook(dir, makeXlsWorkbook({
        {QStringLiteral("Code"), QStringLiteral("Close")},
        {QStringLiteral("XYZ"), 10.5},
    }));
    XlsWorkbook workbook;
    ASSERT_TRUE(workbook.open(path)) << workbook.errorString().toStdString();
    EXPECT_EQ(workbook.rowCount(), 2);
    EXPECT_EQ(workbook.columnCount(), 2);
    EXPECT_EQ(workbook.cell(1, 0).toString(), QStringLiteral("XYZ"));
    EXPECT_EQ(workbook.cell(1, 1).toDouble(), 10.5);
    // A place outside the sheet answers an invalid value, as an empty cell would.
    EXPECT_FALSE(workbook.cell(5, 5).isValid());
}

TEST(XlsWorkbookTest, SavesTheSheetAsCommaSeparatedText)
{
    QTemporaryDir dir;
    const QString path = writeWorkbook(dir, makeXlsWorkbook({
        {QStringLiteral("XYZ, Ltd"), 10.5, 12000.0},
        {QStringLiteral("Say \"hi\""), 0.25, QVariant()},
    }));
    XlsWorkbook workbook;
    ASSERT_TRUE(workbook.open(path));
    const QString csv = dir.filePath(QStringLiteral("copy.csv"));
    ASSERT_TRUE(workbook.saveAsCsv(csv, QChar(u',')));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The decimal sign is a comma, so 10.5 needs quotes next to a comma separator while 12000 does
    // not. Inner quotes are doubled, and the missing last cell still gets its separator.
    EXPECT_EQ(file.readAll(),
              QByteArray("\"XYZ, Ltd\",\"10,5\",12000\r\n\"Say \"\"hi\"\"\",\"0,25\",\r\n"));
}

TEST(XlsWorkbookTest, RefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    XlsWorkbook workbook;
    EXPECT_FALSE(workbook.open(dir.filePath(QStringLiteral("missing.xls"))));
    EXPECT_FALSE(workbook.errorString().isEmpty());
    // The name ends in .xls but the content is plain text, so the content decides.
    EXPECT_FALSE(workbook.open(writeWorkbook(dir, "Code,Close\r\nXYZ,1\r\n")));
}

} // namespace
