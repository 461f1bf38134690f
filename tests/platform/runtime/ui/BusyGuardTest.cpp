#include "platform/runtime/ui/BusyGuard.h"

#include "platform/runtime/BusyScope.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A main window with an MDI area and one child holding a text box, as the programs have them.
struct Shell
{
    QMainWindow main;
    QMdiArea *area = new QMdiArea;
    QPointer<QWidget> child = new QWidget;
    QLineEdit *edit = new QLineEdit(child);
    QPointer<QMdiSubWindow> sub;

    Shell()
    {
        BusyGuard::install();
        main.setCentralWidget(area);
        sub = area->addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        main.resize(600, 400);
        main.show();
        QApplication::setActiveWindow(&main);
        edit->setFocus();
    }
};

// Work that lets messages run, through the one pump as work does, until the test's step has run
// inside one of its message runs.
void runWork(QObject *owner, bool &stopAsked, const std::function<void()> &step)
{
    BusyScope work(owner, [&stopAsked] { stopAsked = true; });
    bool stepped = false;
    QTimer::singleShot(0, [&] {
        step();
        stepped = true;
    });
    for (int pass = 0; pass < 1000 && !stepped; ++pass)
        BusyScope::pumpMessages();
    for (int pass = 0; pass < 3; ++pass)
        BusyScope::pumpMessages();
}

TEST(BusyGuardTest, CloseOfTheWindowInUseWaitsForTheWorkAndStopsIt)
{
    Shell shell;
    bool stopAsked = false;
    bool closedDuringWork = true;
    runWork(shell.child, stopAsked, [&] { shell.sub->close(); });
    closedDuringWork = shell.child.isNull() || !shell.child->isVisible();
    EXPECT_FALSE(closedDuringWork);
    EXPECT_TRUE(stopAsked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.sub.isNull(); }, 5000)) << "closed once the work ended";
}

// The work closing its own window when it is done, from its own code or from within a step
// that holds a scope of its own, asks nothing to stop; the window goes once the work has ended.
TEST(BusyGuardTest, AWindowItsWorkClosesWhenDoneStopsNothing)
{
    for (const bool insideAStep : {false, true}) {
        SCOPED_TRACE(insideAStep);
        Shell shell;
        bool stopAsked = false;
        bool closedDuringWork = true;
        {
            BusyScope work(shell.child, [&stopAsked] { stopAsked = true; });
            BusyScope::pumpMessages();
            if (insideAStep) {
                const BusyScope painting;
                shell.sub->close();
            } else {
                shell.sub->close();
            }
            closedDuringWork = shell.sub.isNull() || !shell.sub->isVisible();
        }
        EXPECT_FALSE(stopAsked);
        EXPECT_FALSE(closedDuringWork);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell.sub.isNull(); }, 5000)) << "closed once the work ended";
    }
}

// Work that holds its scope across returns to its window's own event loop, as work that waits
// for a worker does: a close the program makes there is the work's own, while the close box is
// the user's and asks the work to stop. Either way the window closes once the work has ended.
TEST(BusyGuardTest, TheCloseBoxStopsWorkHeldAcrossItsWindowsOwnLoop)
{
    for (const bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox);
        Shell shell;
        QDialog dialog(&shell.main);
        bool stopAsked = false;
        bool closedDuringWork = true;
        std::unique_ptr<BusyScope> work;
        // Both steps run from the dialog's own loop, the work's begun by a click in it.
        QTimer::singleShot(0, &dialog, [&] {
            work = std::make_unique<BusyScope>(&dialog, [&stopAsked] { stopAsked = true; });
            QTimer::singleShot(0, &dialog, [&] {
                if (closeBox)
                    userCloseBox(&dialog);
                else
                    dialog.close();
                closedDuringWork = !dialog.isVisible();
                work.reset();
            });
        });
        dialog.exec();
        EXPECT_EQ(stopAsked, closeBox);
        EXPECT_FALSE(closedDuringWork);
        EXPECT_FALSE(work);
    }
}

// A progress window of the work: a Cancel of its own, no close while it says so.
class Progress : public QDialog, public ShowsWorkProgress
{
public:
    bool refused = true;
    bool closeRefused() const override { return refused; }

protected:
    // Escape presses its own Cancel, which stands for nothing here.
    void reject() override {}
    void closeEvent(QCloseEvent *event) override
    {
        if (refused)
            event->ignore();
    }
};

// The close box and Escape of a progress window stop nothing: while it refuses its close the
// close box does nothing at all; once it takes a close, the close waits for the work's end.
TEST(BusyGuardTest, AProgressWindowsCloseBoxAndEscapeStopNothing)
{
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        Shell shell;
        QPointer<Progress> progress = new Progress;
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->refused = refused;
        progress->show();
        bool stopAsked = false;
        bool closedDuringWork = true;
        runWork(progress, stopAsked, [&] {
            QTest::keyClick(progress, Qt::Key_Escape);
            progress->close();
            closedDuringWork = progress.isNull() || !progress->isVisible();
        });
        EXPECT_FALSE(stopAsked);
        EXPECT_FALSE(closedDuringWork);
        if (refused) {
            // What waits for the work's end has run once this has.
            bool settled = false;
            BusyScope::whenIdle(nullptr, [&settled] { settled = true; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 5000));
            ASSERT_FALSE(progress.isNull());
            EXPECT_TRUE(progress->isVisible()) << "a refused close is not carried out later";
            delete progress;
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isNull(); }, 5000)) << "closed once the work ended";
        }
    }
}

