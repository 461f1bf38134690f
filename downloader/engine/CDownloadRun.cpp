/*
 * Carries a quote download from the settings to the stored files on a thread of its own. StartRun
 * resets the window and picks one of three thread procedures: symbol lists, a single security or
 * gap filling. They ask for the latest quotes where the run has that step, let Dispatch start
 * workers for the history, and end in StoreListAnswers, which stores the answer lines gathered in
 * the CDownloadList objects. Skip, cancel and hold are flags that the loops look at, and a
 * cancelled run ends through cancelledEnd. The entries of m_listFiles and m_lists belong together
 * by index.
 */
#include "downloader/engine/CDownloadRun.h"

#include "downloader/base/CDate.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDialUpLink.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/DownloadSlots.h"
#include "downloader/engine/DownloadWorker.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/SnapshotLists.h"
#include "downloader/quotefiles/DateTimeTexts.h"
#include "platform/metastock/MetaStockErrors.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <system_error>

using namespace DownloadControls;

namespace {

const QString Options = QStringLiteral("DownloadOptions");
const QString StartEnd = QStringLiteral("StartEndTime");
const QString Succeeded = QStringLiteral("Succeeded!");
const QString Failed = QStringLiteral("Failed!");
const QString ListUnreadable = QStringLiteral("Failed to open the symbol list! Make sure that the list exists!");
const QString DirectoryFailed = QStringLiteral("Failed to open the directory!");
const QString NewSecurityText = QStringLiteral(
    "A new security: nothing of it is stored yet, so its quote of the day waits for its history. Download "
    "its history with \"Download new securities only\" (historical data).");
// Given to the wait for a free slot, so that Dispatch comes back to its hold, cancel and skip
// checks even when no slot gets free.
constexpr auto NoSlotWait = std::chrono::milliseconds(2000);

int profileInt(const QString &section, const char *key, int defaultValue)
{
    return TickhaulProfile::GetProfileInt(section, QString::fromLatin1(key), defaultValue);
}

QString profileText(const QString &section, const char *key, const QString &defaultValue)
{
    return TickhaulProfile::GetProfileString(section, QString::fromLatin1(key), defaultValue);
}

// Dials the configured connection before a run's first download: at most 11 tries in a row.
void dialUp(CDialUpLink &link, IDialUpPrompts *prompts)
{
    if (link.m_bUseRasConnection != 1)
        return;
    // The condition does the work, so the body is empty. When all tries fail the run goes on all
    // the same, and its requests then log their own errors.
    for (int attempt = 0; attempt < 11 && !link.Connect(prompts); ++attempt) {
    }
}

void hangUp(CDialUpLink &link, IDialUpPrompts *prompts)
{
    if (link.m_bUseRasConnection == 1)
        link.HangUpWithCountdown(prompts);
}

void sleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// The folders of a single security: MetaStock folder left of the first ";", text folder right of it.
void splitFolders(const QString &folders, CDownloadList &list)
{
    // "a;b" gives the MetaStock folder "a" and the text folder "b"; without a semicolon, "a"
    // serves as both.
    const qsizetype semicolon = folders.indexOf(u';');
    list.m_strMetaStockFolder = semicolon < 0 ? folders : folders.left(semicolon);
    list.m_strTextFolder = semicolon < 0 ? folders : folders.mid(semicolon + 1);
}

// Builds a download entry for one day: the date, a semicolon and the address of that day's file.
// For 15 January 2010 the address ends in "2010/JAN/cm15JAN2010bhav.csv".
QString nseDayEntry(const CDate &day)
{
    const QString month = DateTimeTexts::MonthAbbrev(day.GetMonth()).toUpper();
    const QString year = TextHelpers::IntToText(day.GetYear());
    return day.FormatLong() + u';' + ServiceHosts::NseServer() + QStringLiteral("/content/historical/EQUITIES/") + year
           + u'/' + month + QStringLiteral("/cm") + day.DayText() + month + year + QStringLiteral("bhav.csv");
}

// The newest day of a reference series answer, whichever way its days are sorted; 0 where the
// answer is no series (no "Date" heading) or holds no day.
int newestReferenceDay(const QString &reference)
{
    const QStringList lines = reference.split(u'\n');
    if (!lines.value(0).startsWith(QLatin1String("Date")))
        return 0;
    int newest = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The day is the first column; trimming first also drops the carriage return of an
        // otherwise empty line. A day such as 2010-01-05 is compared as the number 20100105.
        const QString day = lines.at(i).trimmed().section(u',', 0, 0);
        if (day.isEmpty())
            continue;
        // The reference answers dates as 5-Jan-10 or as 2010-01-05.
        newest = std::max(newest, day.size() == 10 && day.at(4) == u'-' ? TextHelpers::TextToInt(QString(day).remove(u'-'))
                                                                        : DateTimeTexts::ParseDdMmmYyDate(day));
    }
    return newest;
}

} // namespace

CDownloadRun::CDownloadRun(IDownloadView &view, IDownloadReport &report, ISymbolListFiles &symbolLists)
    : m_report(report)
    , m_view(view)
    , m_symbolLists(symbolLists)
{
    // ReadSettings does not read these four again, so a value set on the object after its
    // construction holds for the run.
    m_strEodServer = profileText(Options, "m_strServer", QuoteSources::Yahoo);
    m_bAutoFillDays = profileInt(Options, "m_bAutoFillDays", 1) != 0;
    m_nRefillDays = TextHelpers::TextToInt(profileText(Options, "m_strRefillDays", QStringLiteral("3")));
    m_bReFillDays = profileInt(Options, "m_bReFillDays", 0) != 0;
}

// The thread works on this object's members, and destroying a std::thread that is still joinable
// would end the program.
CDownloadRun::~CDownloadRun()
{
    WaitForRun();
}

// The run thread can change the source while others read it, so the string is copied and replaced
// under a lock. The same holds for the interval.
QString CDownloadRun::Source()
{
    std::lock_guard lock(m_memberLock);
    return m_strSource;
}

void CDownloadRun::SetSource(const QString &source)
{
    std::lock_guard lock(m_memberLock);
    m_strSource = source;
}

QString CDownloadRun::Interval()
{
    std::lock_guard lock(m_memberLock);
    return m_strInterval;
}

void CDownloadRun::SetInterval(const QString &interval)
{
    std::lock_guard lock(m_memberLock);
    m_strInterval = interval;
}

