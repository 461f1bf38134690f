#include "downloader/engine/QuoteStoring.h"

#include "downloader/base/CDate.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/EngineTexts.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/SnapshotLists.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "downloader/quotefiles/DateTimeTexts.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "downloader/quotefiles/SecurityLines.h"
#include "platform/metastock/MetaStockErrors.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <system_error>
#include <utility>
#include <vector>

namespace QuoteStoring {

namespace {

const QString DirectoryFailed = QStringLiteral("Failed to open the directory!");
const QString TextFailed = QStringLiteral("Failed to store the quotes in ASCII file format! ");
const QString DateToken = QStringLiteral("<DATE>");

// Text output switched off for one call and on again when the call ends, as the stores
// expect of a text file that failed to open.
class TextOffGuard
{
public:
    explicit TextOffGuard(CDownloadRun &run) : m_run(run) {}
    ~TextOffGuard()
    {
        if (m_off)
            m_run.m_bAsciiFormat = 1;
    }
    void SwitchOff()
    {
        m_off = true;
        m_run.m_bAsciiFormat = 0;
    }

private:
    CDownloadRun &m_run;
    bool m_off = false;
};

bool hasDateTemplate(const CDownloadRun &run)
{
    return run.m_textFile.m_format.m_strFileName.contains(DateToken);
}

// A batch waits no longer than this for more securities, nor holds more of them (each holds the
// lock of its span, an open file, while the batch is written: well within the 1024 files a
// process may usually hold) or more records. Each batch opens every file of its days once, so
// the fewer batches the fewer openings.
constexpr int BatchSecurities = 256;
constexpr qsizetype BatchRecords = 100000;
constexpr qint64 BatchWaitMs = 1000;

// The securities' records, each into the file of its day: the span of each security's stored
// days held over them all, each file opened once for the records of all of them. A file that
// cannot be opened or written (another program kept it past the wait, the disk is full, the
// folder may not be written, a folder stands under its name) is reported, once for each security,
// as a MetaStock file is; their records are then left out of it. The bar steps with the files.
// Which securities' records were not all written.
std::vector<char> writeDayRecords(CDownloadRun &run, const QList<DayRecordBatch::Security> &securities,
                                  const QSet<QString> &alikeIdentities)
{
    CQuoteTextFile &text = run.m_textFile;
    const QSet<QString> listAlike = std::exchange(text.m_alikeIdentities, alikeIdentities);
    // Each file's records, in the order the securities came, the files in the order of their names.
    std::map<QString, std::vector<std::pair<qsizetype, qsizetype>>> files;
    // The spans are taken in the order of their files' names, as every run takes them: two runs
    // storing the same securities never each hold a span the other waits for.
    std::map<QString, qsizetype> spans;
    for (qsizetype s = 0; s < securities.size(); ++s) {
        const DayRecordBatch::Security &security = securities.at(s);
        if (security.records.isEmpty())
            continue;
        for (qsizetype r = 0; r < security.records.size(); ++r)
            files[security.paths.at(r)].emplace_back(s, r);
        spans.emplace(security.spanFile, s);
    }
    for (const auto &[spanFile, s] : spans) {
        const DayRecordBatch::Security &security = securities.at(s);
        const auto [earliest, latest] = std::minmax_element(security.records.begin(), security.records.end(),
                                                            [](const DayRecord &a, const DayRecord &b) { return a.date < b.date; });
        text.BeginSecurityRecords(security.paths.at(earliest - security.records.begin()), security.name,
                                  security.textSymbol, earliest->date, latest->date);
    }
    run.m_view.SetProgressRange(DownloadControls::SecurityProgress, 0, int(std::min<size_t>(files.size(), 65535)));
    run.m_view.SetProgressPos(DownloadControls::SecurityProgress, 0);
    std::vector<char> failed(size_t(securities.size()), 0);
    const auto failSecurity = [&](qsizetype s, const QString &reason) {
        const DayRecordBatch::Security &security = securities.at(s);
        if (!std::exchange(failed[size_t(s)], char(1)))
            run.m_errors.AddError(1005, security.symbol, TextFailed + reason, security.textFolder, security.listFile);
    };
    const auto fail = [&](const std::vector<std::pair<qsizetype, qsizetype>> &records, const QString &reason) {
        for (const auto &[s, r] : records)
            failSecurity(s, reason);
    };
    // A file whose writing a security's span stopped (it could not be widened) names that span
    // to that security, and itself to the others whose records it then did not take.
    const auto failFile = [&](const QString &path, const std::vector<std::pair<qsizetype, qsizetype>> &records) {
        const QString failure = text.WriteFailure();
        const auto stoppedBy = std::find_if(spans.cbegin(), spans.cend(), [&failure](const auto &span) {
            return failure.startsWith(span.first + QStringLiteral(": "));
        });
        for (const auto &[s, r] : records) {
            const bool othersSpan = stoppedBy != spans.cend() && stoppedBy->first != securities.at(s).spanFile;
            failSecurity(s, othersSpan ? path + failure.mid(stoppedBy->first.size()) : failure);
        }
    };
    for (const auto &[path, records] : files) {
        run.m_view.StepProgress(DownloadControls::SecurityProgress);
        text.ResetCounters();
        if (!text.OpenForSymbol(path)) {
            fail(records, text.OpenFailure().isEmpty() ? text.WriteFailure() : text.OpenFailure());
            continue;
        }
        for (const auto &[s, index] : records) {
            const DayRecordBatch::Security &security = securities.at(s);
            const DayRecord &r = security.records.at(index);
            text.WriteRecord(r.date, QString(), r.time, QString(), r.open, r.high, r.low, r.close, r.volume,
                             security.name, security.textSymbol, r.unadjustedClose, r.split, r.dividend);
        }
        if (!text.Finish(true))
            failFile(path, records);
    }
    // Spans that cannot take in what was written leave it marked as being stored: looked for, but
    // told, each security of its own span's failure.
    const std::map<QString, QString> unsettled = text.EndSecurityRecords();
    for (qsizetype s = 0; s < securities.size() && !unsettled.empty(); ++s) {
        const auto at = unsettled.find(securities.at(s).spanFile);
        if (at != unsettled.end())
            failSecurity(s, at->first + QStringLiteral(": ") + at->second);
    }
    text.m_alikeIdentities = listAlike;
    return failed;
}

const QString WaitingRow = QStringLiteral("Storing quotes...");
const QString WrittenRow = QStringLiteral("Finished - OK");
const QString FailedRow = QStringLiteral("Finished - Error(s)");

// The securities of a batch just written are counted as stored where all their records are on
// the disk; the row that shows one waiting tells how its writing ended.
void countWritten(CDownloadRun &run, const QList<DayRecordBatch::Security> &securities, const std::vector<char> &failed)
{
    for (qsizetype s = 0; s < securities.size(); ++s) {
        const DayRecordBatch::Security &security = securities.at(s);
        const bool written = !failed[size_t(s)];
        if (written && security.counted)
            run.NoteStored(security.symbol);
        if (security.slot < 0)
            continue;
        // Unless the row shows another security by now.
        IStatusLine *row = run.m_view.StatusLine(DownloadControls::SlotStatusBase + security.slot);
        IStatusLine *label = run.m_view.StatusLine(DownloadControls::SymbolLabel(security.slot));
        const QString download = security.textSymbol.section(u'|', 1);
        if (row && label && row->Text() == WaitingRow
            && (label->Text() == download || label->Text().startsWith(download + QStringLiteral(" ("))))
            row->SetText(written ? WrittenRow : FailedRow);
    }
}

// The records that wait, written and counted; which securities' records were not all written.
std::vector<char> writeBatch(CDownloadRun &run)
{
    DayRecordBatch &batch = run.m_dayRecords;
    if (batch.securities.isEmpty())
        return {};
    const QList<DayRecordBatch::Security> securities = std::exchange(batch.securities, {});
    std::vector<char> failed = writeDayRecords(run, securities, batch.alikeIdentities);
    countWritten(run, securities, failed);
    return failed;
}

// The security's records for files of one day each: written at once, or, while the run defers
// them, kept with those of the securities before it, the batch written when it is full, has
// waited long enough, or would hold the security twice or another list's securities.
void storeDayRecords(CDownloadRun &run, const QuoteListFields &list, const QString &name, const QString &symbol,
                     const QString &textSymbol, const QList<DayRecord> &records)
{
    if (records.isEmpty())
        return;
    CQuoteTextFile &text = run.m_textFile;
    DayRecordBatch::Security security{name, symbol, textSymbol, list.m_strTextFolder, list.m_strListFile, {}, records, {}};
    security.paths.reserve(records.size());
    for (const DayRecord &r : records)
        security.paths.append(text.SecurityPath(list, name, symbol, TextHelpers::IntToText(r.date)));
    security.spanFile = CQuoteTextFile::DaySpanFileOf(QFileInfo(CQuoteTextFile::ReservedNameRule(security.paths.first())).path(),
                                                      name, textSymbol);
    DayRecordBatch &batch = run.m_dayRecords;
    if (!batch.deferring) {
        batch.lastWriteFailed = writeDayRecords(run, {security}, text.m_alikeIdentities).front() != 0;
        return;
    }
    const bool twice = std::any_of(batch.securities.cbegin(), batch.securities.cend(),
                                   [&security](const DayRecordBatch::Security &held) { return held.spanFile == security.spanFile; });
    if (!batch.securities.isEmpty() && (twice || batch.alikeIdentities != text.m_alikeIdentities))
        FlushDayRecords(run, true);
    if (batch.securities.isEmpty()) {
        batch.alikeIdentities = text.m_alikeIdentities;
        batch.waiting.start();
        if (batch.firstWaits)
            batch.firstWaits();
    }
    batch.securities.append(std::move(security));
    run.m_view.SetProgressRange(DownloadControls::SecurityProgress, 0, 1);
    run.m_view.SetProgressPos(DownloadControls::SecurityProgress, 1);
    const auto countRecords = [](qsizetype sum, const DayRecordBatch::Security &held) { return sum + held.records.size(); };
    const qsizetype waitingRecords = std::accumulate(batch.securities.cbegin(), batch.securities.cend(), qsizetype(0), countRecords);
    // The security that fills the batch is stored as its records fared.
    if (batch.securities.size() >= BatchSecurities || waitingRecords >= BatchRecords || batch.waiting.elapsed() >= BatchWaitMs)
        batch.lastWriteFailed = writeBatch(run).back() != 0;
}

// Whether the run's records go, one security after another, into text files the securities
// share that name no day (one file for all, one per list).
bool sharedTextFile(CDownloadRun &run)
{
    return run.m_bAsciiFormat && !hasDateTemplate(run) && run.m_textFile.SharesFiles();
}

// The records of one security for the file it shares with others, open for it: the span of its
// stored dates is held over them all and widened once, so that only a record within what was
// stored before is looked for in the file, and the span is not written again for each record.
// Records that hold a date (and time) twice are stored one by one, each widening the span, so
// that the second meets the first in the file.
void writeSharedRecords(CDownloadRun &run, const QString &name, const QString &textSymbol, const QList<DayRecord> &records)
{
    if (records.isEmpty())
        return;
    CQuoteTextFile &text = run.m_textFile;
    std::vector<std::pair<int, int>> stamps;
    stamps.reserve(size_t(records.size()));
    for (const DayRecord &r : records)
        stamps.emplace_back(r.date, r.time);
    std::sort(stamps.begin(), stamps.end());
    const bool once = std::adjacent_find(stamps.begin(), stamps.end()) == stamps.end();
    if (once)
        text.BeginSecurityRecords(text.m_strPath, name, textSymbol, stamps.front().first, stamps.back().first);
    for (const DayRecord &r : records)
        text.WriteRecord(r.date, QString(), r.time, QString(), r.open, r.high, r.low, r.close, r.volume, name, textSymbol,
                         r.unadjustedClose, r.split, r.dividend);
    text.EndSecurityRecordsWithFile();
}

// The fields of a series line, cut as TextHelpers::SplitText cuts at a one-character separator
// (empty pieces dropped; a separator right after another stays in front of the next piece), as
// views into the line. No layout has more than eight fields: later ones are only counted.
class LineFields
{
public:
    static constexpr int Kept = 9;

