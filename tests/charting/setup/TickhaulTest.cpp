/*
 * Checks when Tickhaul listens for messages from another program and what it does with them. A
 * test sets the source number, calls Setup() and sends through a second thread, while the test
 * thread goes on handling events so that the message can be answered. The services handed to
 * Tickhaul write into calls, which shows both what ran and in which order.
 */
#include "charting/setup/Tickhaul.h"
#include "charting/core/BusyWork.h"
#include "platform/winmsg/WinMsgClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class TickhaulTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh name for each test keeps two runs from listening on the same one; it has to be
        // set before Setup() starts to listen.
        Tickhaul::setSocketName(u"tickhaul-test-"_qs + QUuid::createUuid().toString(QUuid::Id128));
        // The services read source when they are called, so a test can change it between two calls
        // of Setup().
        Tickhaul::setServices({[this] { return source; }, [this] { calls << u"rescan"_qs; },
                               [this](int32_t message) { calls << u"refresh %1"_qs.arg(message); }});
    }
    void TearDown() override
    {
        // Unhooked first, while the name and the services are still in place; the services hold
        // this fixture and must not outlive it.
        Tickhaul::Unhook();
        Tickhaul::setServices({});
        Tickhaul::setSocketName({});
    }

    // Another program sends the message; this thread keeps serving it meanwhile.
    int64_t sendFromOutside(uint32_t message, bool &found)
    {
        std::atomic<bool> done{false};
        int64_t answer = 0;
        const QString name = Tickhaul::socketName();
        std::thread sender([&] {
            answer = WinMsgClient::sendMessage(name, message, 1, 2, found, 2000);
            done = true;
        });
        const QDeadlineTimer deadline(5000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The sender thread writes answer and found, so they are read only after the join.
        sender.join();
        return answer;
    }

    int32_t source = 5;
    QStringList calls;
};

} // namespace

TEST_F(TickhaulTest, NoticeWhileOnlineSourceRescansAndRefreshesEveryWindow)
{
    Tickhaul::Setup();
    ASSERT_TRUE(Tickhaul::isHooked());
    bool found = false;
    sendFromOutside(Tickhaul::kNoticeMessage, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(calls, (QStringList{u"rescan"_qs, u"refresh 1"_qs}));

    calls.clear();
    // A message of another number is still taken, so found is true, but it runs no service.
    sendFromOutside(0x2341, found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TickhaulTest, NoticeDuringLongWorkWaitsForItsEnd)
{
    Tickhaul::Setup();
    ASSERT_TRUE(Tickhaul::isHooked());
    bool found = false;
    {
        // An import, analysis run or clean-up letting messages run.
        BusyWork work;
        sendFromOutside(Tickhaul::kNoticeMessage, found);
        EXPECT_TRUE(found) << "answered at once";
        EXPECT_TRUE(calls.isEmpty()) << "the folders in use are not rescanned under the work";
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return calls.size() == 2; }, 5000));
    EXPECT_EQ(calls, (QStringList{u"rescan"_qs, u"refresh 1"_qs}));
}

TEST_F(TickhaulTest, OtherSourceListensForNothing)
{
    source = 1;
    Tickhaul::Setup();
    EXPECT_FALSE(Tickhaul::isHooked());
    // Starts as true, so that the false expected below can only come from the send.
    bool found = true;
    sendFromOutside(Tickhaul::kNoticeMessage, found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(TickhaulTest, SwitchingAwayAndBackUnhooksAndHooksAgain)
{
    Tickhaul::Setup();
    ASSERT_TRUE(Tickhaul::isHooked());
    Tickhaul::Setup();   // already hooked: a second listener would fail on the same name
    EXPECT_TRUE(Tickhaul::isHooked());
    source = 2;
    Tickhaul::Setup();
    EXPECT_FALSE(Tickhaul::isHooked());
    source = 5;
    Tickhaul::Setup();
    EXPECT_TRUE(Tickhaul::isHooked());
    bool found = false;
    sendFromOutside(Tickhaul::kNoticeMessage, found);
    EXPECT_TRUE(found);
    // One rescan and one refresh, both from the notice: the repeated Setup() calls ran neither
    // service.
    EXPECT_EQ(calls.size(), 2);
    Tickhaul::Unhook();   // shut-down
    EXPECT_FALSE(Tickhaul::isHooked());
}
