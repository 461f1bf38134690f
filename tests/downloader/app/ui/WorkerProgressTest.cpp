#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/engine/ui/CDlgSearchingDirs.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/support/WhileWorking.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QDialog>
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

} // namespace