void CDownloadRun::ReadSettings()
{
    m_bUseProxy = profileInt(Options, "m_bUseProxy", 0) != 0;
    const QString port = profileText(Options, "m_strProxyPort", QStringLiteral("8080"));
    m_strProxy = profileText(Options, "m_strProxyName", QStringLiteral("proxy.invalid")) + u':' + port;
    const QString reportFile = profileText(Options, "m_strReportFileName",
                                           TextHelpers::GetProgramDirectory() + QStringLiteral("/<DATE>_Report.html"));
    // The folder may be written with either separator. A bare file name has neither, both searches
    // give -1, and the report folder stays empty.
    const qsizetype slash = std::max(reportFile.lastIndexOf(u'/'), reportFile.lastIndexOf(u'\\'));
    m_strReportFolder = slash < 0 ? QString() : reportFile.left(slash);
    m_bDLReportFile = profileInt(Options, "m_bDLReportFile", 0) != 0;
    m_bAsciiFormat = profileInt(Options, "m_bAsciiFormat", 0);
    m_bMetaStockFormat = profileInt(Options, "m_bMetaStockFormat", 1);
    m_bDivideVolume = profileInt(Options, "m_bDivideVolume", 0) != 0;
    const int dividend = profileInt(Options, "m_iDividend", 1);
    // The setting holds seconds and the member milliseconds: "60" becomes 60000.
    m_nTimeOut = TextHelpers::TextToInt(profileText(Options, "m_strTimeOutInterval", QStringLiteral("60"))) * 1000;
    m_bTimeOut = profileInt(Options, "m_bTimeOut", 1) != 0;
    m_bRetryDownload = profileInt(Options, "m_bRetryDownload", 0) != 0;
    m_strRequests = profileText(Options, "m_strRequests", QStringLiteral("3"));
    m_nSlots = TextHelpers::TextToInt(profileText(Options, "m_strSimDownloads", QStringLiteral("20")));
    m_nInitDelay = TextHelpers::TextToInt(profileText(Options, "m_strInitDelay", QStringLiteral("0")));
    const SnapshotLists::OneFolderOption oneFolder = SnapshotLists::OneFolderOption::FromSettings();
    m_bStoreInOneDir = oneFolder.on;
    m_strPortfolioMSDirectory = oneFolder.metaStockFolder;
    m_strPortfolioAsciiDirectory = oneFolder.textFolder;

    if (Source() == QuoteSources::Intraday && profileInt(StartEnd, "m_bCertainTimeInterval", 0) != 0) {
        // Packs a time of day into one number: hour 9 and minute 30 become "93000", read as 93000.
        // The session limits of a single intraday security have the same form.
        auto hhmmss = [](int hour, int minute) {
            return TextHelpers::TextToInt(QString::number(hour) + TextHelpers::IntToText(minute, true) + QStringLiteral("00"));
        };
        m_nSessionStart = hhmmss(profileInt(StartEnd, "iStartHour", 9), profileInt(StartEnd, "iStartMinute", 0));
        m_nSessionEnd = hhmmss(profileInt(StartEnd, "iEndHour", 9), profileInt(StartEnd, "iEndMinute", 0));
    }
    if (Source().isEmpty())
        SetSource(profileText(Options, "m_strServer", QuoteSources::Yahoo));
    // The dispatcher needs at least one slot and the table has twenty.
    m_nSlots = std::clamp(m_nSlots, 1, MaxSlots);
    // Filled after an empty source got its default, so the report names the source that the run
    // really uses.
    DownloadRunDescription description;
    description.textOutput = m_bAsciiFormat != 0;
    description.metaStockOutput = m_bMetaStockFormat != 0;
    description.timeOutSeconds = m_nTimeOut / 1000;
    description.source = Source();
    description.from = m_strFrom;
    description.to = m_strTo;
    description.interval = Interval();
    description.intradayInterval = m_strIntradayInterval;
    description.singleSecurity = !m_strSymbol.isEmpty();
    description.dateRange = m_bDateRange;
    description.adjust = m_bAdjust;
    description.symbol = m_strSymbol;
    description.folders = m_strFolders;
    description.marketPlace = MarketPlaces::MarketPlaceName(m_nMarket);
    m_report.SetRunDescription(description);
    // A setting from 0 to 4 is an index into this table, so the default 1 divides by 100. Another
    // number is taken as the divisor itself: 50 divides by 50.
    static const int divisors[] = {10, 100, 1000, 10000, 100000};
    m_nVolumeDivisor = dividend >= 0 && dividend <= 4 ? divisors[dividend] : dividend;
    m_textFile.LoadFormat(profileText(Options, "m_strOutputFormatFile",
                                      TextHelpers::GetProgramDirectory() + QStringLiteral("/aps.cfg")));
    // From here on the text indexes wait for SaveTextIndexes, which Dispatch, StoreListAnswers and
    // cancelledEnd call. A new way to end a run needs that call too.
    m_textFile.DeferIndexSaves(true);
}

void CDownloadRun::SetUp()
{
    m_view.SetText(CancelButton, QStringLiteral("&Cancel"));
    // Must come before StartRun, whose thread reads these members without a lock.
    ReadSettings();
    if (m_bRedownloadAll)
        m_view.SetCaption(QStringLiteral("Redownloading Entire Stock's History"));
    StartRun();
}

void CDownloadRun::WaitForRun()
{
    // A thread cannot join itself, so a call from the run thread returns at once instead of
    // waiting.
    if (m_runThread.joinable() && m_runThread.get_id() != std::this_thread::get_id())
        m_runThread.join();
}

// Waits for the former thread first, because assigning to a std::thread that is still joinable
// ends the program. The running flag is set before the thread exists, so there is no moment in
// which a started run looks idle. It is cleared after the procedure returns, so a message posted
// by the procedure can be handled while the flag still stands; WaitForRun covers that gap.
void CDownloadRun::startThread(void (*procedure)(CDownloadRun *))
{
    WaitForRun();
    m_bRunning = true;
    m_runThread = std::thread([this, procedure] {
        procedure(this);
        m_bRunning = false;
    });
}

void CDownloadRun::logError(int code, const QString &symbol, const QString &reason, const QString &folder,
                            const QString &listFile)
{
    m_errors.AddError(code, symbol, reason, folder, listFile);
}

// The text folder is named only when text files are the single output; with both formats on, or
// neither, it is the MetaStock folder.
QString CDownloadRun::ErrorFolder(const QuoteListFields &list) const
{
    return m_bMetaStockFormat != 0 || m_bAsciiFormat == 0 ? list.m_strMetaStockFolder : list.m_strTextFolder;
}

