/*
 * Checks the small functions the download engine builds on: date and number texts, market place
 * lookup, splitting of text, and the addresses requested from quote services. The address tests
 * write made-up hosts into the profile first, so the expected addresses show which setting was
 * used. RequestTest shares one run and one list among the calls of a test, and each call sees the
 * source, interval and range set before it.
 */
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CTextTokenizer.h"
#include "downloader/engine/DownloadWorker.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/base/TickhaulProfile.h"

#include "EngineFakes.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(EngineTextsTest, FormatsDatesByTheLocalePattern)
{
    struct Case { const char *pattern; char separator; int date; const char *expected; };
    // The d/M/yy row expects a padded day and a four-digit year, although the pattern has one d
    // and two y. Date 0 stands for no date and gives empty text.
    const Case cases[] = {
        {"M/d/yyyy", '/', 20100510, "5/10/2010"},
        {"dd.MM.yyyy", '.', 20100510, "10.05.2010"},
        {"yyyy-MM-dd", '-', 20100510, "2010-05-10"},
        {"d/M/yy", '/', 20101005, "05/10/2010"},
        {"M/d/yyyy", '/', 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(EngineTexts::FormatDateByLocalePattern(c.date, QString::fromLatin1(c.pattern), QChar::fromLatin1(c.separator)),
                  QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(EngineTexts::FormatDateLocale(0), QString());
}

TEST(EngineTextsTest, RoundsUpShortensAndReadsNumbers)
{
    // Rounding goes towards positive infinity: 12.3456 is 1234.56 hundredths, so 1235 and 12.35,
    // while -1.234 becomes -1 and not -2.
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(12.3456, 2), 12.35);
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(100, 2), 100);
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(1.234, 0), 2);
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(-1.234, 0), -1);
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(100.0 / 1.95583, 2), 51.13);
    // A value already on a step stays, whatever its binary fraction.
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(1.1, 2), 1.1);
    EXPECT_DOUBLE_EQ(EngineTexts::RoundUp(12.0625, 4), 12.0625);
    // A comma counts as the decimal point, leading blanks are skipped, reading stops at the first
    // character that does not fit, and text without a number gives 0.
    EXPECT_DOUBLE_EQ(EngineTexts::TextToFloat(u"1,5"_qs), 1.5);
    EXPECT_DOUBLE_EQ(EngineTexts::TextToFloat(u"  2.25x"_qs), 2.25);
    EXPECT_DOUBLE_EQ(EngineTexts::TextToFloat(u"abc"_qs), 0);
    // Only one zero is taken off, so 007 keeps its second one and a lone 0 becomes empty.
    EXPECT_EQ(EngineTexts::DropLeadingZero(u"05"_qs), u"5"_qs);
    EXPECT_EQ(EngineTexts::DropLeadingZero(u"007"_qs), u"07"_qs);
    EXPECT_EQ(EngineTexts::DropLeadingZero(u"0"_qs), QString());
    EXPECT_EQ(EngineTexts::DropLeadingZero(u"12"_qs), u"12"_qs);
    const QString text41 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno"_qs;
    // The input has 42 characters. The result is 3 from the front, 3 dots and 35 from the end, so
    // 41 for a limit of 40; a text of exactly 40 is left alone.
    const QString shortened = EngineTexts::ShortenText(text41 + u"p"_qs, 40);
    EXPECT_EQ(shortened.size(), 41);
    EXPECT_EQ(shortened, u"ABC..."_qs + (text41 + u"p"_qs).right(35));
    EXPECT_EQ(EngineTexts::ShortenText(text41.left(40), 40), text41.left(40));
}