    LineFields(QStringView line, QChar separator)
    {
        if ((line.size() == 1 && line[0] == separator) || !line.contains(separator)) {
            add(line);
            return;
        }
        qsizetype start = 0;
        for (qsizetype found = line.indexOf(separator); found >= 0; found = line.indexOf(separator, found + 2)) {
            if (found > start)
                add(line.sliced(start, found - start));
            start = found + 1;
        }
        if (start < line.size())
            add(line.sliced(start));
    }
    int Count() const { return m_count; }
    QStringView operator[](int n) const { return n < std::min(m_count, Kept) ? m_fields[size_t(n)] : QStringView(); }

private:
    void add(QStringView piece)
    {
        if (m_count < Kept)
            m_fields[size_t(m_count)] = piece;
        ++m_count;
    }

    std::array<QStringView, Kept> m_fields;
    int m_count = 0;
};

// A YYYY-MM-DD date read as the number its digits make.
int dashedDate(QStringView text)
{
    QVarLengthArray<QChar, 16> digits;
    for (QChar c : text) {
        if (c != u'-')
            digits.append(c);
    }
    return TextHelpers::TextToInt(QStringView(digits.constData(), digits.size()));
}

} // namespace

void ReportStoreFailure(CDownloadRun &run, int32_t result, const QString &symbol, const QString &listFile)
{
    if (result >= 0 || result == MsError::LargeGap)
        return;
    run.m_errors.AddError(1099, symbol, MetaStockFailureText(result), run.m_msStore.Writer().FolderPath(), listFile);
}

double LegacyCurrencyFactor(const QString &downloadSymbol)
{
    const QString d = downloadSymbol.toLower();
    const QString last3 = d.right(3);
    const QString last2 = d.right(2);
    double factor = 1.0;
    for (const char *suffix : {".de", ".mu", ".be", ".ha", ".sg", ".as", ".br"}) {
        if (last3 == QLatin1String(suffix))
            factor = 1.95583;
    }
    for (const char *suffix : {".f", ".h", ".d"}) {
        if (last2 == QLatin1String(suffix))
            factor = 1.95583;
    }
    if (last3 == QLatin1String(".bc") || last3 == QLatin1String(".mc"))
        factor = 166.386;
    if (last3 == QLatin1String(".mi"))
        factor = 1936.27;
    if (last3 == QLatin1String(".vi"))
        factor = 13.7603;
    if (last3 == QLatin1String(".as"))
        factor = 2.20371;
    if (last3 == QLatin1String(".br"))
        factor = 40.3399;
    return factor;
}

void MarkAlikeInTextFiles(CDownloadRun &run, CDownloadList &list)
{
    if (!list.m_bAlikeKnown) {
        list.m_bAlikeKnown = true;
        list.m_alikeIdentities.clear();
        // A file of its own tells nothing apart; a layout without a symbol or name column is
        // told of where it is chosen.
        const SecurityLines lines(run.m_textFile.m_format);
        if (run.m_bAsciiFormat == 1 && run.m_textFile.SharesFiles() && lines.TellsApart()) {
            QList<SecurityLines::Listed> listed;
            for (int i = 0; i < list.m_storeSymbols.GetSize(); ++i)
                listed.append({list.m_storeNames.GetAtOr(i, QString()), list.m_storeSymbols.at(i),
                               list.m_symbols.GetAtOr(i, QString())});
            const std::vector<int> alike = lines.Alike(listed);
            for (qsizetype i = 0; i < listed.size(); ++i) {
                if (alike[size_t(i)] < 0)
                    continue;
                const SecurityLines::Listed &security = listed.at(i);
                const SecurityLines::Listed &other = listed.at(alike[size_t(i)]);
                list.m_alikeIdentities.insert(lines.IdentityOfListed(security.name, security.symbol, security.downloadSymbol));
                run.m_errors.AddWarning(1005, security.downloadSymbol.isEmpty() ? security.symbol : security.downloadSymbol,
                                        QStringLiteral("The lines of %1 in the text files cannot be told from those of %2: its records "
                                                       "are added to the files, none takes the place of a line there.")
                                            .arg(security.symbol, other.symbol),
                                        list.m_strTextFolder, list.m_strListFile);
            }
        }
    }
    run.m_textFile.m_alikeIdentities = list.m_alikeIdentities;
}

QuoteListFields TextFileList(const QuoteListFields &list, const QString &singleSymbol)
{
    QuoteListFields named = list;
    if (named.m_strListFile.isEmpty())
        named.m_strListFile = QStringLiteral("DL");
    if (!singleSymbol.isEmpty())
        named.m_strCurrentName = named.m_strCurrentSymbol = singleSymbol;
    return named;
}

void DeferDayRecords(CDownloadRun &run)
{
    run.m_dayRecords.deferring = true;
}

void FlushDayRecords(CDownloadRun &run, bool keepDeferring)
{
    run.m_dayRecords.deferring = keepDeferring;
    writeBatch(run);
}

void SaveTextIndexes(CDownloadRun &run)
{
    for (const QString &failure : run.m_textFile.SaveIndexes()) {
        // "<text folder>/tk_ld/<file>.index: <reason>"
        const QString indexFile = failure.section(QStringLiteral(": "), 0, 0);
        run.m_errors.AddError(1005, QStringLiteral("-"), TextFailed + failure, QFileInfo(QFileInfo(indexFile).path()).path(), QString());
    }
}

void StoreAnswerDayRecord(CDownloadRun &run, const QuoteListFields &list, const QString &name, const QString &symbol,
                          const QString &textSymbol, const DayRecord &record)
{
    const QString path = run.m_textFile.SecurityPath(list, name, symbol, TextHelpers::IntToText(record.date));
    const bool byTime = run.m_textFile.m_format.m_bTime;
    for (DayRecordBatch::Security &held : run.m_dayRecords.securities) {
        if (held.name != name || held.symbol != symbol || held.textFolder != list.m_strTextFolder)
            continue;
        for (qsizetype r = 0; r < held.records.size(); ++r) {
            const DayRecord &waiting = held.records.at(r);
            if (waiting.date == record.date && (!byTime || waiting.time == record.time)) {
                held.records[r] = record;
                return;
            }
        }
        held.records.append(record);
        held.paths.append(path);
        return;
    }
    storeDayRecords(run, list, name, symbol, textSymbol, {record});
}

QString StoringRow()
{
    return WaitingRow;
}

DayRecordClock::DayRecordClock(CDownloadRun &run)
    : m_run(run)
{
    {
        std::lock_guard store(run.m_storeLock);
        run.m_dayRecords.firstWaits = [this] {
            std::lock_guard lock(m_mutex);
            m_started = true;
            m_wake.notify_one();
        };
    }
    try {
        m_thread = std::thread(&DayRecordClock::tick, this);
    } catch (const std::system_error &) {
        // Without a thread the batch is written as the next security comes, as it always is.
    }
}

DayRecordClock::~DayRecordClock()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard store(m_run.m_storeLock);
    m_run.m_dayRecords.firstWaits = nullptr;
}