// Resets what a former run left behind and starts the thread that fits the kind of run. The former
// thread must have ended before the call, because m_lists and m_listFiles are rebuilt here before
// startThread waits for it.
void CDownloadRun::StartRun()
{
    // A run started again (download again after Skip or Cancel) starts with neither set.
    m_bSkip = false;
    // StoreListAnswers also sets this flag to have the window closed after a normal end, so it can
    // stand without a cancel by the user.
    m_bCancel = false;
    m_view.SetText(CancelButton, QStringLiteral("&Cancel"));
    m_strStepTitle = QStringLiteral("Downloading missing days");
    if (m_bReFillDays)
        m_strStepTitle += QStringLiteral("/Refilling days");
    m_strListsTitle = QStringLiteral("Downloading intraday snapshot quotes for following symbol list(s):");
    m_strListsDoneTitle = QStringLiteral("Downloading intraday snapshot quotes (finished)");
    // A historical download asks for whole date ranges: its steps say so, not what a daily
    // update does (snapshot quotes first, then the days they show missing).
    if (m_bDateRange) {
        m_strStepTitle = QStringLiteral("Downloading historical quotes from ") + m_strFrom + QStringLiteral(" to ")
                         + (m_strTo.isEmpty() ? TextHelpers::TodayText() : m_strTo) + u':';
        m_strListsTitle = m_strListsDoneTitle = QStringLiteral("Symbol list(s) of this download:");
    } else if (!m_strSymbol.isEmpty()) {
        m_strListsTitle = QStringLiteral("Downloading the latest quote of the security:");
        m_strListsDoneTitle = QStringLiteral("Downloading the latest quote of the security (finished)");
        m_strStepTitle = QStringLiteral("Downloading historical data");
    }
    for (const int bar : {DispatchProgress, SecurityProgress, ListProgress})
        m_view.SetProgressPos(bar, 0);
    // The window has six list rows, a number that showListOutcomes relies on as well.
    for (int row = 0; row < 6; ++row)
        m_view.SetText(ListRowStatusBase + row, QString());
    for (int slot = 0; slot < MaxSlots; ++slot) {
        m_view.SetText(SymbolLabel(slot), QString());
        m_view.SetText(SlotStatusBase + slot, QString());
    }
    m_msStore.SetPeriodicity(m_nPeriodicity, m_nIntervalMinutes);
    m_nNseDays = 0;
    {
        std::lock_guard lock(m_storeLock);
        m_storedSecurities.clear();
    }
    m_strCancelledNote.clear();

    // The gap lists were added through AddDownloadList before the start, so this branch must not
    // clear m_lists. It also returns before the error log is cleared. Text output is off for such
    // a run until the settings are read again.
    if (m_bFillGaps) {
        m_bAsciiFormat = 0;
        m_report.Open();
        m_errors.m_bListMode = false;
        startThread(FillGapsRunThread);
        return;
    }
    m_errors.Clear();
    // A single security runs as one list. HistoricalRunThread adds the matching entry to
    // m_listFiles, which Dispatch needs because it takes the shorter of the two sizes.
    if (!m_strSymbol.isEmpty()) {
        m_report.Open();
        m_errors.m_bListMode = false;
        m_lists.clear();
        m_lists.push_back(std::make_unique<CDownloadList>());
        startThread(HistoricalRunThread);
        return;
    }
    m_report.SetListPaths(QString());
    m_errors.m_bListMode = true;
    // Intraday quotes are asked with the service's password; without it nothing is sent.
    const bool intraday = Source() == QuoteSources::Intraday || (m_bDateRange && Interval() == QLatin1String("I"));
    if (intraday && m_strPassword.isEmpty()) {
        logError(1010, QStringLiteral("-"),
                 QStringLiteral("No password of the intraday service is stored. Enter it once in Get Quotes."),
                 QString(), QStringLiteral("-"));
        // The run still starts, with no lists: nothing is requested, and it ends in
        // StoreListAnswers, which brings up the logged error.
        m_listFiles.clear();
    }
    // Lists that do not exist are left out of both m_listFiles and m_lists, so that index k means
    // the same list in both.
    CStringArrayEx present;
    m_lists.clear();
    QString paths;
    for (const QString &path : std::as_const(m_listFiles)) {
        if (!QFileInfo::exists(path)) {
            logError(1010, path, QStringLiteral("The symbol list does not exist!"), QString(), path);
            continue;
        }
        present.append(path);
        m_lists.push_back(std::make_unique<CDownloadList>());
        paths += path + QStringLiteral("; ");
    }
    m_listFiles = present;
    m_report.SetListPaths(paths);
    m_report.Open();
    startThread(SnapshotRunThread);
}

// Downloads one security. Without a date range it first asks for the latest quote, and
// RequestListQuotes decides through m_bDownload whether history is missing; with a date range it
// goes straight to the history. The quote of the first step is stored at the end by
// StoreListAnswers.
void CDownloadRun::HistoricalRunThread(CDownloadRun *run)
{
    IDownloadView &view = run->m_view;
    CDialUpLink link;
    dialUp(link, run->m_pDialUpPrompts);
    run->m_listFiles.append(QStringLiteral("-"));
    CDownloadList &list = *run->m_lists.front();
    list.m_bDownload = false;
    if (!run->m_bDateRange) {
        view.EnableListRows(true);
        list.m_strRequestUrl = MarketPlaces::BuildSnapshotQuoteUrl(run->m_strSymbol, run->m_nMarket);
        list.m_nServer = run->m_nMarket;
        list.m_nInterval = run->m_nPeriodicity;
        splitFolders(run->m_strFolders, list);
        // The day the security is stored through, in the files the run then stores it into.
        CSymbolList single;
        // The look-up of the stored days works on symbol lists, so the security is wrapped in a
        // list of one entry.
        single.m_names.append(run->m_strSymbol);
        single.m_storeSymbols.append(run->m_strSymbol);
        single.m_downloadSymbols.append(run->m_strSymbol);
        list.m_strFrom = SnapshotLists::StoredThroughAll(*run, single, QuoteStoring::TextFileList(list, run->m_strSymbol));
        // An empty date is taken as nothing stored yet. A message from the check is logged as an
        // error, but the run goes on.
        if (list.m_strFrom.isEmpty() && run->m_bMetaStockFormat == 1) {
            QString message;
            CheckFirstSecurityDate(true, list, QString(), message);
            if (!message.isEmpty())
                run->logError(1099, run->m_strSymbol, message, list.m_strMetaStockFolder, run->m_strSymbol);
        }
        view.SetText(SingleSymbolLabel, run->m_strSymbol);
        view.SetText(ListRowStatusBase, run->RequestListQuotes(list) ? Succeeded : Failed);
        view.Show(ListRowIconBase, false);
    }
    if (run->m_bDateRange || list.m_bDownload) {
        view.EnableSlotRows(true);
        run->m_nStep = 1;
        view.PaintStep(1);
        view.EnableListRows(false);
        view.Show(ListsHeader, false);
        // Empty for a date-range run and for a security without stored days; both then use the
        // range set on the run. Otherwise the range from the stored day to the day of the quote
        // stands.
        if (list.m_strFrom.isEmpty()) {
            list.m_strFrom = run->m_strFrom;
            list.m_strTo = run->m_strTo;
        }
        run->m_strStepTitle = QStringLiteral("Downloading historical data from ") + list.m_strFrom
                              + QStringLiteral(" to ") + list.m_strTo + u':';
        view.SetText(StepHeader, run->m_strStepTitle);
        list.m_nInterval = run->m_nPeriodicity;
        // The session limits are times packed as hour, minute and second: 93000 is 9:30:00 and
        // 200000 is 20:00:00.
        if (run->Interval() == QLatin1String("I")) {
            list.m_bIntraday = true;
            list.m_nSessionStart = 93000;
            list.m_nSessionEnd = 200000;
            list.m_nIntradayMinutes = TextHelpers::TextToInt(run->m_strIntradayInterval);
        }
        // This one entry makes Dispatch start a worker for the security.
        list.m_symbols.append(run->m_strSymbol);
        // A date-range run did not pass through the first step, so its folders are set here.
        splitFolders(run->m_strFolders, list);
        list.m_nServer = run->m_nMarket;
        Dispatch(run);
    }
    // A cancelled run stores nothing and ends there: no report, no errors window, no download again.
    if (run->m_bCancel) {
        hangUp(link, run->m_pDialUpPrompts);
        run->cancelledEnd();
        return;
    }
    run->m_nStep = 2;
    view.PaintStep(2);
    view.EnableListRows(false);
    view.EnableSlotRows(false);
    view.Enable(ListProgress, true);
    view.Enable(ListProgressLabel, true);
    hangUp(link, run->m_pDialUpPrompts);
    run->StoreListAnswers();
    // StoreListAnswers may have set m_bCancel itself to ask for the window to be closed.
    if (run->m_bCloseWhenDone || run->m_bCancel)
        view.Post(MsgClose);
}