TEST(MarketPlacesTest, NamesIndicesAndSnapshotAddresses)
{
    TestEnvironment env;
    EXPECT_EQ(MarketPlaces::MarketPlaceName(21), u"UK & Ireland"_qs);
    EXPECT_EQ(MarketPlaces::MarketPlaceName(-1), u"Unknown"_qs);
    EXPECT_EQ(MarketPlaces::MarketPlaceName(24), u"FOREX data"_qs);
    // Several spellings lead to the same index, 21 here, but a bare country code such as "us" is
    // not a server name and gives -1.
    EXPECT_EQ(MarketPlaces::ServerNameToIndex(u"Yahoo USA"_qs), 22);
    EXPECT_EQ(MarketPlaces::ServerNameToIndex(u"UK_Ireland"_qs), 21);
    EXPECT_EQ(MarketPlaces::ServerNameToIndex(u"Yahoo United Kingdom"_qs), 21);
    EXPECT_EQ(MarketPlaces::ServerNameToIndex(QuoteSources::Msn), 23);
    EXPECT_EQ(MarketPlaces::ServerNameToIndex(u"us"_qs), -1);

    // Each site gets a host of its own, so the addresses below show which one was chosen: 7 uses
    // the French one, 8 and 19 the German one, 23 the US one.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_fr"_qs, u"http://fr.test"_qs);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_de"_qs, u"http://de.test"_qs);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, u"http://us.test"_qs);
    // Market 7 also asks for other fields than the rest: it has no d1, and its g, h and o stand in
    // another order. Whoever reads the answer has to know which layout was requested.
    EXPECT_EQ(MarketPlaces::BuildSnapshotQuoteUrl(u"AI.PA"_qs, 7), u"http://fr.test/d/quotes.csv?s=AI.PA&f=sl1t1c1ghov&e=.csv"_qs);
    EXPECT_EQ(MarketPlaces::BuildSnapshotQuoteUrl(u"BMW.DE"_qs, 8), u"http://de.test/d/quotes.csv?s=BMW.DE&f=sl1d1t1c1ohgv&e=.csv"_qs);
    EXPECT_EQ(MarketPlaces::BuildSnapshotQuoteUrl(u"X"_qs, 19), u"http://de.test/d/quotes.csv?s=X&f=sl1d1t1c1ohgv&e=.csv"_qs);
    EXPECT_EQ(MarketPlaces::BuildSnapshotQuoteUrl(u"MSFT"_qs, 23), u"http://us.test/d/quotes.csv?s=MSFT&f=sl1d1t1c1ohgv&e=.csv"_qs);
}

TEST(CTextTokenizerTest, SplitsAtAnySeparator)
{
    CTextTokenizer date(u"5/10.2010"_qs, u"/.-"_qs, false);
    EXPECT_EQ(date.GetCount(), 3);
    // Tokens count from 1, so both 0 and 4 are out of range here and give empty text instead of
    // failing.
    EXPECT_EQ(date.GetToken(1), u"5"_qs);
    EXPECT_EQ(date.GetToken(3), u"2010"_qs);
    EXPECT_EQ(date.GetToken(0), QString());
    EXPECT_EQ(date.GetToken(4), QString());
    // Two separators in a row leave an empty token between them, and the quotes around b are taken
    // off.
    CTextTokenizer gap(u"a--\"b\""_qs, u"-"_qs, true);
    EXPECT_EQ(gap.GetCount(), 3);
    EXPECT_EQ(gap.GetToken(2), QString());
    EXPECT_EQ(gap.GetToken(3), u"b"_qs);
    CTextTokenizer empty(QString(), u","_qs, false);
    // Split reports false for empty text, yet the count is 1, so a count of 1 does not prove that
    // there was anything to read.
    EXPECT_FALSE(empty.Split());
    EXPECT_EQ(empty.GetCount(), 1);
}

TEST(WorkerRequestsTest, UserAgentByLastDigitOfTheTime)
{
    // The last digits 1, 4 and 7 lead to three different browser texts; the rest of the time is
    // the same in all three calls.
    EXPECT_EQ(WorkerRequests::ChooseUserAgent(u"120001"_qs), u"Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; Win 9x 4.90)"_qs);
    EXPECT_EQ(WorkerRequests::ChooseUserAgent(u"120004"_qs),
              u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.0.3705)"_qs);
    EXPECT_EQ(WorkerRequests::ChooseUserAgent(u"120007"_qs), u"Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.5)"_qs);
}

