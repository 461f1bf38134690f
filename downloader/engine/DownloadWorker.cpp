/*
 * Fetches the quotes of one security of a list and passes them to the storing. DownloadWorker
 * takes its list, symbol and slot from the run, marks the slot busy and signals the hand-off, then
 * has WorkerRequests build the address and turn the answer into lines. One kind, settled at the
 * start, steers the address, the conversion and the storing, so the three agree on source and
 * interval. Results and dividend texts sit in the list, which other workers may share, so they are
 * touched under the run's m_storeLock. Freeing the slot is the last step.
 */
#include "downloader/engine/DownloadWorker.h"

#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CMsnChartSource.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/DownloadSlots.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QUrl>

#include <chrono>
#include <thread>

namespace {

const QString NoConnection = QStringLiteral("Could not connect to the Internet! (time out)");
const QString InvalidSymbol = QStringLiteral("Invalid download symbol or no historical data available for this symbol!");
const QString Unsuccessful = QStringLiteral("Download unsuccessful");
const QString NoQuotes = QStringLiteral("No quotes available!");

// Month as 0 to 11, day without its leading zero, four-digit year: the query form of the chart server.
struct QueryDate
{
    QString month, day, year;
};

// "20240305" gives month "2", day "5" and year "2024": going through a number drops the leading
// zero, and the month counts from 0.
QueryDate queryDate(const QString &yyyymmdd)
{
    const int month = TextHelpers::TextToInt(yyyymmdd.mid(4, 2));
    return {QString::number(month - 1), QString::number(TextHelpers::TextToInt(yyyymmdd.mid(6, 2))),
            yyyymmdd.left(4)};
}

// A history answer holds quotes when a line other than the heading has text.
bool hasDataLine(const QString &answer)
{
    const QStringList lines = answer.split(u'\n');
    for (qsizetype j = 1; j < lines.size(); ++j) {
        if (!lines.at(j).trimmed().isEmpty())
            return true;
    }
    return false;
}

// A worker may run without a status line, so null is accepted here and the callers need no test.
void show(IStatusLine *status, const QString &text)
{
    if (status)
        status->SetText(text);
}

} // namespace

namespace WorkerRequests {

// Picks by the last digit of the time: "100452" ends in 2 and gets the second text, while 0, 5 to
// 9 and an empty time share the default. The worker asks again on each attempt, so a retry may
// send another one.
QString ChooseUserAgent(const QString &hhmmss)
{
    switch (hhmmss.isEmpty() ? 0 : hhmmss.back().toLatin1()) {
    case '1': return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; Win 9x 4.90)");
    case '2': return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    case '3': return QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)");
    case '4': return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.0.3705)");
    default: return QStringLiteral("Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.5)");
    }
}

// A date-range run uses its own source and interval for every list. Otherwise the list's market
// decides: Forex and MSN lists have their own sources, the rest use the run's end-of-day server,
// and the interval is "D" in each case.
WorkerKind KindOfList(CDownloadRun &run, const CDownloadList &list)
{
    if (run.m_bDateRange)
        return {run.Source(), run.Interval()};
    return {list.m_nServer == MarketPlaces::ForexIndex ? QuoteSources::Forex
            : list.m_nServer == MarketPlaces::MsnIndex ? QuoteSources::Msn
                                                       : run.m_strEodServer,
            QStringLiteral("D")};
}

QString BuildRequestUrl(CDownloadRun &run, CDownloadList &list, const QString &symbolEntry)
{
    return BuildRequestUrl(run, list, symbolEntry, {run.Source(), run.Interval()});
}

