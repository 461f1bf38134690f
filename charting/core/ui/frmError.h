#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

// The "Unexpected Error" window: the details of one error report and the choice of Abort,
// Retry, Ignore or Exit. Its buttons only hide it, so it keeps the tab last chosen; closing it
// with its close box answers Ignore and destroys it.
class frmError : public QDialog
{
    Q_OBJECT

public:
    explicit frmError(QWidget *parent = nullptr);
    ~frmError() override;

    void SetErrorDetails(int number, const QString &description, int line, const QString &location);
    // Remembers the mouse pointer and shows the arrow while the window is up.
    void Activate();
    int16_t GetRetVal() const { return m_answer; }
    // Presets the answer to Ignore and shows the window modally; returns the answer.
    int16_t ask();

    QString errorText() const;
    QString errorDetailsText() const;
    QString logFileText() const;
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *button(int16_t answer) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitialiseControls();
    void answer(int16_t value);
    void cmdCopy_Click();
    void openLink(const QString &link);

    int16_t m_answer = 5;
    std::optional<int> m_savedCursor;   // the pointer shape Activate found, if any
    bool m_closing = false;
    QTabWidget *m_tabs = nullptr;
    QTextEdit *txtError = nullptr;
    QPushButton *cmdAbort = nullptr, *cmdRetry = nullptr, *cmdIgnore = nullptr, *cmdExit = nullptr;
    QPushButton *cmdCopy = nullptr;
    QLabel *lblInfo[4] = {};
    QLabel *lblReleaseNotes = nullptr, *lblEmail = nullptr, *lblErrorDetails = nullptr;
    QLabel *lblLogFile = nullptr;
};
