/*
 * Writes small definition files with a [Settings] section, loads them into clsImportFormat with
 * ReadFile and checks what the keys do to a parsed line. The order matters: ReadFile sets the
 * columns, separator and time layout, and parseText then cuts a line by them into a ParsedLine.
 * CreateCVNFormat fills the same format without a file.
 */
#include "charting/formats/clsImportFormat.h"

#include "tests/charting/formats/FormatTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

using ImportFormatTest = DataIoTest;

TEST_F(ImportFormatTest, IntradayWhenAnyTokenHoldsTime)
{
    // The word may stand inside a longer token: "DateAndTime" is enough, with no separate Time
    // column.
    const struct { const char *columns; bool intraday; } cases[] = {
        {"Date,Time,Open,High,Low,Close", true},
        {"DateAndTime,Close", true},
        {"Date,Close", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns);
        clsImportFormat format;
        format.ReadFile(writeFile(qs("i.def"), QByteArray("[Settings]\r\nColumns=") + c.columns + "\r\n"));
        EXPECT_EQ(format.IsIntradayData(), c.intraday);
    }
}

TEST_F(ImportFormatTest, TimeGrammar)
{
    // Minutes may be written M or N, and seconds missing from the field are zero. PM adds twelve
    // hours, so 09:30 becomes 21:30, while twelve am becomes hour 0. A layout without separators
    // takes digits by position. An hour that is no number spoils the whole time: "xx:30" gives
    // 00:00, not 00:30.
    const struct { const char *layout, *field; QTime expected; } cases[] = {
        {"HH:MM", "09:30", QTime(9, 30)},
        {"HHNN", "0930", QTime(9, 30)},
        {"HH:NN:SS", "09:30", QTime(9, 30)},
        {"H:M:S", "9:30:15", QTime(9, 30, 15)},
        {"H:N:S", "9:30:15", QTime(9, 30, 15)},
        {"HH:NN", "09:30 PM", QTime(21, 30)},
        {"HH:NN", "12:05 am", QTime(0, 5)},
        {"HH:NN", "xx:30", QTime(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.field);
        clsImportFormat format;
        format.ReadFile(writeFile(qs("t.def"), QByteArray("[Settings]\r\nColumns=Time,Close\r\nSeparator=,\r\nTimeFormat=")
                                                     + c.layout + "\r\n"));
        ParsedLine line;
        // The second column shows that the time field ended where it should and that a bad time
        // does not stop the rest of the line.
        format.parseText(qs(c.field) + qs(",1"), line);
        EXPECT_EQ(line.time, c.expected);
        EXPECT_EQ(line.close, 1.0f);
    }
}

TEST_F(ImportFormatTest, DefinitionKeysItReads)
{
    clsImportFormat joined;
    // Both "yes" and "Y" switch a setting on. Combining puts the same text, code first, into code
    // and name alike.
    joined.ReadFile(writeFile(qs("j.def"), "[Settings]\r\nColumns=Code,Name\r\nSeparator=,\r\n"
                                           "CombineNameAndCode=yes\r\nFilenameExtention=TXT\r\n"
                                           "FilenameValueIncludesExtension=Y\r\n"));
    ParsedLine line;
    joined.parseText(qs("ABC,Alpha"), line);
    EXPECT_EQ(line.code, qs("ABC - Alpha"));
    EXPECT_EQ(line.name, qs("ABC - Alpha"));
    EXPECT_TRUE(joined.FilenameValueIncludesExtension());
    // FilenameExtention, spelled as in the text above, neither fills FilenameExtension nor ends up
    // among the custom settings.
    EXPECT_EQ(joined.format().FilenameExtension(), QString());
    EXPECT_TRUE(joined.format().CustomSettings().isEmpty());

    clsImportFormat apart;
    apart.ReadFile(writeFile(qs("a.def"), "[Settings]\r\nColumns=Code,Name\r\nSeparator=,\r\nCombineNameAndCode=N\r\n"));
    // The ParsedLine is used again on purpose: the combined text from the first format has to be
    // overwritten in both fields.
    apart.parseText(qs("ABC,Alpha"), line);
    EXPECT_EQ(line.code, qs("ABC"));
    EXPECT_EQ(line.name, qs("Alpha"));

    clsImportFormat fresh;
    // The switch is off both in a format that has read nothing and in the built-in one.
    EXPECT_FALSE(fresh.FilenameValueIncludesExtension());
    clsImportFormat builtIn;
    builtIn.CreateCVNFormat();
    EXPECT_FALSE(builtIn.FilenameValueIncludesExtension());
    EXPECT_EQ(builtIn.format().Columns(), qs("Code,Name,Date,Open,High,Low,Close,Volume"));
    EXPECT_EQ(builtIn.format().Path(), qs("CorvaneApp"));
    EXPECT_EQ(builtIn.format().FilenameExtension(), QString());
    EXPECT_EQ(builtIn.HeaderLines(), 0);
}

} // namespace