void DayRecordClock::tick()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_started = false;
        lock.unlock();
        std::chrono::milliseconds wait(BatchWaitMs);
        {
            std::lock_guard store(m_run.m_storeLock);
            const DayRecordBatch &batch = m_run.m_dayRecords;
            if (!batch.securities.isEmpty()) {
                const qint64 waited = batch.waiting.elapsed();
                if (waited >= BatchWaitMs)
                    FlushDayRecords(m_run, batch.deferring);
                else
                    wait = std::chrono::milliseconds(BatchWaitMs - waited);
            }
        }
        lock.lock();
        m_wake.wait_for(lock, wait, [this] { return m_stop || m_started; });
    }
}

namespace {

// The first trading day (a weekday) between the last day a history answer held (at least the day
// it was asked from) and the day of the security's quote in the list answer that the answer did
// not reach; empty when it reached them all, or when no quote of a day waits.
QString owedDay(const CDownloadList &list, int entry, int newest)
{
    if (list.m_answerLines.GetAtOr(entry, QString()).isEmpty() || list.m_strTo.isEmpty())
        return {};
    CDate day(TextHelpers::IntToText(std::max(newest, TextHelpers::TextToInt(list.m_strFrom))));
    const CDate quoteDay(list.m_strTo);
    if (!day.IsValid() || !quoteDay.IsValid())
        return {};
    for (day.AddDays(1); day.IsBefore(quoteDay); day.AddDays(1)) {
        if (!day.IsWeekend())
            return day.ToText();
    }
    return {};
}

// Whether the security's records all reached the disk is known once it is stored, or, where they
// wait with those of other securities, once the batch is written: it is counted then.
Stored countStored(CDownloadRun &run, const QString &symbol, int slot)
{
    DayRecordBatch &batch = run.m_dayRecords;
    if (!batch.securities.isEmpty() && batch.securities.last().symbol == symbol && !batch.securities.last().counted) {
        batch.securities.last().counted = true;
        batch.securities.last().slot = slot;
        return Stored::Waiting;
    }
    run.NoteStored(symbol);
    return Stored::Yes;
}

} // namespace

