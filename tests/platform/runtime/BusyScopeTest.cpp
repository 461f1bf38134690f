#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "tests/support/ProgramLoop.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BusyScopeTest, DeferredActionsRunOnceTheOutermostWorkHasEnded)
{
    QObject context;
    QStringList ran;
    BusyScope::whenIdle(&context, [&] { ran << u"idle"_qs; });
    EXPECT_EQ(ran, QStringList{u"idle"_qs});

    ran.clear();
    {
        BusyScope outer;
        EXPECT_TRUE(BusyScope::isBusy());
        BusyScope::whenIdle(&context, [&] { ran << u"first"_qs; });
        {
            BusyScope inner;
            BusyScope::whenIdle(&context, [&] { ran << u"second"_qs; });
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran.isEmpty()) << "the outer work still runs";
    }
    EXPECT_FALSE(BusyScope::isBusy());
    // Never from the end of the work itself: its callers may still use what an action frees.
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
    EXPECT_EQ(ran, (QStringList{u"first"_qs, u"second"_qs}));
}

TEST(BusyScopeTest, ActionsOfAContextThatIsGoneAreDropped)
{
    QStringList ran;
    auto gone = std::make_unique<QObject>();
    QObject kept;
    {
        BusyScope work;
        BusyScope::whenIdle(gone.get(), [&] { ran << u"gone"_qs; });
        BusyScope::whenIdle(&kept, [&] { ran << u"kept"_qs; });
        gone.reset();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
    EXPECT_EQ(ran, QStringList{u"kept"_qs});
}

TEST(BusyScopeTest, WorkStartedByADeferredActionHoldsBackTheRest)
{
    QObject context;
    QStringList ran;
    std::unique_ptr<BusyScope> started;
    {
        BusyScope work;
        BusyScope::whenIdle(&context, [&] {
            ran << u"starts work"_qs;
            started = std::make_unique<BusyScope>();
        });
        BusyScope::whenIdle(&context, [&] { ran << u"after it"_qs; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{u"starts work"_qs});
    started.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
    EXPECT_EQ(ran, (QStringList{u"starts work"_qs, u"after it"_qs}));
}

// A command whose work holds back an action (a close of its window) and, once the work has ended,
// opens a box: the action runs neither from the box's loop nor before the command has returned,
// but from the loop the command was run from, also when that is a dialog's that stays open. What
// is asked from the box itself, with no work under way, runs there.
TEST(BusyScopeTest, AHeldActionWaitsUntilTheCallersOfItsWorkHaveReturned)
{
    for (const bool insideADialog : {false, true}) {
        SCOPED_TRACE(insideADialog);
        QObject context;
        QStringList ran;
        const auto command = [&] {
            {
                BusyScope work;
                BusyScope::whenIdle(&context, [&] { ran << u"held"_qs; });
            }
            QEventLoop box;
            // The user reads the box a while before answering it: messages and timers run.
            QTimer::singleShot(0, &box, [&] {
                BusyScope::whenIdle(&context, [&] { ran << u"asked in the box"_qs; });
                EXPECT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"asked in the box"_qs); }, 5000));
                letPostedMessagesRun();
                ran << u"answered"_qs;
                box.quit();
            });
            box.exec();
            ran << u"returned"_qs;
        };
        fromTheProgramsLoop([&] {
            if (!insideADialog) {
                command();
            } else {
                QEventLoop dialog;
                QTimer::singleShot(0, &dialog, [&] {
                    command();
                    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"held"_qs); }, 5000))
                        << "from the dialog's loop, which the work began in";
                    dialog.quit();
                });
                dialog.exec();
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"held"_qs); }, 5000));
        });
        EXPECT_EQ(ran, (QStringList{u"asked in the box"_qs, u"answered"_qs, u"returned"_qs, u"held"_qs}));
    }
}

// Work the program runs before its event loop starts lets what it held back run from that loop.
TEST(BusyScopeTest, WorkBeforeTheProgramsLoopLetsItsActionsRunFromIt)
{
    QObject context;
    bool ran = false;
    {
        BusyScope start;
        BusyScope::whenIdle(&context, [&] { ran = true; });
    }
    bool ranInLoop = false;
    fromTheProgramsLoop([&] { ranInLoop = QTest::qWaitFor([&] { return ran; }, 5000); });
    EXPECT_TRUE(ranInLoop);
}

