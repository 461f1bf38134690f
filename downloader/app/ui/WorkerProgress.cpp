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
    // The opener stays in use until the work has ended: its close waits, Escape cancels.
    const BusyScope working(parent, [&cancel] { cancel = true; });
    // The "Searching Directories" popup, with the opener's caption, modal from the start; closing
    // it cancels.
    CDlgSearchingDirs progress(parent);
    progress.setWindowTitle(text);
    progress.setWindowModality(Qt::WindowModal);
    QObject::connect(&progress, &QDialog::rejected, [&cancel] { cancel = true; });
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