Stored StoreSymbolResult(CDownloadRun &run, CDownloadList &list, int entry, CQuoteSeries *series, const QString &source,
                         int slot)
{
    if (run.m_bCancel)
        return Stored::No;
    MarkAlikeInTextFiles(run, list);
    const bool ms = run.m_bMetaStockFormat == 1;
    auto logError = [&](int code, const QString &symbol, const QString &reason, const QString &folder) {
        run.m_errors.AddError(code, symbol, reason, folder, list.m_strListFile);
    };
    if (ms && !run.m_msStore.OpenEntryFolder(list.m_strMetaStockFolder, list.m_bMetaStockByLetter)) {
        logError(1099, list.m_strMetaStockFolder, DirectoryFailed, list.m_strMetaStockFolder);
        return Stored::No;
    }
    // Text records of the security that could not all be written.
    const auto textFailed = [&run, &logError](bool opened, const QString &symbol, const QString &folder) {
        bool failed = std::exchange(run.m_dayRecords.lastWriteFailed, false);
        if (opened && !run.m_textFile.Finish(true)) {
            failed = true;
            logError(1005, symbol, TextFailed + run.m_textFile.WriteFailure(), folder);
        }
        return failed;
    };
    // The security counts as stored when a part of its store reached the disk and no part failed.
    bool anyStored = false;
    bool anyFailed = false;
    QString storedSymbol;
    const auto counted = [&]() {
        return anyStored && !anyFailed ? countStored(run, storedSymbol, slot) : Stored::No;
    };

    if (list.m_bDownload) {
        std::unique_ptr<CStringArrayEx> lines;
        if (size_t(entry) < list.m_results.size())
            lines = std::move(list.m_results[size_t(entry)]);
        const QString downloadSymbol = list.m_symbols.GetAtOr(entry, QString());
        const QString name = (run.m_strSymbol.isEmpty() ? list.m_storeNames.GetAtOr(entry, QString()) : run.m_strSymbol).left(NameLimit);
        const QString symbol = (run.m_strSymbol.isEmpty() ? list.m_storeSymbols.GetAtOr(entry, QString()) : run.m_strSymbol).left(SymbolLimit);
        if (lines) {
            int32_t rc = 0;
            if (!lines->isEmpty() && lines->first() == QLatin1String("No Quotes")) {
                logError(1004, downloadSymbol,
                         QStringLiteral("No data available. (Invalid symbol or wrong start and end date specified)"),
                         run.ErrorFolder(list));
                anyFailed = true;
            } else if (ms && (rc = run.m_msStore.OpenFolderFor(symbol, name)) < 0) {
                logError(1099, symbol, MetaStockFailureText(rc), list.m_strMetaStockFolder);
                anyFailed = true;
            } else {
                TextOffGuard textOff(run);
                bool textOpened = false;
                bool textStored = true;
                const QuoteListFields textList = TextFileList(list, run.m_strSymbol);
                if (run.m_bAsciiFormat == 1 && !run.m_textFile.PathHasDate()) {
                    QString errorText;
                    if (run.m_textFile.OpenForList(textList, entry, errorText, run.m_bRedownloadAll)) {
                        textOpened = true;
                    } else {
                        textOff.SwitchOff();
                        textStored = false;
                        logError(1005, symbol, TextFailed + errorText, list.m_strTextFolder);
                    }
                }
                run.m_dayRecords.lastWriteFailed = false;
                run.m_view.Enable(DownloadControls::ListProgress, true);
                run.m_view.Enable(DownloadControls::ListProgressLabel, true);
                run.m_nStep = 3;
                run.m_view.PaintStep(3);
                int newest = 0;
                const bool metaStockStored =
                    StoreSeriesLines(*lines, run, name, symbol, downloadSymbol, textList, series, source, &newest);
                run.m_view.Enable(DownloadControls::ListProgress, false);
                run.m_view.Enable(DownloadControls::ListProgressLabel, false);
                run.m_nStep = 4;
                run.m_view.PaintStep(4);
                if (textFailed(textOpened, symbol, list.m_strTextFolder))
                    textStored = false;
                const int32_t finished = run.m_msStore.FinishSecurity();
                ReportStoreFailure(run, finished, symbol, list.m_strListFile);
                if ((finished >= 0 || finished == MsError::LargeGap) && textStored && metaStockStored) {
                    anyStored = true;
                    storedSymbol = symbol;
                } else {
                    anyFailed = true;
                }
                // A history that ends before the day of the security's quote leaves the trading
                // days between them owed: the quote waits with them for the next update.
                if (const QString owed = owedDay(list, entry, newest); !owed.isEmpty()) {
                    logError(1000, downloadSymbol,
                             QStringLiteral("The server's quotes stop before %1: that day and the days after it are "
                                            "asked for again by the next update.")
                                 .arg(EngineTexts::FormatDateLocale(TextHelpers::TextToInt(owed))),
                             run.ErrorFolder(list));
                    anyFailed = true;
                }
            }
        }
        // Without its missing days the day's quote would carry what the security is stored
        // through past them, and no update would fetch them again.
        if (!lines || anyFailed)
            list.m_historyMissing.insert(entry);
    }

    // The security's line of the list-phase answer.
    const int answerCount = list.m_answerLines.GetSize();
    run.m_view.SetProgressRange(DownloadControls::SecurityProgress, 0, answerCount);
    run.m_view.Enable(DownloadControls::SecurityProgress, answerCount != 0);
    run.m_view.StepProgress(DownloadControls::SecurityProgress);
    QString name, symbol;
    if (run.m_strSymbol.isEmpty()) {
        name = list.m_storeNames.GetAtOr(entry, QString());
        symbol = list.m_storeSymbols.GetAtOr(entry, QString());
    } else {
        name = symbol = run.m_strSymbol.split(u'+').value(entry);
    }
    name = name.left(NameLimit);
    symbol = symbol.left(SymbolLimit);
    const QString answer = list.m_answerLines.GetAtOr(entry, QString());
    if (answer.isEmpty() || list.m_historyMissing.contains(entry))
        return counted();
    if (ms) {
        const int32_t rc = run.m_msStore.OpenFolderFor(symbol, name);
        if (rc < 0) {
            logError(1099, symbol, MetaStockFailureText(rc), list.m_strMetaStockFolder);
            anyFailed = true;
            return counted();
        }
    }
    TextOffGuard textOff(run);
    bool textOpened = false;
    bool textStored = true;
    run.m_dayRecords.lastWriteFailed = false;
    const QuoteListFields textList = TextFileList(list, run.m_strSymbol);
    // Into files of one day each the record goes to the file of its date (a weekend's quote is
    // Friday's), after the security's records that wait.
    const bool dayFiles = run.m_bAsciiFormat == 1 && run.m_textFile.PathHasDate();
    SnapshotLists::AnswerTextRecord dayRecord;
    if (run.m_bAsciiFormat == 1 && !dayFiles) {
        QString errorText;
        if (run.m_textFile.OpenForList(textList, entry, errorText, false)) {
            textOpened = true;
        } else {
            textOff.SwitchOff();
            textStored = false;
            logError(1005, symbol, TextFailed + errorText, list.m_strTextFolder);
        }
    }
    const bool answerStored = SnapshotLists::StoreAnswerLine(answer, list.m_strMetaStockFolder, run, list.m_bIntraday,
                                                             name, symbol, list, dayFiles ? &dayRecord : nullptr);
    if (dayRecord.made)
        StoreAnswerDayRecord(run, textList, name, symbol, dayRecord.textSymbol, dayRecord.record);
    if (textFailed(textOpened, symbol, list.m_strTextFolder))
        textStored = false;
    const int32_t finished = run.m_msStore.FinishSecurity();
    ReportStoreFailure(run, finished, symbol, list.m_strListFile);
    if (!textStored || (finished < 0 && finished != MsError::LargeGap)) {
        anyFailed = true;
    } else if (answerStored) {
        anyStored = true;
        storedSymbol = symbol;
    }
    run.m_view.StepProgress(DownloadControls::ListProgress);
    // The error log and the summary are written once, when the run stores its list answers.
    if (run.m_bDLReportFile && !list.m_strTo.isEmpty()) {
        run.m_report.AddMissingDays(name + QStringLiteral(" (") + symbol + u')',
                                    EngineTexts::FormatDateLocale(TextHelpers::TextToInt(list.m_strFrom)),
                                    EngineTexts::FormatDateLocale(TextHelpers::TextToInt(list.m_strTo)));
    }
    return counted();
}

