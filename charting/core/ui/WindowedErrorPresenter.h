#pragma once

#include "charting/core/Errors.h"

#include <QPointer>

#include <functional>

class frmError;

// The error handler's face in the program: the "Unexpected Error" window, the out-of-memory
// box, the fatal message box and the shut-down the application shell hands in.
class WindowedErrorPresenter : public ErrorPresenter
{
public:
    // shutDown ends the program (the shell's ExitApplication); it should not return.
    explicit WindowedErrorPresenter(std::function<void()> shutDown = {});
    ~WindowedErrorPresenter() override;

    ErrorAction askUser(int number, const QString &description, int line,
                        const QString &location) override;
    void showOutOfMemory(const QString &title, const QString &text) override;
    void showMessage(const QString &title, const QString &text) override;
    void exitApplication() override;

    frmError *window() const;

private:
    std::function<void()> m_shutDown;
    QPointer<frmError> m_window;
};
