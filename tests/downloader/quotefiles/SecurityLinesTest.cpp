#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/SecurityLines.h"

#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Date 1, open 2, high 3, low 4, close 5, volume 6 and, where given, the name and the symbol;
// delimiter 0 tab, 1 one blank, 2 the characters given.
CTextFormat layout(int delimiter, const QString &characters, int nameColumn, int symbolColumn)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_iDelimeter = delimiter;
    format.m_strChars = characters;
    format.DeriveSeparator();
    format.m_bName = nameColumn > 0;
    format.m_strName = QString::number(nameColumn);
    format.m_bSymbol = symbolColumn > 0;
    format.m_strSymbol = QString::number(symbolColumn);
    return format;
}

// A line is read column by column however its name holds the separator, wherever the name stands,
// and with dates and decimal signs that hold it too.
TEST(SecurityLinesTest, ANameHoldingTheSeparatorIsReadWhole)
{
    struct Case { const char *what; CTextFormat format; QString name; };
    CTextFormat dashes = layout(2, u"-"_qs, 7, 8);
    dashes.m_strDateFormat = u"MM-DD-YYYY"_qs;
    CTextFormat quoted = layout(2, u","_qs, 8, 7);
    quoted.m_bEnclose = 1;
    CTextFormat nameFirst = layout(1, {}, 1, 8);
    nameFirst.m_strDate = u"2"_qs;
    nameFirst.m_strOpen = u"3"_qs;
    nameFirst.m_strHigh = u"4"_qs;
    nameFirst.m_strLow = u"5"_qs;
    nameFirst.m_strClose = u"6"_qs;
    nameFirst.m_strVolume = u"7"_qs;
    const Case cases[] = {
        {"blanks, name before symbol", layout(1, {}, 7, 8), u"Bank of America"_qs},
        {"tab, symbol before name", layout(0, {}, 8, 7), u"Alpha\tBeta"_qs},
        {"comma, quoted", quoted, u"Smith, Jones \"and\" Co."_qs},
        {"a chosen character in the date", dashes, u"Jean-Paul - Fund"_qs},
        {"the name first, holding numbers", nameFirst, u"Fund 2 of 10.50"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"X.TXT"_qs);
        CQuoteTextFile writer(c.format);
        ASSERT_TRUE(writer.OpenForSymbol(path));
        writer.WriteRecord(20240510, {}, 0, {}, 10, 11, 9, 10.5, 1000, c.name, u"BAC|BAC"_qs, 0, 0, 0);
        writer.Finish(false);
        CQuoteTextFile reader(c.format);
        ASSERT_TRUE(reader.OpenForReading(path));
        QString date, time, open, high, low, close, volume, name, symbol;
        ASSERT_TRUE(reader.ReadRecord(date, time, open, high, low, close, volume, name, symbol));
        const QString quote = c.format.m_bEnclose ? u"\""_qs : QString();
        EXPECT_EQ((QStringList{open, high, low, close, volume, name, symbol}),
                  (QStringList{u"10.00"_qs, u"11.00"_qs, u"9.00"_qs, u"10.50"_qs, u"1000"_qs, quote + c.name + quote,
                               quote + u"BAC"_qs + quote}));
        EXPECT_EQ(date, quote + (c.format.m_strDateFormat == u"MM-DD-YYYY" ? u"05-10-2024"_qs : u"20240510"_qs) + quote);
    }
}