bool StoreSeriesLines(const CStringArrayEx &lines, CDownloadRun &run, const QString &name, const QString &symbol,
                      const QString &downloadSymbol, const QuoteListFields &list, CQuoteSeries *series,
                      const QString &sourceOfWorker, int *newestDate)
{
    const QString source = sourceOfWorker.isEmpty() ? run.Source() : sourceOfWorker;
    int newest = 0;
    if (source == QuoteSources::Yahoo && run.m_bAdjust) {
        bool stored = true;
        if (series) {
            stored = StoreQuoteSeries(*series, run, name, symbol, downloadSymbol, list);
            for (const QuoteRecord &record : series->m_records)
                newest = std::max(newest, TextHelpers::TextToInt(record.strDate));
        }
        if (newestDate)
            *newestDate = newest;
        return stored;
    }
    run.m_view.SetProgressRange(DownloadControls::SecurityProgress, 0, lines.GetSize());
    const bool haveArrays = run.m_msStore.IsValid();
    MetaStockColumns columns;
    if (haveArrays)
        columns.resize(lines.size());
    qsizetype k = 0;
    const bool intradaySource = source == QuoteSources::Intraday;
    const bool bondYield = downloadSymbol == QLatin1String("^TNX") || downloadSymbol == QLatin1String("^IRX")
                           || downloadSymbol == QLatin1String("^TYX") || downloadSymbol == QLatin1String("^FVX");
    const double euroFactor = LegacyCurrencyFactor(downloadSymbol);
    const bool dateFiles = hasDateTemplate(run);
    const bool sharedFile = sharedTextFile(run);
    const QString &listFile = list.m_strListFile;
    const QString textSymbol = symbol + u'|' + downloadSymbol;
    // Records for files of one day each, or for a file shared with other securities, are stored
    // together once the lines are read; the bar steps with those of one day each.
    QList<DayRecord> dayRecords;

    for (const QString &line : lines) {
        if (!dateFiles)
            run.m_view.StepProgress(DownloadControls::SecurityProgress);
        const bool bar = line.contains(u'|');
        const LineFields fields(line, bar ? u'|' : u',');
        const int count = line.isEmpty() ? 0 : std::max(1, fields.Count());
        // Lines of one field, and the layouts no server sends (3, 4 or more than 8 fields), are skipped.
        if (count != 2 && count != 5 && count != 6 && count != 7 && count != 8)
            continue;
        auto price = [&fields](int n) { return EngineTexts::TextToFloat(fields[n]); };
        int date = 0, time = 0;
        double open = 0, high = 0, low = 0, close = 0, volume = 0;
        if (count == 2) {
            date = DateTimeTexts::ParseDdMmmYyDate(fields[0].toString());
            close = price(1);
        } else if (count == 5) {
            date = DateTimeTexts::ParseDdMmmYyDate(fields[0].toString());
            open = price(1), high = price(2), low = price(3), close = price(4);
        } else if (count == 6) {
            date = bar ? TextHelpers::TextToInt(fields[0]) : DateTimeTexts::ParseDdMmmYyDate(fields[0].toString());
            open = price(1), high = price(2), low = price(3), close = price(4), volume = price(5);
        } else if (intradaySource) {
            date = TextHelpers::TextToInt(fields[0]);
            time = TextHelpers::TextToInt(fields[1].toString() + QStringLiteral("00"));
            open = price(2), high = price(3), low = price(4), close = price(5);
            volume = TextHelpers::TextToDouble(fields[6]);
        } else {
            date = dashedDate(fields[0]);
            open = price(1), high = price(2), low = price(3), close = price(4);
            volume = TextHelpers::TextToDouble(fields[5]);
            const double adjusted = price(6);
            if (run.m_bAdjust && adjusted > 0 && close != 0) {
                const double ratio = adjusted / close;
                open *= ratio, high *= ratio, low *= ratio;
                close = adjusted;
            }
        }
        if (run.m_nSessionStart != -1 && (time < run.m_nSessionStart || time > run.m_nSessionEnd))
            continue;
        newest = std::max(newest, date);
        if (run.m_bDivideVolume)
            volume /= run.m_nVolumeDivisor;
        if (bondYield)
            open *= 10, high *= 10, low *= 10, close *= 10;
        // Only prices converted from a former currency are rounded; others keep their decimals.
        if (date < 19981231 && euroFactor != 1.0) {
            const double f = 1.0 / euroFactor;
            open = EngineTexts::RoundUp(open * f, 2);
            high = EngineTexts::RoundUp(high * f, 2);
            low = EngineTexts::RoundUp(low * f, 2);
            close = EngineTexts::RoundUp(close * f, 2);
        }
        // A price beyond the stored single's range would be stored as an infinity: a bad line.
        if (!std::isfinite(float(open)) || !std::isfinite(float(high)) || !std::isfinite(float(low))
            || !std::isfinite(float(close)) || !std::isfinite(float(volume)))
            continue;
        if (open == 0)
            open = close;
        if (high == 0)
            high = close;
        if (low == 0)
            low = close;
        if (run.m_msStore.IsNewRecord(date, time)) {
            // A bar whose prices contradict each other keeps its open and close; high and low
            // are made to span all four.
            const double top = std::max({open, high, low, close});
            const double bottom = std::min({open, high, low, close});
            high = top;
            low = bottom;
            if (haveArrays) {
                columns.dates[k] = date;
                columns.times[k] = time;
                columns.open[k] = float(open);
                columns.high[k] = float(high);
                columns.low[k] = float(low);
                columns.close[k] = float(close);
                columns.volume[k] = float(volume);
                columns.openInterest[k] = 0;
                ++k;
            }
        }
        if (run.m_bAsciiFormat) {
            if (dateFiles || sharedFile) {
                dayRecords.append({date, time, open, high, low, close, volume, 0, 0, 0});
            } else {
                run.m_textFile.WriteRecord(date, QString(), time, QString(), open, high, low, close, volume, name,
                                           textSymbol, 0, 0, 0);
            }
        }
    }
    if (dateFiles)
        storeDayRecords(run, list, name, symbol, textSymbol, dayRecords);
    else if (sharedFile)
        writeSharedRecords(run, name, textSymbol, dayRecords);
    int32_t arrays = 0;
    if (haveArrays) {
        columns.resize(k);
        arrays = run.m_msStore.StoreArrays(columns);
        ReportStoreFailure(run, arrays, symbol, listFile);
    }
    if (newestDate)
        *newestDate = newest;
    return arrays >= 0 || arrays == MsError::LargeGap;
}

