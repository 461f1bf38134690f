#include "downloader/app/ui/WorkerProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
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
    QProgressDialog progress(text, QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Tickhaul"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QEventLoop loop;
    QThread *thread = QThread::create([&work, &cancel] { work(cancel); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&cancel] { cancel = true; });
    if (cancelHook() && cancelHook()())
        cancel = true;
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return !cancel;
}

} // namespace WorkerProgress