// A security's lines in a file several securities share are found by the text written for it
// at its place: names sharing words, a name holding another's symbol, the download symbol with
// "-" for "." and a name a download cut. Without a symbol or name column no line is anyone's.
TEST(SecurityLinesTest, ASecuritysLinesAreFoundByWhatWasWrittenForThem)
{
    struct Written { QString name, symbol, downloadSymbol; };
    const QString longName = u"The Very Long Name Of A Holding Company Of Banks Worldwide"_qs;
    const QList<Written> written{{u"Bank of America"_qs, u"BAC"_qs, u"BAC"_qs},
                                 {u"Bank of Montreal"_qs, u"BMO"_qs, u"BMO.TO"_qs},
                                 {u"BAC; BRK.B holders"_qs, u"BRKB"_qs, u"BRK.B"_qs},
                                 {longName, u"LONG"_qs, u"LONG"_qs}};
    struct Case { const char *what; CTextFormat format; };
    CTextFormat hyphens = layout(2, u";"_qs, 7, 8);
    hyphens.m_bUseHyphens = true;
    hyphens.m_bEnclose = 1;
    const Case cases[] = {{"names alone, blanks", layout(1, {}, 7, 0)},
                          {"name before symbol, hyphens, quotes", hyphens},
                          {"symbol before name, tab", layout(0, {}, 8, 7)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ALL.TXT"_qs);
        CTextFormat format = c.format;
        format.m_strFileName = u"ALL.txt"_qs;
        for (const Written &security : written) {
            CQuoteTextFile writer(format);
            ASSERT_TRUE(writer.OpenForSymbol(path));
            // A download stores the first 45 characters of a name.
            writer.WriteRecord(20240510, {}, 0, {}, 10, 11, 9, 10.5, 1000, security.name.left(45),
                               security.symbol + u'|' + security.downloadSymbol, 0, 0, 0);
            writer.Finish(true);
        }
        CQuoteTextFile file(format);
        for (const Written &security : written)
            EXPECT_EQ(file.CountSecurityRows(path, security.name, security.symbol, security.downloadSymbol), 1)
                << security.name.toStdString();
        EXPECT_EQ(file.CountSecurityRows(path, u"Bank of"_qs, u"BRK"_qs, u"BRK"_qs), 0);
    }

    // Without a symbol or name column no line says whose it is.
    EXPECT_FALSE(SecurityLines(layout(1, {}, 0, 0)).TellsApart());
}

// Securities of a list whose lines cannot be told apart: names written alike without a symbol,
// every one where no column says whose a line is, and symbols holding the separator beside a name.
TEST(SecurityLinesTest, SecuritiesWrittenAlikeArePaired)
{
    using Listed = SecurityLines::Listed;
    const QList<Listed> banks{{u"Bank of America"_qs, u"BAC"_qs, u"BAC"_qs},
                              {u"Bank of Montreal"_qs, u"BMO"_qs, u"BMO"_qs},
                              {u"Bank of America"_qs, u"BAC2"_qs, u"BAC2"_qs}};
    EXPECT_EQ(SecurityLines(layout(1, {}, 7, 0)).Alike(banks), (std::vector<int>{2, -1, 0}));
    EXPECT_EQ(SecurityLines(layout(1, {}, 7, 8)).Alike(banks), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(SecurityLines(layout(1, {}, 0, 0)).Alike(banks), (std::vector<int>{1, 0, 0}));
    const QList<Listed> spaced{{u"Berkshire"_qs, u"BRK B"_qs, u"BRK B"_qs}, {u"B Holdings"_qs, u"BRK"_qs, u"BRK"_qs},
                               {u"Coca Cola"_qs, u"KO"_qs, u"KO"_qs}};
    EXPECT_EQ(SecurityLines(layout(1, {}, 8, 7)).Alike(spaced), (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(SecurityLines(layout(2, u","_qs, 8, 7)).Alike(spaced), (std::vector<int>{-1, -1, -1}));
}

// Columns that follow each other without a separator, as "Other character" with nothing typed
// or no blanks give them: a line is one piece and says whose it is no more than one without a
// symbol, whatever its date and time hold.
TEST(SecurityLinesTest, NoSeparatorReadsALineWholeAndTellsNoOneApart)
{
    for (const auto &[delimiter, characters, spaces] : {std::tuple{2, u""_qs, u"1"_qs}, std::tuple{1, u""_qs, u"0"_qs}}) {
        CTextFormat format = layout(delimiter, characters, 7, 8);
        format.m_strSpaces = spaces;
        format.m_bTime = 1;
        format.m_strTime = u"9"_qs;
        format.m_strDateFormat = u"MM-DD-YYYY"_qs;
        format.DeriveSeparator();
        ASSERT_EQ(format.GetSeparator(), QString());
        const SecurityLines lines(format);
        EXPECT_FALSE(lines.TellsApart());
        EXPECT_EQ(lines.Fields(u"05-10-201010.0011.009.0010.501000Bank of AmericaBAC09:30"_qs),
                  QStringList{u"05-10-201010.0011.009.0010.501000Bank of AmericaBAC09:30"_qs});
        EXPECT_FALSE(lines.MatcherFor(u"BAC"_qs).IsValid());
    }
}

} // namespace