bool StoreQuoteSeries(const CQuoteSeries &series, CDownloadRun &run, const QString &name, const QString &symbol,
                      const QString &alternateSymbol, const QuoteListFields &list)
{
    if (series.m_records.isEmpty())
        return true;
    const int firstDate = TextHelpers::TextToInt(series.m_records.first().strDate);
    const int lastDate = TextHelpers::TextToInt(series.m_records.last().strDate);
    // A series ending on the stored last date replaces the stored range. When the first date
    // is not stored the range cannot be cut out; the last date then stays, so stored dates are
    // replaced in place and only the missing ones are added.
    if (run.m_msStore.IsValid() && lastDate == run.m_msStore.LastDate()
        && run.m_msStore.Writer().DeleteRecords(firstDate, lastDate) == 0)
        run.m_msStore.SetLastDate(firstDate - 1);
    run.m_view.SetProgressRange(DownloadControls::SecurityProgress, 0, int(series.m_records.size()));
    run.m_view.SetProgressPos(DownloadControls::SecurityProgress, 0);
    const bool dateFiles = hasDateTemplate(run);
    const QString &listPath = list.m_strListFile;
    const QString textSymbol = symbol + u'|' + alternateSymbol;
    run.m_msStore.BeginAppends();
    int32_t failure = 0;   // the first store that failed; the log keeps one error a symbol
    const bool sharedFile = sharedTextFile(run);
    const bool dayRecordsToo = dateFiles && run.m_bAsciiFormat;
    QList<DayRecord> dayRecords;
    for (const QuoteRecord &record : series.m_records) {
        if (!dayRecordsToo)
            run.m_view.StepProgress(DownloadControls::SecurityProgress);
        const int date = TextHelpers::TextToInt(record.strDate);
        if (run.m_msStore.IsValid()) {
            const int32_t stored = run.m_msStore.StoreRecord(date, 0, record.fOpen, record.fHigh, record.fLow,
                                                             record.fClose, float(record.nVolume), 0);
            if (failure == 0 && stored < 0 && stored != MsError::LargeGap)
                failure = stored;
        }
        if (!run.m_bAsciiFormat)
            continue;
        if (dateFiles || sharedFile) {
            dayRecords.append({date, 0, record.fOpen, record.fHigh, record.fLow, record.fClose, double(record.nVolume),
                               record.fUnadjClose, record.fSplit, record.fDividend});
            continue;
        }
        run.m_textFile.WriteRecord(date, QString(), 0, QString(), record.fOpen, record.fHigh, record.fLow, record.fClose,
                                   double(record.nVolume), name, textSymbol, record.fUnadjClose, record.fSplit,
                                   record.fDividend);
    }
    if (sharedFile)
        writeSharedRecords(run, name, textSymbol, dayRecords);
    else
        storeDayRecords(run, list, name, symbol, textSymbol, dayRecords);
    const int32_t ended = run.m_msStore.EndAppends();
    const int32_t result = failure != 0 ? failure : ended;
    ReportStoreFailure(run, result, symbol, listPath);
    return result >= 0 || result == MsError::LargeGap;
}

