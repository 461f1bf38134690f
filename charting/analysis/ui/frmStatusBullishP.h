#pragma once

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class WaitingStatusLine;

// The progress window of a bullish-percent run: status line, portfolio and chart counters with
// their bars, elapsed time and the chart being worked on. Cancel asks the run to stop through
// gbAbort; once completed it offers Close and View Report. While it is open every other window
// but the main window is disabled.
class frmStatusBullishP : public QDialog
{
    Q_OBJECT

public:
    // mainWindow stays enabled; viewLastReport opens the detailed report of the last run.
    frmStatusBullishP(QWidget *mainWindow, std::function<void()> viewLastReport);
    ~frmStatusBullishP() override;

    void SetAborted();
    // Closes as SetAborted and tells the cancelled run's account in a message, as every
    // progress window does.
    void SetCancelled(const QString &told);
    void SetCompleted();
    void SetCurrentChart(const QString &text);
    void SetDuration(const QString &text);
    void SetStatusText(const QString &text);
    // When set, Cancel calls it instead of setting gbAbort.
    void setCallerCancel(std::function<void()> cancel) { m_callerCancel = std::move(cancel); }

    // Elapsed time since the start (a calendar day number and seconds since midnight); the
    // window keeps it current every second after, while the run works, also through a wait.
    void UpdateTimeStats(double startDate, int32_t startTimer);
    static void UpdateTimeStats(frmStatusBullishP &window, double startDate, int32_t startTimer,
                                double today, double secondsNow);
    static QString TimeInHM(int32_t seconds);

    QLabel *lblStatus = nullptr;
    QLabel *lblPorfolios = nullptr;
    QProgressBar *pgbPortfolios = nullptr;
    QLabel *lblCharts = nullptr;
    QProgressBar *pgbCharts = nullptr;
    QLabel *lblDuration = nullptr;
    QLabel *lblCurrentChart = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdViewReport = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cmdCancel_Click();
    void cmdViewReport_Click();
    void enableOthers(bool enabled);
    // Enables the other windows again, once: at completion, or at the unload of a run cut short.
    void releaseOthers();

    QWidget *m_mainWindow;
    std::function<void()> m_viewLastReport;
    std::function<void()> m_callerCancel;
    WaitingStatusLine *m_statusLine = nullptr;   // lblStatus, telling a wait for a held file
    QTimer m_clock;                              // the duration while the run works
    double m_startDate = 0;
    int32_t m_startTimer = 0;
    bool m_completed = false;
    bool m_aborted = false;
    bool m_othersReleased = false;
};