// Downloads the ranges that the gap lists already carry. There is no request for latest quotes, so
// the run begins with the history step.
void CDownloadRun::FillGapsRunThread(CDownloadRun *run)
{
    IDownloadView &view = run->m_view;
    CDialUpLink link;
    dialUp(link, run->m_pDialUpPrompts);
    view.EnableSlotRows(true);
    run->m_nStep = 1;
    view.PaintStep(1);
    view.EnableListRows(false);
    run->m_strStepTitle = QStringLiteral("Filling up gaps");
    view.SetText(StepHeader, run->m_strStepTitle);
    // Dispatch handles as many lists as both m_listFiles and m_lists have, so each gap list needs
    // an entry here: "-0", "-1" and so on.
    for (int k = 0; k < run->m_nGapLists; ++k)
        run->m_listFiles.append(u'-' + QString::number(k));
    Dispatch(run);
    hangUp(link, run->m_pDialUpPrompts);
    if (run->m_bCancel) {
        run->cancelledEnd();
        return;
    }
    run->StoreListAnswers();
    if (run->m_bCancel)
        view.Post(MsgClose);
}

// Reads list k afresh from its file. On false the error is already logged under the list's path,
// and the caller passes over that list.
bool CDownloadRun::readList(CDownloadRun *run, int k, bool filter, CSymbolList &symbolList)
{
    const QString path = run->m_listFiles.at(k);
    // New securities are those with nothing in one of the formats the run writes, text files
    // too: the run looks, not the list's reader, which knows the MetaStock folder only.
    if (run->m_symbolLists.Read(path, true, filter, symbolList)) {
        if (!run->m_bAllSecurities)
            SnapshotLists::KeepNewSecurities(*run, symbolList, path);
        return true;
    }
    run->logError(1007, QStringLiteral("-"), ListUnreadable, QString(), path);
    return false;
}

// Goes over the lists twice. The first pass asks for the latest quotes in batches and finds out
// which lists are behind; the second reads those lists again and fills m_symbols for Dispatch. A
// date-range run leaves out the first pass and downloads all its lists.
void CDownloadRun::SnapshotRunThread(CDownloadRun *run)
{
    IDownloadView &view = run->m_view;
    CDialUpLink link;
    dialUp(link, run->m_pDialUpPrompts);
    DownloadSlots::ClearAll(run->m_nSlots);
    view.EnableListRows(true);
    view.EnableSlotRows(false);
    view.Enable(ListProgress, false);
    view.Enable(ListProgressLabel, false);
    const int listCount = run->m_listFiles.GetSize();

    if (!run->m_bDateRange) {
        for (int k = 0; k < listCount; ++k) {
            view.SetText(ListsHeader, run->m_strListsTitle + QStringLiteral(" (") + QString::number(k + 1)
                                          + QStringLiteral(" of ") + QString::number(listCount) + u')');
            CSymbolList symbolList;
            CDownloadList &list = *run->m_lists[size_t(k)];
            if (readList(run, k, false, symbolList)) {
                const QString server = symbolList.GetServerName();
                // These two sources get no batch request: the list is marked for download at once
                // and its quotes come through the workers.
                if (server == QuoteSources::Forex || server == QuoteSources::Msn) {
                    list.m_bDownload = true;
                    run->SetSource(server);
                } else {
                    // Securities new to the files get no day's quote: only their history makes them stored.
                    SnapshotLists::PrepareSnapshotList(*run, symbolList, list, run->m_listFiles.at(k), &list.m_newSecurities);
                    CStringArrayEx batches;
                    SnapshotLists::BuildSnapshotBatches(symbolList, batches);
                    const int row = view.ListRowIndex(k);
                    for (const QString &batch : std::as_const(batches)) {
                        // A hold or a cancel takes effect between two batches. The break leaves
                        // the batches, and the check after them leaves the lists.
                        run->WaitWhileHeld();
                        if (run->m_bCancel)
                            break;
                        // The number starts at -1, so the first batch is 0.
                        ++list.m_nBatch;
                        list.m_strRequestUrl = batch;
                        view.SetText(ListRowStatusBase + row, QStringLiteral("Downloading..."));
                        // With several batches the row shows the outcome of the latest one;
                        // showListOutcomes writes the final state from the error log.
                        view.SetText(ListRowStatusBase + row, run->RequestListQuotes(list) ? Succeeded : Failed);
                        view.Show(ListRowIconBase + row, false);
                    }
                }
            }
            if (run->m_bCancel)
                break;
        }
    }
    if (run->m_bCancel) {
        hangUp(link, run->m_pDialUpPrompts);
        run->cancelledEnd();
        return;
    }

    // A date-range run has no list phase: its rows name the lists it downloads all the same.
    if (run->m_bDateRange) {
        for (int k = 0; k < listCount; ++k)
            view.ListRowIndex(k);
    }
    run->m_nStep = 1;
    view.PaintStep(1);
    view.EnableListRows(false);
    view.EnableSlotRows(true);
    bool prepared = false;
    for (int k = 0; k < listCount; ++k) {
        CDownloadList &list = *run->m_lists[size_t(k)];
        // A list without missing days keeps m_symbols empty, so Dispatch starts no worker for it,
        // but its quotes of the day are still stored.
        if (!run->m_bDateRange && !list.m_bDownload)
            continue;
        CSymbolList symbolList;
        if (!readList(run, k, run->m_bRedownloadAll, symbolList))
            continue;
        list.m_symbols = symbolList.m_downloadSymbols;
        // No set for new securities is passed this time, so the one from the first pass stays and
        // Dispatch leaves those symbols out. In a date-range run the first pass did not happen,
        // the set is empty, and new securities get their history.
        SnapshotLists::PrepareSnapshotList(*run, symbolList, list, run->m_listFiles.at(k));
        if (run->m_bDateRange) {
            list.m_strFrom = run->m_strFrom;
            list.m_strTo = run->m_strTo;
        }
        if (list.m_strTo.isEmpty())
            list.m_strTo = TextHelpers::TodayText();
        // This source has one file a day for the whole market, so the entries are days instead of
        // symbols. Both ends of the range count and weekends are left out: Friday to Monday gives
        // two entries. An invalid date gives none.
        if (run->Source() == QuoteSources::NseIndia) {
            list.m_symbols.clear();
            CDate day(list.m_strFrom);
            const CDate last(list.m_strTo);
            for (; day.IsValid() && last.IsValid() && day.IsOnOrBefore(last); day.AddDays(1)) {
                if (!day.IsWeekend())
                    list.m_symbols.append(nseDayEntry(day));
            }
        }
        prepared = true;
    }
    // When no list is behind, the run goes straight on to storing the quotes of the first pass.
    if (prepared && !run->m_bCancel)
        Dispatch(run);
    if (run->m_bCancel) {
        hangUp(link, run->m_pDialUpPrompts);
        run->cancelledEnd();
        return;
    }
    run->m_nStep = 2;
    view.PaintStep(2);
    view.EnableSlotRows(false);
    view.Enable(ListProgress, true);
    view.Enable(ListProgressLabel, true);
    hangUp(link, run->m_pDialUpPrompts);
    run->StoreListAnswers();
    if (!run->m_bCancel) {
        // The dispatch range is at most 65535, so this position is at its end or past it.
        view.SetProgressPos(DispatchProgress, 65535);
        view.SetProgressPos(ListProgress, 65535);
        view.SetText(CancelButton, QStringLiteral("Close"));
    } else {
        // Closing or cancelling when done: the window closes and a scheduled run can end.
        view.Post(MsgClose);
    }
}