void StoreNseDay(CDownloadRun &run, CDownloadList &list, int entry)
{
    if (run.m_bMetaStockFormat != 1 || run.m_bCancel)
        return;
    ++run.m_nNseDays;
    if (size_t(entry) >= list.m_results.size() || !list.m_results[size_t(entry)])
        return;
    const CStringArrayEx &lines = *list.m_results[size_t(entry)];
    if (!run.m_msStore.OpenEntryFolder(list.m_strMetaStockFolder, list.m_bMetaStockByLetter)) {
        run.m_errors.AddError(1099, list.m_strMetaStockFolder, DirectoryFailed, list.m_strMetaStockFolder,
                              list.m_strListFile);
        return;
    }
    run.m_view.Show(DownloadControls::ListProgress, true);
    run.m_view.SetProgressRange(DownloadControls::ListProgress, 0, lines.GetSize());
    run.m_view.SetProgressPos(DownloadControls::ListProgress, 0);
    const bool lastDay = run.m_nNseDays == int(list.m_results.size());
    QString symbol;
    for (const QString &line : lines) {
        run.m_view.StepProgress(DownloadControls::ListProgress);
        CStringArrayEx fields;
        TextHelpers::SplitText(line, fields, QStringLiteral(","));
        // A blank final line or a trailer is no security's line.
        if (fields.GetSize() < 11)
            continue;
        auto number = [&fields](int n) { return float(TextHelpers::TextToDouble(fields.at(n))); };
        symbol = fields.at(0);
        if (const int32_t opened = run.m_msStore.OpenFolderFor(symbol, symbol); opened < 0) {
            ReportStoreFailure(run, opened, symbol, list.m_strListFile);
            continue;
        }
        const int date = TextHelpers::TextToInt(DateTimeTexts::ConvertDateByTokens(QStringLiteral("DD-MMM-YYYY"),
                                                                                  fields.at(10)));
        ReportStoreFailure(run, run.m_msStore.StoreRecord(date, 0, number(2), number(3), number(4), number(5), number(9), 0),
                           symbol, list.m_strListFile);
        if (lastDay)
            ReportStoreFailure(run, run.m_msStore.SortRecords(), symbol, list.m_strListFile);
    }
    ReportStoreFailure(run, run.m_msStore.FinishSecurity(), symbol, list.m_strListFile);
}

} // namespace QuoteStoring
