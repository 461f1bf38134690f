/*
 * Tests the line reader for portfolio list files: line ends, text encoding, trimming and a failed
 * open. Each case writes its bytes to a temporary file and reads it back line by line until
 * atEnd().
 */
#include "charting/portfolios/PortfolioListFile.h"

#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct LinesCase
{
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

TEST(PortfolioListFileTest, SplitsLinesAtAnyLineEnd)
{
    // CR LF is one line end, and so is a CR or LF alone, so A, CR LF, CR LF, CR, B holds two empty
    // lines. An end after the last line adds no empty line. Bytes that are not valid UTF-8, such
    // as a single E9, are read as Windows-1252, where 80 is the euro sign.
    const LinesCase cases[] = {
        {"empty file", QByteArray(), {}},
        {"CR LF", "Tech\r\nMSFT\r\n", {u"Tech"_qs, u"MSFT"_qs}},
        {"CR alone", "Tech\rMSFT\r", {u"Tech"_qs, u"MSFT"_qs}},
        {"last line without an end", "Tech\r\nMSFT", {u"Tech"_qs, u"MSFT"_qs}},
        {"empty lines kept", "A\r\n\r\n\rB", {u"A"_qs, QString(), QString(), u"B"_qs}},
        {"a line feed alone ends a line too", "A\nB\r\n", {u"A"_qs, u"B"_qs}},
        {"UTF-8 text", "Caf\xc3\xa9\n", {u"Caf\u00e9"_qs}},
        {"Windows-1252 text", "Caf\xe9 \x80\r\n", {u"Caf\u00e9 \u20ac"_qs}},
    };
    QTemporaryDir dir;
    for (const LinesCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(u"list.cvp"_qs);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        // Closing flushes the bytes, which have to be in the file before the reader opens the same
        // path.
        out.close();

        PortfolioListFile file;
        ASSERT_FALSE(file.open(path).has_value());
        QStringList lines;
        while (!file.atEnd())
            lines << file.readLine();
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(PortfolioListFileTest, TrimsSpacesOnlyAndReportsMissingFiles)
{
    EXPECT_EQ(PortfolioListFile::trimSpaces(u"   MSFT  "_qs), u"MSFT"_qs);
    // A tab stays in the text, so a code with a tab in front is a different code.
    EXPECT_EQ(PortfolioListFile::trimSpaces(u"\tMSFT "_qs), u"\tMSFT"_qs);
    EXPECT_EQ(PortfolioListFile::trimSpaces(u"( Tech )"_qs), u"( Tech )"_qs);
    EXPECT_EQ(PortfolioListFile::trimSpaces(u"    "_qs), QString());

    QTemporaryDir dir;
    PortfolioListFile file;
    const RtStatus status = file.open(dir.filePath(u"missing.cvp"_qs));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->number, RtErrorNumber::FileNotFound);
    // After a failed open the reader is already at its end, so a loop on atEnd() reads nothing.
    EXPECT_TRUE(file.atEnd());
}

} // namespace