// Ends the history step early: no further symbols are started, workers already started are waited
// for, and the quotes of the first step are still stored. The flag is set before the wake-up so
// that a woken thread finds it.
void CDownloadRun::RequestSkip()
{
    m_bSkip = true;
    DownloadSlots::Wake();
}

// Unlike a skip, this also ends the storing. The web sessions of the list requests hold a pointer
// to the flag, so it reaches a request under way.
void CDownloadRun::RequestCancel()
{
    m_bCancel = true;
    DownloadSlots::Wake();
}

// Takes effect where WaitWhileHeld is called, among other places before the next batch and before
// the next symbol. Releasing the hold wakes waiting threads too.
void CDownloadRun::Hold(bool hold)
{
    m_bHold = hold;
    DownloadSlots::Wake();
}

// Looks at the flags every 50 ms, and a cancel or skip ends the wait even while the hold stands.
// m_bWaitingHeld shows that the thread has really come to rest, which the hold flag alone does not
// tell.
void CDownloadRun::WaitWhileHeld()
{
    while (m_bHold && !m_bCancel && !m_bSkip) {
        m_bWaitingHeld = true;
        sleepFor(std::chrono::milliseconds(50));
    }
    m_bWaitingHeld = false;
}

// Takes no lock itself; the list is otherwise used under m_storeLock, so the caller must hold
// that. A security is noted once, in the order of first storing.
void CDownloadRun::NoteStored(const QString &symbol)
{
    if (!m_storedSecurities.contains(symbol))
        m_storedSecurities.append(symbol);
}

QString CDownloadRun::NewSecuritiesWaitingText(qsizetype count)
{
    return QStringLiteral("Succeeded! %1 new waiting").arg(count);
}

void CDownloadRun::showListOutcomes()
{
    // A single security and gap lists have no list rows of their own.
    if (!m_strSymbol.isEmpty() || m_bFillGaps)
        return;
    // One logged error that names the list file is enough to show the list as failed. Warnings do
    // not count here.
    QStringList failedLists;
    for (const CDownloadErrorLog::Entry &entry : m_errors.Errors())
        failedLists.append(entry.listFile);
    // The rows show the last six lists, as the list phase left them scrolled.
    const int count = m_listFiles.GetSize();
    // With eight lists first is 2, and lists 2 to 7 fill rows 0 to 5; with three lists it is 0.
    const int first = std::max(0, count - 6);
    for (int k = first; k < count; ++k) {
        // Securities new to the files that the update left new are no failure, but not stored either.
        const CDownloadList *list = size_t(k) < m_lists.size() ? m_lists[size_t(k)].get() : nullptr;
        const qsizetype waiting = list ? list->m_newSecurities.size() : 0;
        m_view.SetText(ListRowStatusBase + (k - first), failedLists.contains(m_listFiles.at(k)) ? Failed
                                                        : waiting > 0 ? NewSecuritiesWaitingText(waiting)
                                                                      : Succeeded);
    }
}

// Ends a cancelled run without StoreListAnswers. Quotes that workers had stored by then stay
// stored, so the text indexes are saved and the note names those securities.
void CDownloadRun::cancelledEnd()
{
    QStringList stored;
    {
        // The list is copied under the lock, so the text below is put together without holding it.
        std::lock_guard lock(m_storeLock);
        QuoteStoring::SaveTextIndexes(*this);
        stored = m_storedSecurities;
    }
    constexpr qsizetype Named = 20;
    if (stored.isEmpty()) {
        m_strCancelledNote = QStringLiteral("The download was canceled. No quotes were stored.");
    } else {
        QString names = QStringList(stored.mid(0, Named)).join(QStringLiteral(", "));
        // With 23 securities the note names 20 and adds "and 3 more".
        if (stored.size() > Named)
            names += QStringLiteral(" and %1 more").arg(stored.size() - Named);
        // The three texts go into one call because it fills all places in a single pass; with
        // chained calls a "%2" inside a symbol would be taken for a place.
        m_strCancelledNote = QStringLiteral("The download was canceled. The quotes of %1 %2 were stored: %3.")
                                 .arg(QString::number(stored.size()),
                                      stored.size() == 1 ? QStringLiteral("security") : QStringLiteral("securities"),
                                      names);
    }
    m_view.SetText(CancelButton, QStringLiteral("Close"));
    m_view.Post(MsgClose);
    // The window may already be closing when this is written, but the destructor waits for the
    // thread, so the summary is still finished.
    m_report.WriteSummary(true, QString());
}

// Returns an empty list for the next gap, or null once MaxLists are in use. The run owns the list,
// and its address stays valid while m_lists grows because the vector holds pointers. m_nGapLists
// later tells FillGapsRunThread how many there are.
CDownloadList *CDownloadRun::AddDownloadList()
{
    if (m_nGapLists >= MaxLists)
        return nullptr;
    if (m_lists.size() <= size_t(m_nGapLists))
        m_lists.resize(size_t(m_nGapLists) + 1);
    m_lists[size_t(m_nGapLists)] = std::make_unique<CDownloadList>();
    m_lists[size_t(m_nGapLists)]->m_nServer = MarketPlaces::UsIndex;
    return m_lists[size_t(m_nGapLists++)].get();
}

