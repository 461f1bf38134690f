#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// Runs long work on a thread of its own while a progress window with Cancel keeps the window
// responsive. The work polls the cancel flag; it must not touch widgets.
namespace WorkerProgress {

// False when the user cancelled; the work has ended either way when this returns.
bool Run(QWidget *parent, const QString &text, const std::function<void(const std::atomic_bool &cancel)> &work);

// A test's stand-in for the user: called once the progress window is up.
void SetCancelHook(std::function<bool()> cancelNow);

} // namespace WorkerProgress
