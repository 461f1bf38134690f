#pragma once

#include "charting/database/StatusWindow.h"
#include "charting/portfolios/ImportLogWindow.h"
#include "platform/runtime/ui/BusyGuard.h"

#include <QColor>
#include <QDialog>

#include <cstdint>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTextEdit;

// A progress window with a coloured log, made anew for each portfolio-list import and left
// open for the user to read, print and close. It cannot be closed before the work has ended.
// A portfolio list import reports to it.
class frmStatusDetailed : public QDialog, public StatusWindow, public ImportLogWindow, public ShowsWorkProgress
{
    Q_OBJECT

public:
    static constexpr QRgb kStatusColour = 0x000080;    // dark blue
    static constexpr QRgb kWarningColour = 0xC000C0;   // purple
    static constexpr QRgb kErrorColour = 0xFF0000;     // red

    explicit frmStatusDetailed(QWidget *parent = nullptr);
    ~frmStatusDetailed() override;

    void IncrementErrors();
    int32_t TotalErrors() const { return m_errors; }
    void LogClear();
    void LogError(const QString &text) override;
    void LogStatus(const QString &text) override;
    void LogWarning(const QString &text);
    void ProcessStart() override;
    void ProcessEnd() override;
    // 0 to 1, held within the bar's range.
    void SetStatus(float ratio) override;
    void SetStatusText(const QString &text) override;
    void FormBusy(bool busy) override;
    void ShowErrorMessage(const QString &text, const QString &title) override;

    // The log with CR LF between entries.
    QString logText() const;
    // The colour of the log's character at a position.
    QColor logColourAt(int position) const;
    float barValue() const { return m_barValue; }
    QString statusText() const;
    QTextEdit *rtxtLog() const { return m_log; }
    QPushButton *cmdCancel() const { return m_cancel; }
    QPushButton *cmdClose() const { return m_close; }
    QPushButton *cmdPrint() const { return m_print; }
    // Prints the whole log with its colours on the printer (the program's own when none).
    void PrintLog(QPrinter *printer = nullptr);
    // The close box does nothing until the work has ended.
    bool closeRefused() const override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void appendLog(const QString &text, QRgb colour);

    QLabel *m_prompt = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_logPrompt = nullptr;
    QProgressBar *m_bar = nullptr;
    QTextEdit *m_log = nullptr;
    QPushButton *m_files = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
    int32_t m_errors = 0;
    float m_barValue = 0;
};
