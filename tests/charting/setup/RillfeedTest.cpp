/*
 * Checks the subscription to a data collector and the handling of its file notices. Register sends
 * a message to the collector and counts as subscribed only on a non-zero answer; CheckConnection
 * drops the subscription once the collector is gone; lEvHandler passes file notices on to the
 * chart refresher. The fixture replaces the collector with two callbacks, the link test talks to a
 * StandInCollector under a socket name, and the chart test matches notices against a database.
 * Rillfeed keeps its state between calls and tests, so each test must put back what it set.
 */
#include "charting/setup/Rillfeed.h"
#include "platform/jet/JetDatabase.h"
#include "platform/winmsg/WinMsgNames.h"
#include "tests/charting/setup/StandInCollector.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A collector that runs or not and answers the subscription messages as told.
class RillfeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Rillfeed::Initialise();
        // Both callbacks read the fixture's fields when called, so a test steers the collector
        // just by changing running and answer.
        Rillfeed::setCollector({[this] { return running; },
                                [this](uint32_t message, int64_t, int64_t) -> int64_t {
                                    sent.push_back(message);
                                    return answer;
                                }});
    }
    void TearDown() override
    {
        // The collector counts as gone before Terminate runs. The callbacks are then taken out
        // because they point into this fixture, and the refresher because it refers to a list
        // local to the test.
        running = false;
        Rillfeed::Terminate();
        Rillfeed::setCollector({});
        Rillfeed::setChartRefresher({});
    }

    bool running = false;
    int64_t answer = 1;
    std::vector<uint32_t> sent;
};

} // namespace

TEST_F(RillfeedTest, SubscriptionFollowsTheCollector)
{
    Rillfeed::Register();   // not running yet
    EXPECT_FALSE(Rillfeed::IsRegistered());
    // With no collector running, Register must not even try to send.
    EXPECT_TRUE(sent.empty());

    running = true;
    // The collector runs but refuses: an answer of 0 leaves the program unsubscribed, and a later
    // Register may try again.
    answer = 0;
    Rillfeed::Register();
    EXPECT_FALSE(Rillfeed::IsRegistered());
    answer = 1;
    Rillfeed::Register();
    EXPECT_TRUE(Rillfeed::IsRegistered());
    EXPECT_EQ(sent.back(), Rillfeed::registerMessage());

    Rillfeed::CheckConnection();   // still there
    EXPECT_TRUE(Rillfeed::IsRegistered());
    running = false;
    Rillfeed::CheckConnection();
    EXPECT_FALSE(Rillfeed::IsRegistered());
}

TEST_F(RillfeedTest, RegisteredMessageNumbersAreSharedAndDistinct)
{
    // Asking for the same name again must give the same number; that is how two programs agree on
    // a message without a shared constant.
    EXPECT_EQ(WinMsgNames::registerWindowMessage(u"rillfeed_file_update"_qs), Rillfeed::fileUpdateMessage());
    // Windows gives registered messages numbers from 0xC000 up, clear of the fixed ones.
    EXPECT_GE(Rillfeed::registerMessage(), 0xC000u);
    EXPECT_NE(Rillfeed::registerMessage(), Rillfeed::unregisterMessage());
    EXPECT_NE(Rillfeed::unregisterMessage(), Rillfeed::fileUpdateMessage());
}

TEST_F(RillfeedTest, FileUpdateNoticeReachesTheChartWindows)
{
    QStringList notices;
    Rillfeed::setChartRefresher([&](const QString &notice) { notices << notice; });
    EXPECT_EQ(Rillfeed::lEvHandler(Rillfeed::fileUpdateMessage(), u"IBM,x;/q/F1.DAT"_qs), 0);
    // Any other message is ignored, so its text must not turn up among the notices.
    Rillfeed::lEvHandler(Rillfeed::registerMessage(), u"other"_qs);
    EXPECT_EQ(notices, QStringList{u"IBM,x;/q/F1.DAT"_qs});
}

