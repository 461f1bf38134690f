#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/SecurityLines.h"

#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// A record of the name and symbol as the writer writes it.
QString lineOf(const CTextFormat &format, const QString &name, const QString &symbolText, double close = 10.5)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"X.TXT"_qs);
    CQuoteTextFile writer(format);
    EXPECT_TRUE(writer.OpenForSymbol(path));
    writer.WriteRecord(20240510, {}, 0, {}, 10, 11, 9, close, 1000, name, symbolText, 0, 0, 0);
    writer.Finish(false);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).remove(u'\xFEFF').trimmed();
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

// A security's lines are found by the text written for it at its place: names sharing words, a
// name holding another's symbol, the download symbol with "-" for "." and the name a download cut.
TEST(SecurityLinesTest, ASecuritysLineIsFoundByWhatWasWrittenForIt)
{
    const CTextFormat byName = layout(1, {}, 7, 0);
    const QString america = lineOf(byName, u"Bank of America"_qs, u"BAC|BAC"_qs);
    const QString montreal = lineOf(byName, u"Bank of Montreal"_qs, u"BMO|BMO"_qs);
    SecurityLines names(byName);
    ASSERT_TRUE(names.TellsApart());
    for (const QString &name : {u"Bank of America"_qs, u"Bank of Montreal"_qs, u"Bank of"_qs, u"Bank"_qs}) {
        SCOPED_TRACE(name.toStdString());
        const SecurityLines::Matcher matcher = names.MatcherFor(names.IdentityOfListed(name, u"X"_qs, u"X"_qs));
        EXPECT_EQ(matcher.Matches(america), name == u"Bank of America");
        EXPECT_EQ(matcher.Matches(montreal), name == u"Bank of Montreal");
    }
    // A download keeps the first 45 characters of a name.
    const QString longName = u"The Very Long Name Of A Holding Company Of Banks Worldwide"_qs;
    EXPECT_TRUE(names.MatcherFor(names.IdentityOfListed(longName, u"L"_qs, u"L"_qs)).Matches(lineOf(byName, longName.left(45), u"L|L"_qs)));

    CTextFormat bySymbol = layout(2, u";"_qs, 7, 8);
    bySymbol.m_bUseHyphens = true;
    bySymbol.m_bEnclose = 1;
    SecurityLines symbols(bySymbol);
    const QString berkshire = lineOf(bySymbol, u"BAC; BRK-B holders"_qs, u"BRKB|BRK.B"_qs);
    const SecurityLines::Matcher brkb = symbols.MatcherFor(symbols.IdentityOfListed(u"Other name"_qs, u"BRKB"_qs, u"BRK.B"_qs));
    const SecurityLines::Matcher bac = symbols.MatcherFor(symbols.IdentityOfListed(u"Bank of America"_qs, u"BAC"_qs, u"BAC"_qs));
    EXPECT_TRUE(brkb.Matches(berkshire));
    EXPECT_FALSE(bac.Matches(berkshire));
    QStringList fields;
    ASSERT_TRUE(brkb.Matches(berkshire, &fields));
    EXPECT_EQ(fields.value(6), u"\"BAC; BRK-B holders\""_qs);
    EXPECT_EQ(fields.value(4), u"10.50"_qs);

    // Without a symbol or name column no line says whose it is.
    SecurityLines untold(layout(1, {}, 0, 0));
    EXPECT_FALSE(untold.TellsApart());
    EXPECT_FALSE(untold.MatcherFor(u"X"_qs).IsValid());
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

} // namespace