// The thread is detached, so nobody joins it: Dispatch learns through the slots when the workers
// are done. If no thread can be created, the constructor throws and Dispatch logs the symbol.
void CDownloadRun::StartWorker()
{
    std::thread(DownloadWorker, this).detach();
}

int CDownloadRun::FindFreeSlot()
{
    return DownloadSlots::FindFree(m_nSlots);
}

// Starts a worker for each symbol as slots get free, and returns when all slots are free again.
// The worker finds its task in the hand-off fields of the list and the run. There is one set of
// these, so the next worker is not prepared before the last one has signalled.
void CDownloadRun::Dispatch(CDownloadRun *run)
{
    // A skip given during the list requests leaves out the whole history step; the caller still
    // stores the quotes it has.
    if (run->m_bSkip)
        return;
    IDownloadView &view = run->m_view;
    run->m_handoff.Reset();
    const int n = std::min(run->m_listFiles.GetSize(), int(run->m_lists.size()));
    int total = 0;
    for (int k = 0; k < n; ++k) {
        if (run->m_lists[size_t(k)])
            total += run->m_lists[size_t(k)]->m_symbols.GetSize();
    }
    {
        std::lock_guard lock(run->m_storeLock);
        // Records for files of one day are held back while the workers run and written together by
        // FlushDayRecords below.
        QuoteStoring::DeferDayRecords(*run);
    }
    const QuoteStoring::DayRecordClock batchClock(*run);
    // The progress bar keeps a 16-bit range.
    view.SetProgressRange(DispatchProgress, 0, std::min(total, 65535));
    view.SetProgressPos(DispatchProgress, 0);

    for (int k = 0; k < n && !run->m_bSkip; ++k) {
        CDownloadList *list = run->m_lists[size_t(k)].get();
        if (!list)
            continue;
        const int count = list->m_symbols.GetSize();
        list->m_results.clear();
        // Sized once before the first worker of the list starts, so the vector does not move while
        // workers put their answers in.
        list->m_results.resize(size_t(count));
        list->m_bDownload = true;
        bool stop = false;
        // The index is that of the last symbol dealt with and moves on only when a slot is free,
        // so waiting for one loses no symbol. Three symbols give 0, 1 and 2; an empty list gives
        // no pass at all.
        for (int i = -1; i < count - 1;) {
            run->WaitWhileHeld();
            if (run->m_bCancel) {
                stop = true;
                break;
            }
            // Leaves this list only; the condition of the outer loop then ends the rest.
            if (run->m_bSkip)
                break;
            const int slot = run->FindFreeSlot();
            if (slot == -1) {
                DownloadSlots::WaitForFree(run->m_nSlots, NoSlotWait);
            } else {
                ++i;
                // A security new to the files gets no history of the update's missing days only.
                if (list->m_newSecurities.contains(list->m_symbols.GetAtOr(i, QString()))) {
                    // No worker will step the bar for this symbol, so it counts as done here.
                    view.StepProgress(DispatchProgress);
                    continue;
                }
                QString label = list->m_symbols.GetAtOr(i, QString());
                if (run->m_bFillGaps)
                    label += QStringLiteral(" (") + list->m_strFrom + QStringLiteral(" to ") + list->m_strTo + u')';
                view.SetText(SymbolLabel(slot), label);
                // These fields must be complete before the thread is started, as the worker may
                // read them at once.
                list->m_nHandoffSlot = slot;
                list->m_nHandoffSymbol = i;
                list->m_pHandoffStatus = view.StatusLine(SlotStatusBase + slot);
                run->m_nHandoffList = k;
                bool started = true;
                try {
                    run->StartWorker();
                } catch (const std::system_error &) {
                    // No thread, no signal to wait for: the symbol is left out.
                    started = false;
                    if (list->m_pHandoffStatus)
                        list->m_pHandoffStatus->SetText(QStringLiteral("Download unsuccessful"));
                    run->logError(1099, list->m_symbols.GetAtOr(i, QString()),
                                  QStringLiteral("The download thread could not be started."),
                                  run->ErrorFolder(*list), list->m_strListFile);
                }
                // The bar counts answers: a worker steps it when its answer is in, one that
                // never started counts as done here.
                if (started) {
                    // Until this signal the worker still needs the hand-off fields, so the loop
                    // must not go on to the next symbol. The reset readies the signal for the next
                    // worker.
                    run->m_handoff.Wait();
                    run->m_handoff.Reset();
                } else {
                    view.StepProgress(DispatchProgress);
                }
            }
            if (run->m_bCancel) {
                stop = true;
                break;
            }
        }
        if (stop)
            break;
    }

    // Reached after a cancel or skip too. The detached workers use the run and its lists, so
    // neither may be touched by the later steps or destroyed before the workers have finished.
    DownloadSlots::WaitForAllFree(run->m_nSlots);
    {
        // What the workers stored waits no longer, a Cancel or not: it was counted as stored.
        std::lock_guard lock(run->m_storeLock);
        QuoteStoring::FlushDayRecords(*run);
        QuoteStoring::SaveTextIndexes(*run);
    }
    // Sets the bar to its end even where a skip left symbols out.
    view.SetProgressPos(DispatchProgress, std::min(total, 65535));
}