QString BuildRequestUrl(CDownloadRun &run, CDownloadList &list, const QString &symbolEntry, const WorkerKind &kind)
{
    const QString &source = kind.source;
    const QString &interval = kind.interval;
    const QString &symbol = symbolEntry;
    // User and password are percent-encoded because a character such as "&" in them would
    // otherwise start a new field of the query.
    const QString intradayBase = ServiceHosts::IntradayServer() + QStringLiteral("/5936428019365?User=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(run.m_strUser)) + QStringLiteral("&Pswd=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(run.m_strPassword))
                                 + QStringLiteral("&DataType=DATA&Symbol=") + symbol + QStringLiteral("&Interval=");
    QString url;
    if (interval == QLatin1String("I") && run.m_bDateRange) {
        // Building the address also marks the list as intraday, so this call changes the list and
        // is not a mere look-up.
        list.m_bIntraday = true;
        url = intradayBase + run.m_strIntradayInterval + QStringLiteral(":255");
    } else if (source == QuoteSources::Intraday) {
        url = intradayBase + interval;
    } else if (source == QuoteSources::Forex) {
        // The two middle fields name the kind of answer and its field order.
        url = ServiceHosts::DataServer() + QStringLiteral("forex/dlforex.php?") + symbol + QStringLiteral("|csv|dohlc|")
              + list.m_strFrom + u'|' + list.m_strTo;
    } else {
        const QueryDate start = queryDate(list.m_strFrom);
        const QueryDate end = queryDate(list.m_strTo);
        const QString g = interval.toLower();
        // A symbol with a dot goes to the table.csv form, one without to the /x form. In both, a,
        // b and c carry the start date and d, e and f the end date, though the order of the fields
        // differs.
        if (symbol.contains(u'.')) {
            url = ServiceHosts::HistoryServer() + QStringLiteral("/table.csv?s=") + symbol + QStringLiteral("&d=")
                  + end.month + QStringLiteral("&e=") + end.day + QStringLiteral("&f=") + end.year + QStringLiteral("&g=")
                  + g + QStringLiteral("&a=") + start.month + QStringLiteral("&b=") + start.day + QStringLiteral("&c=")
                  + start.year + QStringLiteral("&ignore=.csv");
        } else {
            url = ServiceHosts::HistoryServer() + QStringLiteral("/x?a=") + start.month + QStringLiteral("&b=")
                  + start.day + QStringLiteral("&c=") + start.year + QStringLiteral("&s=") + symbol
                  + QStringLiteral("&d=") + end.month + QStringLiteral("&e=") + end.day + QStringLiteral("&f=")
                  + end.year + QStringLiteral("&g=") + g + QStringLiteral("&y=0&z=30000");
        }
    }
    // This comes last because it replaces whatever was built above: the entry itself holds the
    // address, after the first semicolon if there is one. "ABC;address" yields "address", and an
    // entry without a semicolon is used whole.
    if (source == QuoteSources::NseIndia) {
        const qsizetype semicolon = symbolEntry.indexOf(u';');
        url = semicolon < 0 ? symbolEntry : symbolEntry.mid(semicolon + 1);
    }
    return url;
}

// Uses the chart server's query form with "v" in place of the interval letter. The range ends
// today, with the month again counted from 0, so July is sent as 6.
QString DividendUrl(const QString &symbol)
{
    const QString today = TextHelpers::TodayText();
    return ServiceHosts::HistoryServer() + QStringLiteral("/x?a=1&b=1&c=1970&s=") + symbol + QStringLiteral("&d=")
           + QString::number(TextHelpers::TextToInt(today.mid(4, 2)) - 1) + QStringLiteral("&e=")
           + QString::number(TextHelpers::TextToInt(today.mid(6, 2))) + QStringLiteral("&f=") + today.left(4)
           + QStringLiteral("&g=v&y=0&z=30000");
}

void ConvertAnswer(CDownloadRun &run, const QString &answer, const QString &dividendText, CStringArrayEx &result,
                   CQuoteSeries &series)
{
    ConvertAnswer(run, answer, dividendText, result, series, {run.Source(), run.Interval()});
}

void ConvertAnswer(CDownloadRun &run, const QString &answer, const QString &dividendText, CStringArrayEx &result,
                   CQuoteSeries &series, const WorkerKind &kind)
{
    const QStringList lines = answer.split(u'\n');
    const QString &source = kind.source;
    if ((kind.interval == QLatin1String("I") || source == QuoteSources::Intraday) && run.m_bDateRange) {
        // The lines get today's first two year digits in front, so in 2024 a line starting
        // "240305" becomes "20240305". The heading is left out and the order of the answer kept.
        const QString century = TextHelpers::TodayText().left(2);
        for (qsizetype j = 1; j < lines.size(); ++j)
            result.append(century + lines.at(j));
    } else if (source == QuoteSources::Yahoo && run.m_bAdjust) {
        // Here the whole answer goes in, heading included and in its own order, since AdjustPrices
        // is given the lines together with the dividend text.
        result.append(lines);
        series.AdjustPrices(result, 3, run.m_bDivideVolume, run.m_nVolumeDivisor, dividendText);
    } else {
        // Newest first in the answer: the result holds the data lines oldest first.
        result.reserve(lines.size());
        // Runs from the last line down to 1, which leaves out the heading: heading, day 3, day 2,
        // day 1 becomes day 1, day 2, day 3. When the answer ends in a line feed, the empty text
        // after it comes first.
        for (qsizetype j = lines.size() - 1; j >= 1; --j)
            result.append(lines.at(j));
    }
}

} // namespace WorkerRequests