TEST(BusyGuardTest, WindowsNotInUseCloseAtOnce)
{
    Shell shell;
    QWidget other;
    bool stopAsked = false;
    runWork(&other, stopAsked, [&] { shell.sub->close(); });
    EXPECT_TRUE(shell.sub.isNull() || !shell.sub->isVisible());
    EXPECT_FALSE(stopAsked);
}

TEST(BusyGuardTest, TheMainWindowWaitsForAnyWork)
{
    Shell shell;
    QWidget progress;
    bool stopAsked = false;
    runWork(&progress, stopAsked, [&] { shell.main.close(); });
    EXPECT_TRUE(shell.main.isVisible());
    EXPECT_TRUE(stopAsked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.main.isVisible(); }, 5000));
}

// The program's end stops every work, also one whose innermost step cannot be stopped itself
// (a wait on another program, a repaint).
TEST(BusyGuardTest, TheMainWindowsCloseStopsEveryWork)
{
    Shell shell;
    bool stopAsked = false;
    runWork(nullptr, stopAsked, [&] {
        const BusyScope painting;
        shell.main.close();
    });
    EXPECT_TRUE(stopAsked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.main.isVisible(); }, 5000));
}

TEST(BusyGuardTest, EscapeStopsTheWorkWhereverTheFocusIs)
{
    Shell shell;
    bool stopAsked = false;
    runWork(nullptr, stopAsked, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    EXPECT_TRUE(stopAsked);

    // Idle, Escape is only a key.
    stopAsked = false;
    QTest::keyClick(shell.edit, Qt::Key_Escape);
    EXPECT_FALSE(stopAsked);
}

TEST(BusyGuardTest, AMessageTheWorkAsksAnswersItsOwnEscape)
{
    Shell shell;
    bool stopAsked = false;
    int answer = -1;
    runWork(nullptr, stopAsked, [&] {
        whenModalOf<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        answer = QMessageBox::question(&shell.main, u"Title"_qs, u"Go on?"_qs, QMessageBox::Yes | QMessageBox::No);
    });
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_FALSE(stopAsked);
}

// What waits for the modal windows runs once the question is answered, not while it is open;
// what waits only for work runs at once, and a modeless window holds nothing.
TEST(BusyGuardTest, WhatWaitsForTheDialogsRunsOnceTheQuestionIsAnswered)
{
    Shell shell;
    QObject context;
    QStringList ran;
    QWidget modeless;
    modeless.show();
    BusyScope::whenSettled(&context, [&] { ran << u"beside a modeless window"_qs; });
    EXPECT_EQ(ran, QStringList{u"beside a modeless window"_qs});

    ran.clear();
    bool settledWhileAsked = true;
    whenModalOf<QMessageBox>([&](QMessageBox *box) {
        settledWhileAsked = BusyScope::isSettled();
        BusyScope::whenSettled(&context, [&] { ran << u"display"_qs; });
        BusyScope::whenIdle(&context, [&] { ran << u"idle"_qs; });
        // Timers and messages run while the question waits for its answer: the idle action runs
        // then, and one timer posted after it has fired by the answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"idle"_qs); }, 5000));
        letPostedMessagesRun();
        ran << u"answered"_qs;
        box->button(QMessageBox::Yes)->click();
    });
    QMessageBox::question(&shell.main, u"Title"_qs, u"Go on?"_qs, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(settledWhileAsked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"display"_qs); }, 5000));
    EXPECT_EQ(ran, (QStringList{u"idle"_qs, u"answered"_qs, u"display"_qs}));
    EXPECT_TRUE(BusyScope::isSettled());
}

// A dialog freed while it is shown lets what waits for it run.
TEST(BusyGuardTest, ADialogFreedWhileShownHoldsNothingMore)
{
    Shell shell;
    QObject context;
    bool ran = false;
    auto *dialog = new QDialog(&shell.main);
    dialog->setModal(true);
    dialog->show();
    BusyScope::whenSettled(&context, [&] { ran = true; });
    letPostedMessagesRun();
    EXPECT_FALSE(ran);
    delete dialog;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
}

// A window shown modally (a main window run as a dialog) does not hold what waits for it
// itself: its action runs beside it, and waits only for a modal window opened over it.
TEST(BusyGuardTest, WhatWaitsForTheDialogsOfAModalWindowWaitsOnlyForThoseOverIt)
{
    Shell shell;
    QDialog main;
    main.setModal(true);
    main.show();
    QStringList ran;
    BusyScope::whenSettled(&main, [&] { ran << u"beside its own window"_qs; });
    EXPECT_EQ(ran, QStringList{u"beside its own window"_qs});

    ran.clear();
    QObject elsewhere;
    BusyScope::whenSettled(&elsewhere, [&] { ran << u"elsewhere"_qs; });
    whenModalOf<QMessageBox>([&](QMessageBox *box) {
        BusyScope::whenSettled(&main, [&] { ran << u"own"_qs; });
        letPostedMessagesRun();
        ran << u"answered"_qs;
        box->button(QMessageBox::Yes)->click();
    });
    QMessageBox::question(&main, u"Title"_qs, u"Go on?"_qs, QMessageBox::Yes | QMessageBox::No);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"own"_qs); }, 5000));
    EXPECT_EQ(ran, (QStringList{u"answered"_qs, u"own"_qs}));
    main.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.contains(u"elsewhere"_qs); }, 5000));
}

} // namespace