// Sends the list's current request and checks the answer by its first line. On true the lines are
// added to m_answerLines, and m_strTo and m_bDownload tell Dispatch what to fetch. On false the
// list keeps its former lines, so an earlier batch is not lost.
bool CDownloadRun::RequestListQuotes(CDownloadList &list)
{
    if (m_nInitDelay > 0)
        sleepFor(std::chrono::milliseconds(m_nInitDelay));
    if (!m_bUseProxy)
        m_strProxy.clear();
    m_view.EnableListRows(true);
    m_view.EnableSlotRows(false);
    m_view.Enable(ListProgress, false);
    m_view.Enable(ListProgressLabel, false);
    // Without a request there is nothing to send; this is the one failure that is not logged.
    if (list.m_strRequestUrl.isEmpty())
        return false;

    const QString agent = QStringLiteral("DER Adevarar");
    CWebSession session;
    if (m_bTimeOut)
        session.SetTimeout(m_nTimeOut);
    session.SetCancelFlag(&m_bCancel);
    session.ExpectQuotes(true);
    session.ExpectLines([&list](const QString &line) { return MarketPlaces::SnapshotLineWhole(list.m_strRequestUrl, line); });
    QString answer;
    if (!session.ReadUrl(list.m_strRequestUrl, answer, agent, nullptr)) {
        // The most telling reason wins: a host missing in the settings, then the session's own
        // error, then the general text.
        const QString missing = ServiceHosts::MissingSetting(list.m_strRequestUrl);
        logError(1000, list.m_strListFile.isEmpty() ? m_strSymbol : list.m_strListFile,
                 !missing.isEmpty()                ? ServiceHosts::MissingHostText(missing)
                 : !session.LastError().isEmpty() ? session.LastError() + u'.'
                                                  : QStringLiteral("Could not connect to the Internet! (time out)"),
                 ErrorFolder(list), list.m_strListFile);
        return false;
    }
    QStringList lines = answer.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // An answer that ends with a line break leaves one empty piece, which is dropped. Empty lines
    // in between stay, because the lines of a single-security request are matched to their symbols
    // by position.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The first line speaks for the whole batch: an error text, nothing at all, or a page of
    // markup in place of quotes makes the request fail.
    const QString first = lines.value(0);
    if (first.startsWith(QLatin1String("ERROR:"))) {
        logError(1010, m_strSymbol, first, ErrorFolder(list), list.m_strListFile);
        return false;
    }
    if (first.isEmpty()) {
        logError(1003, m_strSymbol, QStringLiteral("Invalid download symbol"), ErrorFolder(list), list.m_strListFile);
        return false;
    }
    if (first.startsWith(u'<')) {
        logError(1020, m_strSymbol, QStringLiteral("Yahoo proxy server problem. Please download the data again."),
                 ErrorFolder(list), list.m_strListFile);
        return false;
    }
    CStringArrayEx fields;
    TextHelpers::SplitText(first, fields, first.contains(u';') ? QStringLiteral(";") : QStringLiteral(","));
    // The third field of the first line is the day of the quotes, taken for the whole batch. A day
    // that is not available counts as today.
    QString date = fields.GetAtOr(2, QString()).remove(u'"');
    if (date == QLatin1String("N/A"))
        date = TextHelpers::TodayText();
    // A date with slashes such as 1/5/2010 is read as month, day, year and gives 20100105; without
    // slashes it is taken as that number already.
    const QString to = TextHelpers::IntToText(date.contains(u'/') ? DateTimeTexts::ParseUsDate(date)
                                                                   : TextHelpers::TextToInt(date));

    // Missing days: does the reference series know a trading day after the list's last stored one?
    bool download = false;
    CDate next(list.m_strFrom);
    next.AddDays(1);
    // Dates of eight digits sort as text the way they sort in time. Stored through 20100105, a
    // quote of 20100106 leaves no day between and asks nothing; a quote of 20100107 leaves the 6th
    // open and leads to the check.
    if (!list.m_strFrom.isEmpty() && m_bAutoFillDays && next.IsValid() && next.ToText() < to) {
        // The request counts months from 0, so 20100105 becomes month 0, day 5, year 2010.
        auto query = [](const QString &yyyymmdd) {
            return std::make_tuple(QString::number(TextHelpers::TextToInt(yyyymmdd.mid(4, 2)) - 1),
                                   EngineTexts::DropLeadingZero(yyyymmdd.mid(6, 2)), yyyymmdd.left(4));
        };
        const auto [toMonth, toDay, toYear] = query(to);
        const auto [fromMonth, fromDay, fromYear] = query(list.m_strFrom);
        // One fixed symbol stands for the trading calendar: the days in its series are days with
        // trading, whatever the list holds.
        const QString url = ServiceHosts::ReferenceServer() + QStringLiteral("/table.csv?s=MSFT&d=") + toMonth
                            + QStringLiteral("&e=") + toDay + QStringLiteral("&f=") + toYear
                            + QStringLiteral("&g=d&a=") + fromMonth + QStringLiteral("&b=") + fromDay
                            + QStringLiteral("&c=") + fromYear + QStringLiteral("&ignore=.csv");
        CWebSession probe;
        if (m_bTimeOut)
            probe.SetTimeout(m_nTimeOut);
        probe.SetCancelFlag(&m_bCancel);
        probe.ExpectQuotes(true);
        QString reference;
        const bool answered = probe.ReadUrl(url, reference, agent, nullptr);
        if (!answered && !probe.PageRefused()) {
            // The reference series cannot tell (no server for it, or none in time): the list is
            // days behind, so its missing days are downloaded as the option asks.
            download = true;
        } else {
            const int newest = answered ? newestReferenceDay(reference) : 0;
            // An error page, or an answer without days, tells nothing of the days missing: the
            // day's quotes would carry the list past a gap no request asked for, so the batch
            // fails as a refused request does and its quotes wait for the next update.
            if (newest == 0) {
                const QString why = !probe.LastError().isEmpty()
                                        ? probe.LastError()
                                        : QStringLiteral("The reference server answered without quotes");
                logError(1000, list.m_strListFile.isEmpty() ? m_strSymbol : list.m_strListFile,
                         QStringLiteral("The check for missing days failed: ") + why + u'.', ErrorFolder(list),
                         list.m_strListFile);
                return false;
            }
            // The range asked begins with the last stored day. If that is also the newest day of
            // the answer, the days since had no trading in the series and nothing is downloaded.
            download = newest != TextHelpers::TextToInt(list.m_strFrom);
        }
        if (download)
            m_view.Show(SkipButton, true);
    }
    // The list is changed only from here on, after the last way to fail, so a refused batch leaves
    // its range and lines as they were.
    list.m_strTo = to;
    list.m_answerLines.append(lines);
    list.m_bDownload = download;

    // Moves the start back and downloads even if no day is missing: a start of 20100110 with 3
    // days becomes 20100107. A list without a stored day counts back from the day of the quotes.
    if (m_bReFillDays) {
        if (list.m_strFrom.isEmpty() || list.m_strFrom == QLatin1String("0"))
            list.m_strFrom = list.m_strTo;
        CDate from(list.m_strFrom);
        from.SubtractDays(m_nRefillDays);
        list.m_strFrom = TextHelpers::IntToText(from.ToInt());
        list.m_bDownload = true;
    }
    return true;
}

void CDownloadRun::logWarning(const QString &symbol, const QString &reason, const QString &folder, const QString &listFile)
{
    m_errors.AddWarning(1099, symbol, reason, folder, listFile);
}