class RequestTest : public ::testing::Test
{
protected:
    // Hosts are written before the run is made. The list covers 5 January to 31 December 2009, the
    // dates looked for in the addresses below.
    void SetUp() override
    {
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, u"http://h.test"_qs);
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strIntradayServer"_qs, u"http://i.test"_qs);
        run = std::make_unique<CDownloadRun>(view, report, lists);
        list.m_strFrom = u"20090105"_qs;
        list.m_strTo = u"20091231"_qs;
    }
    // Members are destroyed in reverse order, so the run goes before the view, report and lists it
    // was given, and the environment goes last.
    TestEnvironment env;
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    std::unique_ptr<CDownloadRun> run;
    CDownloadList list;
};

TEST_F(RequestTest, HistoryAddressesBySymbolKind)
{
    run->SetSource(QuoteSources::Yahoo);
    // Months count from 0, so 20091231 becomes d=11, e=31, f=2009 and 20090105 becomes a=0, b=5. A
    // symbol with a market suffix goes to table.csv, one without to the other path.
    EXPECT_EQ(WorkerRequests::BuildRequestUrl(*run, list, u"BMW.DE"_qs),
              u"http://h.test/table.csv?s=BMW.DE&d=11&e=31&f=2009&g=d&a=0&b=5&c=2009&ignore=.csv"_qs);
    EXPECT_EQ(WorkerRequests::BuildRequestUrl(*run, list, u"MSFT"_qs),
              u"http://h.test/x?a=0&b=5&c=2009&s=MSFT&d=11&e=31&f=2009&g=d&y=0&z=30000"_qs);
    // Dividends and splits up to today, its month counted from 0.
    {
        // The end date is today's, so the clock is held at 31 January 2024, which must give d=0
        // and e=31.
        const FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(23, 59)));
        EXPECT_EQ(WorkerRequests::DividendUrl(u"BMW.DE"_qs),
                  u"http://h.test/x?a=1&b=1&c=1970&s=BMW.DE&d=0&e=31&f=2024&g=v&y=0&z=30000"_qs);
    }
    run->SetInterval(u"W"_qs);
    EXPECT_TRUE(WorkerRequests::BuildRequestUrl(*run, list, u"MSFT"_qs).contains(u"&g=w&"_qs));
}

TEST_F(RequestTest, IntradayForexAndNseAddresses)
{
    run->m_strUser = u"me"_qs;
    // The & must arrive as %26; left as it is, it would end the password and start a new
    // parameter.
    run->m_strPassword = u"p&w"_qs;
    run->m_bDateRange = true;
    run->SetInterval(u"I"_qs);
    run->m_strIntradayInterval = u"5"_qs;
    EXPECT_EQ(WorkerRequests::BuildRequestUrl(*run, list, u"ES"_qs),
              u"http://i.test/5936428019365?User=me&Pswd=p%26w&DataType=DATA&Symbol=ES&Interval=5:255"_qs);
    // Building the address also leaves its mark on the list passed in, so the call is not free of
    // side effects.
    EXPECT_TRUE(list.m_bIntraday);

    // With the range off and a daily interval, the same service is asked with a plain Interval=D.
    run->m_bDateRange = false;
    run->SetInterval(u"D"_qs);
    run->SetSource(QuoteSources::Intraday);
    EXPECT_TRUE(WorkerRequests::BuildRequestUrl(*run, list, u"ES"_qs).endsWith(u"&Symbol=ES&Interval=D"_qs));

    run->SetSource(QuoteSources::Forex);
    // The forex address takes its values by position, parted by bars, with the list's two dates in
    // their eight-digit form.
    EXPECT_TRUE(WorkerRequests::BuildRequestUrl(*run, list, u"EURUSD"_qs)
                    .endsWith(u"forex/dlforex.php?EURUSD|csv|dohlc|20090105|20091231"_qs));

    run->SetSource(QuoteSources::NseIndia);
    // For this source the symbol text carries a day and a full address parted by a semicolon; the
    // address is used unchanged.
    EXPECT_EQ(WorkerRequests::BuildRequestUrl(*run, list, u"Mon Jan 05 2009;http://n.test/day.csv"_qs),
              u"http://n.test/day.csv"_qs);
}

} // namespace
