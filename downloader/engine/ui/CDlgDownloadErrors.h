#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QDialog>

#include <functional>

class CDLAgainOptions;
class CDlgTriggerInfo;
class CDownloadErrorLog;
class ISymbolListFiles;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

// The errors and warnings of a finished download run on two tabs, with copying, saving to an
// error log file and downloading the failed securities again (at once or after a countdown).
// Ends with OK only when the lists to download again are ready in m_againLists.
class CDlgDownloadErrors : public QDialog
{
    Q_OBJECT

public:
    CDlgDownloadErrors(CDownloadErrorLog &log, ISymbolListFiles &symbolLists, QWidget *parent = nullptr);

    void OnCopyErrors();
    void OnStoreErrors();
    void OnDownloadAgain();
    void OnScheduleAgain();
    void AutoDownloadAgain();
    void OnCancelDelay();
    void OnSelectAll();
    void OnTimer();
    void RemoveFromSymbolLists();
    void InspectInvalidSymbols(bool automatic);
    // The countdown runs once per run the user started: after an automatic download again the
    // window waits for the user.
    void AllowAutomaticAgain(bool allow);
    bool AgainWasAutomatic() const { return m_bAgainWasAutomatic; }

    QTreeWidget *ErrorList() const { return m_errorList; }
    QTreeWidget *WarningList() const { return m_warningList; }
    QString Status() const { return m_strStatus; }
    QTimer *Countdown() const { return m_timer; }

    CStringArrayEx m_againLists;
    bool m_bAgainDateRange = false;
    QString m_strAgainFrom, m_strAgainTo;
    bool m_bSelectAll = true;
    // Tests answer the two dialogs here instead of running them modally.
    std::function<bool(CDLAgainOptions &)> m_againOptionsHandler;
    std::function<void(CDlgTriggerInfo &)> m_triggerHandler;
    bool m_bInspectInvalidSymbols = false;
    bool m_bAutoDownloadAgain = true;
    int m_nCountdown = 31;
    bool m_bSortAscending = false;
    bool m_bAgainWasAutomatic = false;

public Q_SLOTS:
    void reject() override;

private:
    // Stops the countdown for its life and lets it go on after, unless the window has ended.
    class CountdownHeld
    {
    public:
        explicit CountdownHeld(CDlgDownloadErrors &window);
        ~CountdownHeld();
        CountdownHeld(const CountdownHeld &) = delete;
        CountdownHeld &operator=(const CountdownHeld &) = delete;

    private:
        CDlgDownloadErrors &m_window;
        bool m_counting;
    };

    void fill(QTreeWidget *list, bool errors);
    void storeSelectAll();
    bool askAgainOptions();
    void uncheckRowsThatLeftTheirLists();

    CDownloadErrorLog &m_log;
    ISymbolListFiles &m_symbolLists;
    QTabWidget *m_tabs;
    QTreeWidget *m_errorList;
    QTreeWidget *m_warningList;
    QCheckBox *m_selectAll;
    QLabel *m_status;
    QPushButton *m_cancelDelay;
    QTimer *m_timer;
    QString m_strStatus;
};
