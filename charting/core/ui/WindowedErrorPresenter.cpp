/*
 * Puts errors and messages before the user in windows and ends the program on request. The error
 * window is created at the first report and reused for later ones.
 */
#include "charting/core/ui/WindowedErrorPresenter.h"

#include "charting/core/ui/frmError.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdlib>

WindowedErrorPresenter::WindowedErrorPresenter(std::function<void()> shutDown)
    : m_shutDown(std::move(shutDown))
{
}

WindowedErrorPresenter::~WindowedErrorPresenter()
{
    // The window is created without a parent, so it is deleted here; deleting null does nothing.
    delete m_window.data();
}

frmError *WindowedErrorPresenter::window() const
{
    return m_window.data();
}

ErrorAction WindowedErrorPresenter::askUser(int number, const QString &description, int line,
                                            const QString &location)
{
    if (!m_window)
        m_window = new frmError;
    m_window->SetErrorDetails(number, description, line, location);
    m_window->Activate();
    const int16_t answer = m_window->ask();
    // The screen's pointer goes back to the arrow whatever was showing before the report.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // The number from the window is cast unchecked, so its answers must match the ErrorAction
    // values.
    return ErrorAction(answer);
}

void WindowedErrorPresenter::showOutOfMemory(const QString &title, const QString &text)
{
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel);
}

void WindowedErrorPresenter::showMessage(const QString &title, const QString &text)
{
    QMessageBox::warning(nullptr, title, text);
}

void WindowedErrorPresenter::exitApplication()
{
    // With a shutdown function installed this call returns; otherwise the process ends, even if a
    // window declined to close.
    if (m_shutDown) {
        m_shutDown();
        return;
    }
    QApplication::closeAllWindows();
    std::exit(0);
}