TEST(BusyScopeTest, HoldingAndStopping)
{
    QObject window;
    QObject child(&window);
    QObject other;
    int innerStops = 0;
    int outerStops = 0;
    EXPECT_FALSE(BusyScope::requestCancel());
    BusyScope outer(&child, [&] { ++outerStops; });
    EXPECT_TRUE(BusyScope::holds(&child));
    EXPECT_TRUE(BusyScope::holds(&window)) << "a window holds the work of what lies inside it";
    EXPECT_FALSE(BusyScope::holds(&other));
    {
        BusyScope inner(&other, [&] { ++innerStops; });
        EXPECT_TRUE(BusyScope::requestCancel());
        EXPECT_EQ(innerStops, 1) << "Escape stops the innermost work";
        EXPECT_EQ(outerStops, 0);
        BusyScope::cancelHeldBy(&window);
        EXPECT_EQ(outerStops, 1);
        EXPECT_EQ(innerStops, 1);
    }
    EXPECT_TRUE(BusyScope::requestCancel());
    EXPECT_EQ(outerStops, 2);
    {
        const BusyScope repaint(&other);
        EXPECT_TRUE(BusyScope::requestCancel()) << "a step that cannot stop passes Escape to its work";
        EXPECT_EQ(outerStops, 3);
    }
}

TEST(BusyScopeTest, WorkThatOnlyTheProgramsEndStopsRefusesEveryOtherRequest)
{
    QObject window;
    int outerStops = 0;
    int endOnlyStops = 0;
    int innerStops = 0;
    BusyScope outer(&window, [&] { ++outerStops; });
    {
        BusyScope endOnly(&window, [&] { ++endOnlyStops; }, BusyScope::StoppedBy::ProgramEnd);
        // Its own steps, which would cut it short if they stopped.
        BusyScope inner(&window, [&] { ++innerStops; });
        EXPECT_FALSE(BusyScope::requestCancel()) << "Escape asks nothing of it";
        BusyScope::cancelHeldBy(&window);
        EXPECT_EQ(endOnlyStops, 0);
        EXPECT_EQ(innerStops, 0);
        EXPECT_EQ(outerStops, 1) << "the close of its window still stops the work around it";
        BusyScope::cancelAll();
        EXPECT_EQ(endOnlyStops, 1) << "the program's end stops it";
        EXPECT_EQ(innerStops, 1);
        EXPECT_EQ(outerStops, 2);
    }
    EXPECT_TRUE(BusyScope::requestCancel()) << "once it has ended, Escape stops the work around it again";
    EXPECT_EQ(outerStops, 3);
}

// A page being written for a command finishes under a close of its window or of the program;
// only the user's Escape or Cancel stops it.
TEST(BusyScopeTest, WorkThatOnlyTheUserStopsFinishesUnderACloseAndTheProgramsEnd)
{
    QObject window;
    int outerStops = 0;
    int pageStops = 0;
    int innerStops = 0;
    BusyScope outer(&window, [&] { ++outerStops; });
    BusyScope page(&window, [&] { ++pageStops; }, BusyScope::StoppedBy::UserCancel);
    {
        // A step of its drawing, which would cut the page short if it stopped.
        BusyScope inner(&window, [&] { ++innerStops; });
        BusyScope::cancelHeldBy(&window);
        BusyScope::cancelAll();
        EXPECT_EQ(pageStops, 0);
        EXPECT_EQ(innerStops, 0);
        EXPECT_EQ(outerStops, 2) << "the work around it is asked to stop";
    }
    EXPECT_TRUE(BusyScope::requestCancel());
    EXPECT_EQ(pageStops, 1) << "Escape stops it";
    EXPECT_EQ(outerStops, 2);
}

TEST(BusyScopeTest, MessagesRunInsideAScope)
{
    QObject context;
    bool delivered = false;
    QTimer::singleShot(0, &context, [&] { delivered = true; });
    BusyScope work;
    BusyScope::pumpMessages();
    EXPECT_TRUE(delivered);
}

TEST(BusyScopeDeathTest, AMessageRunOutsideAScopeStopsTheCheckedBuild)
{
    if (!BusyScope::pumpsAreChecked())
        GTEST_SKIP() << "only the test build stops at a message run outside a scope";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(BusyScope::pumpMessages(), "outside a busy scope");
    {
        BusyScope work;
    }
    EXPECT_DEATH(BusyScope::pumpMessages(), "outside a busy scope") << "after the work has ended";
}

} // namespace