TEST(RillfeedLinkTest, SubscribesAtTheCollectorAndTakesItsNoticeTexts)
{
    // The random part keeps test runs at the same time from meeting on one socket name.
    const QString name = u"rillfeed-link-"_qs + QUuid::createUuid().toString(QUuid::Id128);
    Rillfeed::setCollectorSocketName(name);
    Rillfeed::Initialise();
    // Kept in a variable because it is still needed after Terminate, to show that nobody listens
    // there any more.
    const QString endpoint = Rillfeed::eventEndpointName();
    ASSERT_FALSE(endpoint.isEmpty());
    Rillfeed::Register();   // no collector yet
    EXPECT_FALSE(Rillfeed::IsRegistered());

    StandInCollector collector;
    ASSERT_TRUE(collector.start(name));
    collector.setAnswer(0);
    Rillfeed::Register();
    EXPECT_FALSE(Rillfeed::IsRegistered());
    collector.setAnswer(1);
    Rillfeed::Register();
    EXPECT_TRUE(Rillfeed::IsRegistered());
    // The first Register found no collector, so only the refused and the accepted attempt arrived.
    // Index 1 is therefore the accepted one, and the size must be asserted before it is used.
    ASSERT_EQ(collector.received().size(), 2u);
    EXPECT_EQ(collector.received()[1].message, Rillfeed::registerMessage());
    EXPECT_EQ(collector.received()[1].lParam, Rillfeed::eventHandle());
    EXPECT_NE(collector.received()[1].lParam, 0);
    EXPECT_EQ(collector.received()[1].text, endpoint);

    // The collector's notice text arrives whole, with characters beyond ASCII.
    QStringList notices;
    Rillfeed::setChartRefresher([&](const QString &notice) { notices << notice; });
    const QString notice = u"IBM,x;/q/Börse/F1.DAT"_qs;
    EXPECT_TRUE(StandInCollector::notify(endpoint, Rillfeed::fileUpdateMessage(), notice));
    EXPECT_EQ(notices, QStringList{notice});

    collector.stop();
    Rillfeed::CheckConnection();
    EXPECT_FALSE(Rillfeed::IsRegistered());

    // Started again so that there is a live subscription for Terminate to cancel; the collector
    // must then see the unregister message with the same endpoint.
    ASSERT_TRUE(collector.start(name));
    Rillfeed::Register();
    ASSERT_TRUE(Rillfeed::IsRegistered());
    Rillfeed::Terminate();
    EXPECT_FALSE(Rillfeed::IsRegistered());
    EXPECT_EQ(collector.received().back().message, Rillfeed::unregisterMessage());
    EXPECT_EQ(collector.received().back().text, endpoint);
    EXPECT_FALSE(StandInCollector::notify(endpoint, Rillfeed::fileUpdateMessage(), notice));
    // Still only the one notice from before, so nothing came through after Terminate.
    EXPECT_EQ(notices.size(), 1);
    Rillfeed::setChartRefresher({});
    Rillfeed::setCollectorSocketName({});
}

TEST(RillfeedChartTest, NoticeMatchesFolderSymbolAndChart)
{
    TestEnvironment env;
    TestDatabase t;
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Opening for writing creates the file. A notice matches only if its file exists, as the
    // F99.DAT row shows.
    QFile file(folder + u"F12.DAT"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    JetDatabase &db = *t.db();
    ASSERT_FALSE(db.execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, 1)"_qs, {folder}));
    const int32_t dirId = t.scalar(u"SELECT nMSDirID FROM MetastockDirectory WHERE sDir = ?"_qs, {folder}).toInt();
    const int32_t chart = t.addChart(u"IBM"_qs);
    // Ties the chart to the symbol and to the folder row, the two things a notice is compared
    // with.
    ASSERT_FALSE(db.execute(u"UPDATE Charts SET sMSSymbol = 'IBM', nMSDirID = ? WHERE nChartID = ?"_qs, {dirId, chart}));

    struct Row { QString notice; int32_t chart; bool match; };
    // A notice reads symbol, comma, further text, semicolon, full file path. The first row fits in
    // all parts, and the others each change one: the chart, the symbol, the file, the comma, the
    // path or a quote in the symbol.
    const Row rows[] = {
        {u"IBM,1;"_qs + folder + u"F12.DAT"_qs, chart, true},
        {u"IBM,1;"_qs + folder + u"F12.DAT"_qs, chart + 1, false},
        {u"MSFT,1;"_qs + folder + u"F12.DAT"_qs, chart, false},
        {u"IBM,1;"_qs + folder + u"F99.DAT"_qs, chart, false},   // no such file
        {u"IBM;"_qs + folder + u"F12.DAT"_qs, chart, false},     // no comma: no symbol
        {u"IBM,1"_qs, chart, false},
        {u"IBM',1;"_qs + folder + u"F12.DAT"_qs, chart, false},  // quotes are data, not SQL
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.notice.toStdString());
        EXPECT_EQ(Rillfeed::IsCurrentChart(db, row.notice, row.chart), row.match);
    }
}
