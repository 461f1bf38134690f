#pragma once

#include "downloader/engine/CDialUpLink.h"
#include "downloader/engine/IDownloadView.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>
#include <mutex>

class CDownloadRun;
class IDownloadReport;
class ISymbolListFiles;
class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTimer;
class QueuedStatusLine;

// The download window: owns one download run, starts it when it opens and shows its progress
// (six symbol-list rows, twenty worker slots, three step headers, three progress bars). The
// run's threads reach the widgets only through queued calls.
class CDlgDownloading : public QDialog, public IDownloadView, public IDialUpPrompts
{
    Q_OBJECT

public:
    CDlgDownloading(IDownloadReport &report, ISymbolListFiles &symbolLists, QWidget *parent = nullptr);
    ~CDlgDownloading() override;

    CDownloadRun &Run() { return *m_run; }      // the caller fills the run request before exec()

    // Shows list k in the six rows (scrolling from the seventh on); any thread may call it.
    int ShowListRow(int k);
    void OnSkipMissingDays();
    void OnMinimize();
    int Step() const { return m_step; }
    // Before the errors window or the report: the storing is over, its bars and headers give way.
    void HideStoreProgress();
    QString ControlText(int control) const;
    QWidget *Control(int control) const { return m_controls.value(control); }
    // The download report of the last run while it is open, else null.
    QDialog *DownloadReport() const { return m_report; }

    bool m_bHideToTray = false;

    // IDownloadView, callable from any thread.
    void SetText(int control, const QString &text) override;
    IStatusLine *StatusLine(int control) override;
    void Enable(int control, bool enable) override;
    void Show(int control, bool show) override;
    void SetProgressRange(int control, int low, int high) override;
    void SetProgressPos(int control, int position) override;
    void StepProgress(int control) override;
    void EnableListRows(bool enable) override;
    void EnableSlotRows(bool enable) override;
    void PaintStep(int step) override;
    void SetCaption(const QString &text) override;
    int ListRowIndex(int list) override;
    void Post(int message) override;
    void ShowInformation(const QString &text) override;

    // IDialUpPrompts, called on the run thread.
    void ShowDialingNotice() override;
    bool ConfirmHangUp(const QString &connection) override;

Q_SIGNALS:
    // The run asks for the download errors window and the report dialog, which the shell shows.
    void downloadErrorsRequested();
    void downloadReportRequested();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lets messages run until the run has ended or the time is up; whether it has ended.
    bool endsWithin(int milliseconds);
    // Steps of one progress bar queued one after another, added up when the GUI thread gets to them.
    struct QueuedSteps
    {
        int control = 0;
        int count = 0;
    };

    template <typename F>
    void onGui(F function);
    // Queues a call for the GUI thread; ends any run of steps, so that later steps follow it.
    template <typename F>
    void queue(QObject *receiver, F function);
    void applySteps(int control, int count);
    QLabel *addLabel(int control, const QString &text);
    void keepSizeWhileRunning();
    void placeOnScreen();
    void resetListRows();
    void runDownloadErrors();
    // Removes the temporary lists of failed securities that the ended run downloaded: they
    // were read when it started, and its errors name their source lists.
    void removeTemporaryLists();
    void showDownloadReport();
    void showProgressBars();
    void applyStep(int step, const QString &listsTitle, const QString &listsDoneTitle, const QString &stepTitle);
    // Out of sight (hidden to the tray or minimised) the title and the tray tip tell the run's
    // progress; noteProgress() follows the bars at a bounded rate, showProgressNote() at once.
    void noteProgress();
    void showProgressNote();
    QString progressNote();

    ISymbolListFiles &m_symbolLists;
    std::unique_ptr<CDownloadRun> m_run;
    QHash<int, QWidget *> m_controls;
    QHash<int, QueuedStatusLine *> m_lines;
    std::mutex m_queueMutex;
    std::shared_ptr<QueuedSteps> m_lastQueued;   // the last queued call, while it is a run of steps
    QSystemTrayIcon *m_trayIcon = nullptr;
    bool m_bHiddenToTray = false;
    QString m_caption;              // the title while the window is in sight
    QTimer *m_noteTimer = nullptr;
    bool m_bNotePending = false;    // the bars moved while the note waited for its timer
    QPointer<QDialog> m_report;
    bool m_started = false;
    bool m_bAutomaticAgainRan = false;
    bool m_bTemporaryListsRemoved = false;   // by the end of the present run
    int m_step = 0;
    bool m_bAsking = false;        // the cancel question is open
    QList<int> m_heldPosts;        // the run's messages that came while it was open
};
