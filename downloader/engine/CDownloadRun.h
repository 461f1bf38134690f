#pragma once

#include "downloader/base/CStringArrayEx.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/CDownloadList.h"
#include "downloader/engine/DayRecordBatch.h"
#include "downloader/engine/ManualResetEvent.h"
#include "downloader/quotefiles/CMetaStockStore.h"
#include "downloader/quotefiles/CQuoteTextFile.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IDialUpPrompts;
class IDownloadReport;
class IDownloadView;
class ISymbolListFiles;

// One download run and everything it stores into: the request the caller fills in, the
// settings read at set-up, the run thread with its dispatcher of up to 20 worker threads, and
// the MetaStock store, text quote file and error log the workers store through. The download
// window owns one and shows its progress through IDownloadView.
class CDownloadRun
{
public:
    static constexpr int MaxSlots = 20;
    static constexpr int MaxLists = 10000;
    // The row of a list whose request succeeded but whose new securities (count) the update left
    // new, their history due.
    static QString NewSecuritiesWaitingText(qsizetype count);

    CDownloadRun(IDownloadView &view, IDownloadReport &report, ISymbolListFiles &symbolLists);
    virtual ~CDownloadRun();
    CDownloadRun(const CDownloadRun &) = delete;
    CDownloadRun &operator=(const CDownloadRun &) = delete;

    // The window's set-up: reads the settings, prepares report and text format, starts the run.
    void SetUp();
    void ReadSettings();
    void StartRun();
    void WaitForRun();        // joins the run thread; the window calls it before it closes
    // Skip and Cancel of the window: set the flag and wake the dispatcher waiting for a slot.
    void RequestSkip();
    void RequestCancel();
    // True from the start of a run until its thread has stored everything and ended.
    bool IsRunning() const { return m_bRunning; }
    // While held, no further request starts (the user is asked whether to cancel); requests
    // under way finish and are stored.
    void Hold(bool hold);
    bool IsHeld() const { return m_bHold; }
    // The run has stopped before its next request because it is held.
    bool IsWaitingWhileHeld() const { return m_bWaitingHeld; }

    static void HistoricalRunThread(CDownloadRun *run);
    static void FillGapsRunThread(CDownloadRun *run);
    static void SnapshotRunThread(CDownloadRun *run);
    static void Dispatch(CDownloadRun *run);
    // Returns once the run is not held, or is cancelled or skipped.
    void WaitWhileHeld();
    int FindFreeSlot();
    // Starts the worker of the symbol just handed off; throws std::system_error when the
    // system has no thread to give.
    virtual void StartWorker();
    // A new empty gap list (server index 22) at position m_nGapLists; none past 10,000 lists.
    CDownloadList *AddDownloadList();
    bool RequestListQuotes(CDownloadList &list);
    void StoreListAnswers();
    // A security whose quotes reached the folder in this run; called under m_storeLock.
    void NoteStored(const QString &symbol);
    // After a cancelled run: what the user is told of the securities stored before it stopped.
    QString CancelledNote() const { return m_strCancelledNote; }
    // The folder an error of the list's download names: its MetaStock folder where the run writes
    // one, else the folder of its text files.
    QString ErrorFolder(const QuoteListFields &list) const;

    // Source and interval are written by workers and read by all: one lock guards them.
    QString Source();
    void SetSource(const QString &source);
    QString Interval();
    void SetInterval(const QString &interval);

    // Run request.
    CStringArrayEx m_listFiles;
    std::vector<std::unique_ptr<CDownloadList>> m_lists;
    QString m_strSymbol;
    QString m_strFolders;
    int m_nMarket = 0;
    bool m_bFillGaps = false;
    int m_nGapLists = 0;
    bool m_bDateRange = false;
    QString m_strFrom, m_strTo;
    QString m_strIntradayInterval;
    int m_nPeriodicity = 1;
    int m_nIntervalMinutes = 1;
    bool m_bAllSecurities = true;
    QString m_strUser;
    QString m_strPassword;      // a secret: never logged, never shown
    bool m_bAdjust = true;
    bool m_bRedownloadAll = false;
    bool m_bCloseWhenDone = false;
    bool m_bQuietEnd = false;
    bool m_bCancelWhenDone = false;

    // Run state.
    int m_nSlots = MaxSlots;
    int m_nInitDelay = 0;
    int m_nHandoffList = 0;
    std::atomic<bool> m_bSkip{false};
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bHold{false};
    std::atomic<bool> m_bWaitingHeld{false};
    std::mutex m_storeLock;
    QStringList m_storedSecurities;       // guarded by m_storeLock
    DayRecordBatch m_dayRecords;          // guarded by m_storeLock
    QString m_strStepTitle, m_strListsTitle, m_strListsDoneTitle;
    std::atomic<int> m_nStep{0};
    int m_nNseDays = 0;
    ManualResetEvent m_handoff;
    IDialUpPrompts *m_pDialUpPrompts = nullptr;   // set by the window; none: no questions

    // Settings.
    bool m_bUseProxy = false;
    QString m_strProxy;
    QString m_strReportFolder;
    bool m_bDLReportFile = false;
    int m_bAsciiFormat = 0;
    int m_bMetaStockFormat = 1;
    bool m_bDivideVolume = false;
    int m_nVolumeDivisor = 100;
    int m_nTimeOut = 14000;
    bool m_bTimeOut = true;
    bool m_bRetryDownload = false;
    QString m_strRequests = QStringLiteral("3");
    bool m_bStoreInOneDir = false;
    QString m_strPortfolioMSDirectory, m_strPortfolioAsciiDirectory;
    int m_nSessionStart = -1;
    int m_nSessionEnd = -1;
    QString m_strEodServer;
    bool m_bAutoFillDays = true;
    bool m_bReFillDays = false;
    int m_nRefillDays = 3;

    // Owned stores of the run.
    CMetaStockStore m_msStore;
    CQuoteTextFile m_textFile;
    CDownloadErrorLog m_errors;
    IDownloadReport &m_report;
    IDownloadView &m_view;
    ISymbolListFiles &m_symbolLists;

private:
    void startThread(void (*procedure)(CDownloadRun *));
    void logError(int code, const QString &symbol, const QString &reason, const QString &folder,
                  const QString &listFile);
    void logWarning(const QString &symbol, const QString &reason, const QString &folder, const QString &listFile);
    void cancelledEnd();
    void showListOutcomes();
    void endRun();
    static bool readList(CDownloadRun *run, int k, bool filter, class CSymbolList &symbolList);

    std::mutex m_memberLock;
    QString m_strSource;
    QString m_strInterval = QStringLiteral("D");
    std::thread m_runThread;
    std::atomic<bool> m_bRunning{false};
    QString m_strCancelledNote;           // written by the run thread before it posts the close
};