void DownloadWorker(CDownloadRun *run)
{
    // 1. The hand-off.
    CDownloadList &list = *run->m_lists[size_t(run->m_nHandoffList)];
    // What the hand-off fields hold is copied into locals before m_handoff is set below, so the
    // rest of the worker does not depend on them keeping their values.
    const int slot = list.m_nHandoffSlot;
    const int index = list.m_nHandoffSymbol;
    IStatusLine *status = list.m_pHandoffStatus;
    auto session = std::make_unique<CWebSession>();
    const QString symbol = list.m_symbols.GetAtOr(index, QString());
    auto series = std::make_unique<CQuoteSeries>();

    // Has to come before the hand-off is signalled: whoever waits for that signal and then looks
    // for a free slot must already find this one taken. The initial delay also falls before the
    // signal and so holds it back.
    DownloadSlots::SetBusy(slot, true);
    if (run->m_nInitDelay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(run->m_nInitDelay));
    const WorkerRequests::WorkerKind kind = WorkerRequests::KindOfList(*run, list);
    const QString &letter = kind.interval;
    if (letter == QLatin1String("D"))
        list.m_nInterval = 1;
    else if (letter == QLatin1String("W"))
        list.m_nInterval = 2;
    else if (letter == QLatin1String("M"))
        list.m_nInterval = 3;
    run->m_handoff.Set();

    const QString url = WorkerRequests::BuildRequestUrl(*run, list, symbol, kind);
    if (run->m_bUseProxy)
        session->SetProxy(run->m_strProxy);
    if (run->m_bTimeOut)
        session->SetTimeout(run->m_nTimeOut);
    // The flag is passed by address, so that a cancel set while a read is under way can be seen by
    // the session.
    session->SetCancelFlag(&run->m_bCancel);
    session->ExpectQuotes(true);

    auto result = std::make_unique<CStringArrayEx>();
    const QString &source = kind.source;
    const int maxRequests = TextHelpers::TextToInt(run->m_strRequests);
    bool failed = false;
    bool noQuotes = false;
    auto logError = [&](int code, const QString &reason) {
        run->m_errors.AddError(code, symbol, reason, run->ErrorFolder(list), list.m_strListFile);
    };

    if (source != QuoteSources::Msn) {
        // Attempts count from 1 and may be repeated while the number is at most maxRequests, so a
        // setting of 3 allows four reads: the first and three more. With retrying switched off
        // there is one. Only a failed read and an answer with nothing but its heading are tried
        // again.
        for (int attempt = 1;; ++attempt) {
            // Cleared on each pass, or an empty first answer would still mark the security as
            // without quotes after a retry brought some.
            noQuotes = false;
            const QString agent = WorkerRequests::ChooseUserAgent(NowHHMMSS());
            // Dividends are asked for before the quotes because the price adjustment below needs
            // them. If this read fails, the download goes on with whatever text the list holds for
            // the symbol.
            if (source == QuoteSources::Yahoo && run->m_bAdjust && symbol.contains(u'.')) {
                show(status, QStringLiteral("Requesting dividend information"));
                QString dividends;
                if (session->ReadUrl(WorkerRequests::DividendUrl(symbol), dividends, agent, status)) {
                    // Workers of one list finish in any order, so the texts are padded up to this
                    // index under the lock: index 4 in a list of two adds three empty ones, and
                    // then the last is replaced.
                    std::lock_guard lock(run->m_storeLock);
                    while (list.m_dividendTexts.size() <= index)
                        list.m_dividendTexts.append(QString());
                    list.m_dividendTexts[index] = dividends;
                }
            }
            show(status, QStringLiteral("Downloading... "));
            QString answer;
            const bool retry = run->m_bRetryDownload && attempt <= maxRequests;
            if (!session->ReadUrl(url, answer, agent, status)) {
                // A host missing from the settings ends the loop even when attempts remain, since
                // asking again cannot supply it.
                const QString missing = ServiceHosts::MissingSetting(url);
                if (retry && missing.isEmpty())
                    continue;
                if (!missing.isEmpty())
                    logError(1000, ServiceHosts::MissingHostText(missing));
                else if (session->PageRefused() && (session->HttpStatus() == 404 || answer.contains(QLatin1String("404 Not Found"))))
                    logError(1000, InvalidSymbol);
                else
                    logError(1000, session->LastError().isEmpty() ? NoConnection : session->LastError() + u'.');
                show(status, Unsuccessful);
                failed = true;
                break;
            }
            // An empty answer, or a page of markup where quotes were expected, ends the attempts
            // at once although the read itself succeeded. Only the text of a 404 page is reported
            // as an invalid symbol.
            if (answer.isEmpty() || answer == QLatin1String("\n") || answer.startsWith(u'<')) {
                logError(1000, answer.contains(QLatin1String("404 Not Found")) ? InvalidSymbol : NoConnection);
                show(status, Unsuccessful);
                failed = true;
                break;
            }
            if (answer.startsWith(QLatin1String("ERROR:"))) {
                logError(1010, answer);
                show(status, Unsuccessful);
                failed = true;
                break;
            }
            // A heading without a day is no history, whichever server sent it: the store is told
            // so, and keeps what the security is stored through.
            if (source != QuoteSources::NseIndia && !hasDataLine(answer)) {
                noQuotes = true;
                const bool headerOnly = answer.startsWith(QLatin1String("Datum")) || answer.startsWith(QLatin1String("Date"));
                // A lone heading is asked for again after a short pause while attempts remain;
                // other text without a data line ends as no quotes straight away.
                if (headerOnly && retry) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                break;
            }
            QString dividendText;
            {
                std::lock_guard lock(run->m_storeLock);
                dividendText = list.m_dividendTexts.GetAtOr(index, QString());
            }
            if (source == QuoteSources::Yahoo && run->m_bAdjust)
                show(status, QStringLiteral("Calculating price adjustments..."));
            WorkerRequests::ConvertAnswer(*run, answer, dividendText, *result, *series, kind);
            // An adjustment error is logged, but failed stays false, so the lines still go to the
            // storing as a successful download.
            if (!series->m_strError.isEmpty())
                logError(1099, series->m_strError);
            break;
        }
    } else if (const QString missing = ServiceHosts::MissingSetting(ServiceHosts::MsnChartServer()); !missing.isEmpty()) {
        logError(1000, ServiceHosts::MissingHostText(missing));
        failed = true;
    } else {
        // This source fills the result itself, so neither the address built above nor
        // ConvertAnswer plays a part here.
        CMsnChartSource().Download(symbol, list.m_strFrom, list.m_strTo, *result, status);
    }

    QString finalStatus;
    if (failed) {
        // No answer to store: the storing tells the security's missing days were not fetched.
        result.reset();
        finalStatus = Unsuccessful;
    } else if (noQuotes) {
        // The marker line tells an answer without quotes apart from a failed download, whose
        // result is null.
        result->append(QStringLiteral("No Quotes"));
        finalStatus = NoQuotes;
    } else {
        finalStatus = QStringLiteral("Download successful");
    }
    show(status, finalStatus);

    {
        // Held through the whole storing, so workers of this run store one at a time while others
        // may go on downloading. The results may also have to grow here, which would be a data
        // race without the lock.
        std::lock_guard lock(run->m_storeLock);
        if (list.m_results.size() <= size_t(index))
            list.m_results.resize(size_t(index) + 1);
        list.m_results[size_t(index)] = std::move(result);
        const bool storing = finalStatus != Unsuccessful && finalStatus != NoQuotes;
        if (storing)
            show(status, QuoteStoring::StoringRow());
        // Stays Yes for the NSE branch, which reports no outcome of its own.
        QuoteStoring::Stored stored = QuoteStoring::Stored::Yes;
        if (source == QuoteSources::NseIndia)
            QuoteStoring::StoreNseDay(*run, list, index);
        else
            stored = QuoteStoring::StoreSymbolResult(*run, list, index, series.get(), source, slot);
        series.reset();
        // A security whose records wait to be written with others' shows how they end once they
        // are written.
        if (!storing || stored != QuoteStoring::Stored::Waiting)
            show(status, storing && stored == QuoteStoring::Stored::Yes ? QStringLiteral("Finished - OK")
                                                                        : QStringLiteral("Finished - Error(s)"));
    }
    run->m_view.StepProgress(DownloadControls::DispatchProgress);
    session.reset();
    // Comes after the last use of the run, because a thread in WaitForAllFree may go on as soon as
    // the flag clears. Work added to this function that needs the run or its lists belongs above
    // this line.
    DownloadSlots::SetBusy(slot, false);
}
