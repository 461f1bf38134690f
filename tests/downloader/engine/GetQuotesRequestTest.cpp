/*
 * Checks how a request for quotes is turned into the settings of a download run, and when it is
 * refused with a message. The fixture fills in a valid request for two lists; each test changes
 * some fields and calls prepare(), which works on the same request and run every time, so changes
 * carry over to later calls. No run is started: the tests read the run's fields, the stored
 * settings and the secret store. A last test covers the history of used lists.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/GetQuotesRequest.h"
#include "downloader/engine/QuoteSources.h"
#include "platform/secrets/MemorySecretStore.h"

#include "EngineFakes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class GetQuotesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Passwords go to a store in memory. TearDown unsets it before the member is destroyed, so
        // no pointer to it is left behind.
        SecretStore::SetInstance(&secrets);
        run = std::make_unique<CDownloadRun>(view, report, lists);
        request.m_strServer = QuoteSources::Yahoo;
        request.m_strPeriodicityText = u"Daily"_qs;
        request.m_strDownloadListFileName = u"/l/a.tkh;/l/b.tkh"_qs;
        request.m_start = QDate(2009, 1, 5);
        request.m_end = QDate(2009, 12, 31);
    }
    void TearDown() override { SecretStore::SetInstance(nullptr); }
    bool prepare()
    {
        // PrepareRun has to be given this, but the tests look only at the result and the message.
        int focus = 0;
        return GetQuotes::PrepareRun(request, *run, message, focus);
    }

    TestEnvironment env;
    MemorySecretStore secrets;
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    std::unique_ptr<CDownloadRun> run;
    GetQuotesRequest request;
    QString message;
};

TEST_F(GetQuotesTest, ListRunRequest)
{
    ASSERT_TRUE(prepare());
    // The file names are split at the semicolon, in the order given.
    EXPECT_EQ(run->m_listFiles, (QStringList{u"/l/a.tkh"_qs, u"/l/b.tkh"_qs}));
    EXPECT_TRUE(run->m_bDateRange);
    EXPECT_EQ(run->m_strFrom, u"20090105"_qs);
    EXPECT_EQ(run->m_strTo, u"20091231"_qs);
    EXPECT_EQ(run->Interval(), u"D"_qs);
    EXPECT_EQ(run->m_nPeriodicity, 1);
    EXPECT_EQ(run->Source(), QuoteSources::Yahoo);
    // The chosen periodicity is kept in the settings under the name of the source.
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"DownloadQuotes"_qs, QuoteSources::Yahoo), u"Daily"_qs);
}

TEST_F(GetQuotesTest, StartYearAndDateOrder)
{
    request.m_start = QDate(1929, 12, 31);
    EXPECT_FALSE(prepare());
    EXPECT_EQ(message, u"The start year must be greater than 1930!"_qs);
    // The two dates on either side of the limit show that 1930 itself is accepted.
    request.m_start = QDate(1930, 1, 1);
    EXPECT_TRUE(prepare());
    // A range of one day is accepted; a start one day after the end is not.
    request.m_start = request.m_end = QDate(2009, 5, 5);
    EXPECT_TRUE(prepare());
    request.m_start = QDate(2009, 5, 6);
    EXPECT_FALSE(prepare());
    EXPECT_EQ(message, u"The end date must be greater than the start date!"_qs);
}

TEST_F(GetQuotesTest, SingleSymbolIntradayAndForex)
{
    request.m_iUse = 1;
    request.m_strSecSymbol = u"EUR USD"_qs;
    request.m_strDirectory = u"/ms"_qs;
    request.m_strAsciiDirectory = u"/txt"_qs;
    request.m_strMarketName = u"Yahoo Korea"_qs;
    request.m_strServer = QuoteSources::Forex;
    ASSERT_TRUE(prepare());
    // The space between the two currencies becomes a percent sign.
    EXPECT_EQ(run->m_strSymbol, u"EUR%USD"_qs);
    // Both folders end up in one string, the text folder second.
    EXPECT_EQ(run->m_strFolders, u"/ms;/txt"_qs);
    EXPECT_EQ(run->m_nMarket, 13);

    request.m_strServer = QuoteSources::Intraday;
    request.m_iPeriodicity = 2;
    request.m_strPeriodicityText = u"5 minute"_qs;
    // Intraday is refused until user name and password are given; the same request then passes.
    EXPECT_FALSE(prepare());
    EXPECT_TRUE(message.startsWith(u"You have to enter a user name and password"_qs));
    request.m_strUser = u"demo"_qs;
    request.m_strPassword = u"code"_qs;
    ASSERT_TRUE(prepare());
    EXPECT_EQ(run->Interval(), u"I"_qs);
    // The 5 comes from the periodicity text and is kept both as text and as a number.
    EXPECT_EQ(run->m_strIntradayInterval, u"5"_qs);
    EXPECT_EQ(run->m_nIntervalMinutes, 5);
    // The coded password stays out of the settings: the secret store keeps it for scheduled runs.
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"DownloadQuotes"_qs, u"m_strPassword"_qs, u"<none>"_qs), u"<none>"_qs);
    EXPECT_EQ(secrets.Read(GetQuotes::IntradayPasswordKey), u"code"_qs);

    request.m_strSecSymbol.clear();
    EXPECT_FALSE(prepare());
    EXPECT_EQ(message, u"Please enter a security symbol!"_qs);
}

TEST(GetQuotesHistoryTest, UsedListsNewestFirstAtMostTwentyNine)
{
    TestEnvironment env;
    GetQuotes::AddToUsedLists(u"a"_qs);
    GetQuotes::AddToUsedLists(u"b"_qs);
    GetQuotes::AddToUsedLists(u"a"_qs);
    // Adding a again neither repeats it nor moves it ahead of b.
    EXPECT_EQ(GetQuotes::LoadUsedLists(), (QStringList{u"b"_qs, u"a"_qs}));
    for (int i = 0; i < 30; ++i)
        GetQuotes::AddToUsedLists(u"list"_qs + QString::number(i));
    // 32 different names have gone in by now: a, b and list0 to list29. Three of them have been
    // dropped.
    EXPECT_EQ(GetQuotes::LoadUsedLists().size(), 29);
    EXPECT_EQ(GetQuotes::LoadUsedLists().first(), u"list29"_qs);
}

} // namespace