// Stores the latest quotes that the list requests brought and then ends the run towards the user.
// It runs on the run thread after Dispatch has waited for the workers, so it uses the stores
// without m_storeLock.
void CDownloadRun::StoreListAnswers()
{
    const bool ms = m_bMetaStockFormat == 1;
    m_view.SetProgressRange(ListProgress, 0, m_listFiles.GetSize());
    m_view.SetProgressPos(ListProgress, 0);
    for (size_t k = 0; k < m_lists.size() && !m_bCancel; ++k) {
        CDownloadList *list = m_lists[k].get();
        if (!list)
            continue;
        // Without its MetaStock folder the whole list is passed over, text files included, and the
        // next list follows.
        if (ms && !m_msStore.OpenEntryFolder(list->m_strMetaStockFolder, list->m_bMetaStockByLetter)) {
            logError(1099, list->m_strMetaStockFolder, DirectoryFailed, list->m_strMetaStockFolder, list->m_strListFile);
            continue;
        }
        const int lineCount = list->m_answerLines.GetSize();
        m_view.SetProgressRange(SecurityProgress, 0, lineCount);
        m_view.SetProgressPos(SecurityProgress, 0);
        m_view.Enable(SecurityProgress, lineCount != 0);
        // A list without quotes is logged; the lists after it are still stored.
        if (lineCount == 1 && list->m_answerLines.first() == QLatin1String("No Quotes")) {
            logError(1099, QString(), QStringLiteral("Invalid symbol!"), list->m_strMetaStockFolder, list->m_strListFile);
            m_view.StepProgress(ListProgress);
            continue;
        }
        const bool dateFiles = m_textFile.m_format.m_strFileName.contains(QLatin1String("<DATE>"));
        // Each file of one day is opened once for the records of many securities.
        if (dateFiles)
            QuoteStoring::DeferDayRecords(*this);
        const QStringList singleSymbols = m_strSymbol.split(u'+');
        QuoteStoring::MarkAlikeInTextFiles(*this, *list);
        for (int j = 0; j < lineCount; ++j) {
            m_view.StepProgress(SecurityProgress);
            const QString line = list->m_answerLines.at(j);
            QString symbol, name;
            // The number of the security in the list, under which m_historyMissing knows it. For
            // symbol lists it is replaced by the place of the requested symbol, or by -1 if the
            // line names a symbol that was not requested.
            int entry = j;
            if (m_strSymbol.isEmpty()) {
                CStringArrayEx fields;
                // Where semicolons part the fields, commas are decimal commas: "12,5" becomes
                // "12.5" before the split.
                if (line.contains(u';'))
                    TextHelpers::SplitText(QString(line).replace(u',', u'.'), fields, QStringLiteral(";"));
                else
                    TextHelpers::SplitText(line, fields, QStringLiteral(","));
                symbol = fields.GetAtOr(0, QString()).remove(u'"');
                // Must be looked up before the symbol is replaced by its storing name, as the set
                // holds download symbols.
                const bool isNew = list->m_newSecurities.contains(symbol);
                // Lines are matched by the symbol they carry, so missing or reordered lines do not
                // shift the names.
                const int p = list->m_requestSymbols.Find(symbol);
                entry = p;
                if (p >= 0) {
                    name = list->m_storeNames.GetAtOr(p, QString());
                    symbol = list->m_storeSymbols.GetAtOr(p, QString());
                } else {
                    name = symbol;
                }
                // The day's quote alone would end its being new and cut its history off for good.
                if (isNew) {
                    logWarning(symbol.left(14), NewSecurityText, ErrorFolder(*list), list->m_strListFile);
                    if (m_bDLReportFile)
                        m_report.AddWaitingNewSecurity(name.left(45) + QStringLiteral(" (") + symbol.left(14) + u')');
                    continue;
                }
            } else if (list->m_nServer == MarketPlaces::ForexIndex) {
                symbol = name = m_strSymbol;
            } else {
                symbol = name = singleSymbols.value(j);
            }
            // Cut after the look-ups above, which need the whole symbol.
            name = name.left(45);
            symbol = symbol.left(14);
            // A security whose missing days the run did not store waits for them.
            if (line.isEmpty() || list->m_historyMissing.contains(entry))
                continue;
            if (ms) {
                const int32_t rc = m_msStore.OpenFolderFor(symbol, name);
                if (rc < 0) {
                    // A line without a symbol leaves nothing to name in an error and is passed
                    // over silently.
                    if (!symbol.isEmpty())
                        logError(1099, symbol, MetaStockFailureText(rc), list->m_strMetaStockFolder, list->m_strListFile);
                    continue;
                }
            }
            bool textOpened = false;
            bool textOff = false;
            const QuoteListFields textList = QuoteStoring::TextFileList(*list, m_strSymbol);
            // Into files of one day each a record goes to the file of its date, with the others.
            SnapshotLists::AnswerTextRecord dayRecord;
            if (m_bAsciiFormat == 1 && !dateFiles) {
                QString errorText;
                if (m_textFile.OpenForList(textList, j, errorText, false)) {
                    textOpened = true;
                } else {
                    // Text output is switched off for this one security, so that the storing below
                    // still writes its MetaStock data; it is put back at the end of the pass.
                    textOff = true;
                    m_bAsciiFormat = 0;
                    logError(1005, symbol, QStringLiteral("Failed to store the quotes in ASCII file format! ") + errorText,
                             list->m_strTextFolder, list->m_strListFile);
                }
            }
            // With files of one day the text record is handed back in dayRecord instead of going
            // to an open file, because its date decides the file.
            SnapshotLists::StoreAnswerLine(line, list->m_strMetaStockFolder, *this, list->m_bIntraday, name, symbol, *list,
                                           dateFiles ? &dayRecord : nullptr);
            if (dayRecord.made)
                QuoteStoring::StoreAnswerDayRecord(*this, textList, name, symbol, dayRecord.textSymbol, dayRecord.record);
            // Finish runs only when the file was opened; its failure is logged and the MetaStock
            // side is still completed below.
            if (textOpened && !m_textFile.Finish(true))
                logError(1005, symbol, QStringLiteral("Failed to store the quotes in ASCII file format! ") + m_textFile.WriteFailure(),
                         list->m_strTextFolder, list->m_strListFile);
            QuoteStoring::ReportStoreFailure(*this, m_msStore.FinishSecurity(), symbol, list->m_strListFile);
            if (textOff)
                m_bAsciiFormat = 1;
        }
        // Writes the records held back since the start of this list, before the next list begins.
        QuoteStoring::FlushDayRecords(*this);
        m_view.StepProgress(ListProgress);
    }
    QuoteStoring::SaveTextIndexes(*this);
    // The last security's first and last dates reach the folder's index only when the folder is
    // closed; close it now, as readers of the folder look while this window stays open.
    if (ms)
        m_msStore.Writer().CloseDirectory();

    if (m_bDLReportFile) {
        // Comes before the summary, which takes the path of the error log.
        m_errors.WriteErrorLog(m_strReportFolder);
        m_report.WriteSummary(false, m_errors.m_strLogFile);
    }
    showListOutcomes();
    m_view.SetText(CancelButton, QStringLiteral("Close"));
    // Ends without messages. The flag makes the thread procedures post the close message once this
    // method returns.
    if (m_bQuietEnd) {
        m_bCancel = true;
        return;
    }
    if (TickhaulProfile::GetProfileInt(QStringLiteral("Options"), QStringLiteral("m_bDisplayDownloadReport"), 1) != 0)
        m_view.Post(MsgDownloadReport);
    // Warnings count as problems too. The return leaves m_bCancel unset, so a symbol-list run
    // keeps its window open for the errors.
    if (m_errors.GetProblemCount() > 0) {
        m_view.Post(MsgDownloadErrors);
        return;
    }
    if (m_bCloseWhenDone) {
        // Here the flag means close the window, not a cancelled download: the quotes are already
        // stored, and the calling procedure reads it after the return.
        m_bCancel = true;
    } else {
        if (profileInt(Options, "m_bDisplaySuccessMsg", 0) != 0)
            m_view.ShowInformation(QStringLiteral("Download finished successfully!"));
        if (m_bCancelWhenDone)
            m_bCancel = true;
    }
}
