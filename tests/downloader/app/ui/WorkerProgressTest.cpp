#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/engine/ui/CDlgSearchingDirs.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/support/UserInput.h"
#include "tests/support/WhileWorking.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Long work behind the progress popup holds its opener as all work does: from the first
// message that runs, the popup stands modal over the opener, a close of the opener waits for
// the work and asks it to stop, and the close comes once the work has ended.
TEST(WorkerProgressTest, TheWorkHoldsItsOpenerFromTheFirstMessage)
{
    BusyGuard::install();
    QDialog opener;
    opener.setWindowTitle(u"Opener"_qs);
    opener.show();
    std::atomic_bool letGo{false};
    bool busy = false;
    bool holdsOpener = false;
    bool popupModal = false;
    bool openerStayed = false;
    bool stopAsked = false;
    WhileWorking user([] { return true; }, [&] {
        busy = BusyScope::isBusy();
        holdsOpener = BusyScope::holds(&opener);
        auto *popup = qobject_cast<CDlgSearchingDirs *>(QApplication::activeModalWidget());
        popupModal = popup && popup->isVisible();
        // The user closes the opener through its close box.
        opener.close();
        openerStayed = opener.isVisible();
        letGo = true;
    });
    const bool finished = WorkerProgress::Run(&opener, u"Loading..."_qs, [&](const std::atomic_bool &cancel) {
        while (!letGo)
            QThread::yieldCurrentThread();
        stopAsked = cancel;
    });
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(busy);
    EXPECT_TRUE(holdsOpener);
    EXPECT_TRUE(popupModal);
    EXPECT_TRUE(openerStayed);
    EXPECT_TRUE(stopAsked);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(BusyScope::isBusy());
    // The close the user asked for comes once the work has ended.
    EXPECT_TRUE(waitUntil([&opener] { return !opener.isVisible(); }));
}

// The user stops the work by the popup's Cancel, Escape or close box while the worker still
// runs: the popup stays, says it is stopping, and keeps the opener's commands waiting (a click on
// the opener does nothing) until the worker has ended; then it goes.
TEST(WorkerProgressTest, AStoppedWorkKeepsItsPopupUntilTheWorkerHasEnded)
{
    BusyGuard::install();
    enum class Way { Cancel, Escape, CloseBox };
    const struct { const char *name; Way way; } cases[] = {
        {"Cancel", Way::Cancel}, {"Escape", Way::Escape}, {"the close box", Way::CloseBox}};
    for (const auto &step : cases) {
        SCOPED_TRACE(step.name);
        QDialog opener;
        opener.resize(320, 200);
        auto *command = new QPushButton(u"Command"_qs, &opener);
        command->setGeometry(10, 10, 120, 30);
        int commands = 0;
        QObject::connect(command, &QPushButton::clicked, [&commands] { ++commands; });
        opener.show();
        std::atomic_bool letGo{false};
        bool stayed = false;
        bool modal = false;
        QString said;
        const auto popupUp = [] {
            auto *popup = qobject_cast<CDlgSearchingDirs *>(QApplication::activeModalWidget());
            return popup && popup->isVisible() ? popup : nullptr;
        };
        WhileWorking user([&popupUp] { return popupUp() != nullptr; }, [&] {
            CDlgSearchingDirs *popup = popupUp();
            switch (step.way) {
            case Way::Cancel:
                ASSERT_TRUE(userClick(popup, u"Cancel"_qs));
                break;
            case Way::Escape:
                QApplication::setActiveWindow(popup);
                QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
                break;
            case Way::CloseBox:
                userCloseBox(popup);
                break;
            }
            stayed = popup->isVisible();
            modal = QApplication::activeModalWidget() == popup;
            said = popup->Text();
            // A click through the window system, which keeps it from a window under a modal one.
            QTest::mouseClick(opener.windowHandle(), Qt::LeftButton, {}, command->geometry().center());
            QCoreApplication::processEvents();
            letGo = true;
        });
        bool stopSeen = false;
        const bool finished = WorkerProgress::Run(&opener, u"Loading..."_qs, [&](const std::atomic_bool &cancel) {
            while (!letGo)
                QThread::yieldCurrentThread();
            stopSeen = cancel;
        });
        EXPECT_TRUE(user.done());
        EXPECT_TRUE(stayed) << "the popup stays while the worker runs";
        EXPECT_TRUE(modal);
        EXPECT_TRUE(said.startsWith(u"Stopping"_qs)) << said.toStdString();
        EXPECT_EQ(commands, 0) << "no command of the opener runs inside the work";
        EXPECT_TRUE(stopSeen);
        EXPECT_FALSE(finished);
        EXPECT_EQ(popupUp(), nullptr) << "the popup goes once the worker has ended";
    }
}

} // namespace
