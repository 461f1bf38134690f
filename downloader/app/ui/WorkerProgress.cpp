#include "downloader/app/ui/WorkerProgress.h"

#include "downloader/engine/ui/CDlgSearchingDirs.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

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
    // The "Searching Directories" popup, with the opener's caption; it shows once the work has
    // taken a moment, and closing it cancels.
    CDlgSearchingDirs progress(parent);
    progress.setWindowTitle(text);
    progress.setWindowModality(Qt::WindowModal);
    QTimer::singleShot(300, &progress, [&progress] { progress.show(); });
    QEventLoop loop;
    QThread *thread = QThread::create([&work, &cancel] { work(cancel); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QDialog::rejected, &loop, [&cancel] { cancel = true; });
    if (cancelHook() && cancelHook()())
        cancel = true;
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return !cancel;
}

} // namespace WorkerProgress
