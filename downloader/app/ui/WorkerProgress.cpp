#include "downloader/app/ui/WorkerProgress.h"

#include "downloader/engine/ui/CDlgSearchingDirs.h"
#include "platform/runtime/BusyScope.h"

#include <QThread>

namespace WorkerProgress {

namespace {

std::function<bool()> &cancelHook()
{
    static std::function<bool()> hook;
    return hook;
}

} // namespace

void SetCancelHook(std::function<bool()> cancelNow) { cancelHook() = std::move(cancelNow); }

bool Run(QWidget *parent, const QString &text, const std::function<void(const std::atomic_bool &cancel)> &work)
{
    std::atomic_bool cancel{false};
    // The "Searching Directories" popup, with the opener's caption, modal from the start and
    // until the work has ended; its Cancel, Escape and close box cancel, and it says so.
    CDlgSearchingDirs progress(parent);
    progress.setWindowTitle(text);
    progress.setWindowModality(Qt::WindowModal);
    QObject::connect(&progress, &CDlgSearchingDirs::stopRequested, [&cancel] { cancel = true; });
    // The opener stays in use until the work has ended: its close waits, Escape cancels.
    const BusyScope working(parent, [&progress] { progress.reject(); });
    std::atomic_bool done{false};
    QThread *thread = QThread::create([&work, &cancel, &done, &progress] {
        work(cancel);
        // Marked before the message that wakes the wait below, so the wait sees it.
        done = true;
        QMetaObject::invokeMethod(&progress, [] {}, Qt::QueuedConnection);
    });
    if (cancelHook() && cancelHook()())
        cancel = true;
    progress.show();
    thread->start();
    while (!done)
        BusyScope::pumpMessages(QEventLoop::WaitForMoreEvents);
    thread->wait();
    delete thread;
    progress.hide();
    return !cancel;
}

} // namespace WorkerProgress
