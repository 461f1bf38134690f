/*
 * Reads price files line by line through a chosen format and stores the lines as bars in a Jet
 * database, with the format list, the export and the fixed line layouts beside it. LoadFormats
 * must run first, since an import, an export and each id lookup go through the list it builds. In
 * an import, StoreImportLine parses a line and puts it into two queues that stay in step,
 * m_queuedLines here and the store's own. ProcessFiles hands both to the store's writing thread at
 * intervals, and settle later pairs each outcome with its lines to count bars and report failures.
 * Cancelling keeps what was stored so far, while an abort gives up what was stored since the last
 * commit.
 */
#include "charting/dataio/ctlDataImport.h"

#include "charting/core/Errors.h"
#include "charting/dataio/DataImportEvents.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ImportLineStore.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/ImportExportTexts.h"
#include "charting/formats/LinePrinter.h"
#include "charting/formats/ParsedLine.h"
#include "charting/formats/UserLocale.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/AnsiText.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace {

namespace T = ImportExportTexts;

// The Jet engine's error number for a duplicate value in a unique index. reportStoreFailure gives
// it a message of its own that names the code instead of the whole line.
constexpr int DuplicateKey = 3022;
// Both intervals count lines read, headers and blank lines included, and not bars stored. As 200
// is a multiple of 50, events have just been let run whenever a batch is handed over.
constexpr int CommitEvery = 200;
constexpr int ProgressEvery = 50;
// Longer names and codes are cut, not refused, so two codes alike in their first 50 characters
// become the same code.
constexpr int MaxNameLength = 70;
constexpr int MaxCodeLength = 50;

const QString OlderApplication = QStringLiteral("CorvaneAppV35");
const QString ImportSection = QStringLiteral("Import");
const QString IgnoreFutureDataErrorsKey = QStringLiteral("IgnoreFutureDataErrors");
const QString DataFormatsFolder = QStringLiteral("DataFormats/");
const QString ImportFolder = QStringLiteral("DataFormats/Import/");
const QString ExportFolder = QStringLiteral("DataFormats/Export/");
const QString DefinitionPattern = QStringLiteral("*.DEF");
const QString DefinitionExtension = QStringLiteral(".DEF");

QString withSeparator(const QString &folder)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

// A settings text read as a yes/no value: "True" and any non-zero number are yes.
bool textToBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    // A text that is no number leaves ok false and counts as no: "yes" gives false, "-1" gives
    // true and "0" gives false.
    bool ok = false;
    const double number = t.toDouble(&ok);
    return ok && number != 0;
}

bool firstIsDigit(const QString &code)
{
    return !code.isEmpty() && code.front() >= u'0' && code.front() <= u'9';
}

} // namespace

ctlDataImport::ctlDataImport() = default;
ctlDataImport::~ctlDataImport() = default;

void ctlDataImport::setOpenFailureHandler(clsImportFile::OpenFailureHandler handler)
{
    m_onOpenFailure = std::move(handler);
}

void ctlDataImport::LoadFormats(const QString &cvnPath)
{
    m_programPath = withSeparator(cvnPath);
    // Formats handed out earlier live on through their shared pointers, but their old ids no
    // longer point to them.
    m_formats.clear();
    m_formatsLoaded = true;
    auto builtIn = std::make_shared<clsFileFormat>();
    builtIn->CreateCVNFormat();
    m_formats.append(builtIn);
    // The folder order decides the ids. Within a folder the names come unsorted, so an id may
    // differ from one load to the next; keep a format's file name and ask GetFormatID for its id.
    for (const QString &folder : {ImportFolder, ExportFolder, DataFormatsFolder})
        AddFormatInPath(m_programPath + folder);
}

void ctlDataImport::AddFormatInPath(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Names starting with a dot count as ordinary files: a format named by its extension alone
    // is saved as ".DEF".
    const QStringList names = dir.entryList({DefinitionPattern}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        // The built-in format takes a slot too, so at most 999 definition files are loaded.
        if (m_formats.size() >= MaxFormats) {
            // The list keeps the formats loaded so far; the rest are reported once.
            ErrorScope err(QStringLiteral("ctlDataImport.AddFormatInPath"));
            err.report(10, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
            return;
        }
        auto format = std::make_shared<clsFileFormat>();
        format->ReadFile(folder + name);
        m_formats.append(format);
    }
}

// Ids count from 1 and the list from 0, so callers index with id - 1 after this test; id 0, which
// the lookups return for "none", fails it. A bad id is reported here, and the caller has only to
// return its empty result.
bool ctlDataImport::validId(int32_t id, const QString &location)
{
    if (m_formatsLoaded && id >= 1 && id <= m_formats.size())
        return true;
    ErrorScope err(location);
    err.report(10, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
    return false;
}

QList<ctlDataImport::FormatPtr> ctlDataImport::GetFileFormats()
{
    if (!m_formatsLoaded) {
        ErrorScope err(QStringLiteral("ctlDataImport.GetFileFormats"));
        err.report(10, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
        return {};
    }
    // The list is a copy but its entries are shared, so a change made to a format through it is
    // also seen by the next import or export.
    return m_formats;
}

ctlDataImport::FormatPtr ctlDataImport::CreateNewFormat()
{
    return std::make_shared<clsFileFormat>();
}

// Returns the new format's id, which is its place at the end of the list, or 0 when there is
// nothing to save to or saving failed. A format that could not be saved is not listed.
int32_t ctlDataImport::SaveNewFormat(const FormatPtr &format)
{
    ErrorScope err(QStringLiteral("ctlDataImport.SaveNewFormat"));
    if (!format || !m_formatsLoaded) {
        err.report(10, RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        return 0;
    }
    // The name becomes a file name, so separators, commas and colons go: "Daily: A/B" gives "Daily
    // AB.DEF". If that file exists, the loop below tries "Daily AB2.DEF", then "Daily AB3.DEF", so
    // an existing definition is not overwritten.
    QString cleaned = format->Name().trimmed();
    for (const QChar c : {u'/', u'\\', u',', u':'})
        cleaned.remove(c);
    const QString folder = m_programPath + DataFormatsFolder;
    QString file = folder + cleaned + DefinitionExtension;
    for (int counter = 2; QFileInfo(file).isFile(); ++counter)
        file = folder + cleaned + QString::number(counter) + DefinitionExtension;
    // A fresh program folder has no DataFormats folder yet; the new file needs one.
    QDir().mkpath(folder);
    format->setPath(file);
    if (!err.step(40, [&]() -> RtStatus {
            if (format->Save())
                return std::nullopt;
            return format->lastError();
        }))
        return 0;
    m_formats.append(format);
    return int32_t(m_formats.size());
}

void ctlDataImport::DeleteFormat(const QString &path)
{
    ErrorScope err(QStringLiteral("ctlDataImport.DeleteFormat"));
    if (!err.step(10, [&]() -> RtStatus {
            const QFileInfo info(path);
            if (!info.exists() || info.isDir())
                return RtError::fromNumber(RtErrorNumber::FileNotFound);
            QFile file(path);
            if (!file.remove())
                return RtError::fromNumber(RtErrorNumber::PermissionDenied);
            return std::nullopt;
        }))
        return;
    // Deleting a file moves later formats to lower slots, so the whole list is read again and ids
    // held by callers are void. When the file could not be removed, the list stays as it was.
    LoadFormats(m_programPath);
}

QString ctlDataImport::GetFilenameExtention(int16_t dataFormat)
{
    if (!validId(dataFormat, QStringLiteral("ctlDataImport.GetFilenameExtention")))
        return {};
    return m_formats[dataFormat - 1]->FilenameExtension();
}

QString ctlDataImport::GetFormatFileName(int32_t formatId)
{
    if (!validId(formatId, QStringLiteral("ctlDataImport.GetFormatFileName")))
        return {};
    return m_formats[formatId - 1]->FileName();
}

// The lookup ignores case. Where two formats share a file name the lower id wins, and 0 means none
// was found.
int32_t ctlDataImport::GetFormatID(const QString &fileName)
{
    if (!m_formatsLoaded) {
        ErrorScope err(QStringLiteral("ctlDataImport.GetFormatID"));
        err.report(10, RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
        return 0;
    }
    const QString wanted = fileName.toUpper();
    for (qsizetype i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i]->FileName().toUpper() == wanted)
            return int32_t(i + 1);
    }
    return 0;
}

// Sets a flag and returns at once; the import loop sees it before its next line. It reaches a
// running import through the events that letEventsRun lets in, or through a call made from one of
// the host's event handlers.
void ctlDataImport::Cancel()
{
    m_cancel = true;
    if (m_runningExport)
        m_runningExport->Cancel();
}

namespace {

// Hands the export's events on to the import control's host.
class ForwardedExportEvents : public DataExportEvents
{
public:
    explicit ForwardedExportEvents(DataImportEvents *events) : m_events(events) {}
    void StatusChanged(float status) override
    {
        if (m_events)
            m_events->StatusChanged(status);
    }
    void StatusMessage(const QString &message) override
    {
        if (m_events)
            m_events->StatusMessage(message);
    }
    void ErrorMessage(const QString &message) override
    {
        if (m_events)
            m_events->ErrorMessage(message);
    }
    OverwriteAnswer askOverwrite(const QString &title, const QString &text) override
    {
        // With no host to ask, the answer is Yes, so an export without events does not stop at a
        // question.
        return m_events ? m_events->askOverwrite(title, text) : OverwriteAnswer::Yes;
    }
    void showNoData(const QString &title, const QString &text) override
    {
        if (m_events)
            m_events->showNoData(title, text);
    }
    void showWriteFailure(const QString &title, const QString &text) override
    {
        if (m_events)
            m_events->showWriteFailure(title, text);
    }

private:
    DataImportEvents *m_events;
};

} // namespace

bool ctlDataImport::Export(const QString &dbName, int32_t chartId, const QString &dteFrom,
                           const QString &dteTo, int16_t dataFormat, int16_t exportFileMethod,
                           bool overwriteFiles, const QString &path, QString &fileName)
{
    ctlDataExport exporter;
    ForwardedExportEvents forwarded(m_events);
    exporter.setEvents(&forwarded);
    // A bad id is passed on as a null format and not reported here, unlike in the lookups that use
    // validId.
    clsFileFormat *format = m_formatsLoaded && dataFormat >= 1 && dataFormat <= m_formats.size()
        ? m_formats[dataFormat - 1].get()
        : nullptr;
    // Points at the local exporter, so that Cancel can reach it while events run during the
    // export. It must be null again before this method returns, or a later Cancel would call a
    // destroyed object.
    m_runningExport = &exporter;
    const bool done = exporter.ExportWith(format, QStringLiteral("ctlDataImport.Export"), dbName,
                                          chartId, dteFrom, dteTo, exportFileMethod,
                                          overwriteFiles, path, fileName);
    m_runningExport = nullptr;
    // An abort chosen during the export shows in isCancelled, as it does after an import.
    if (exporter.abortedByHandler())
        m_cancel = true;
    return done;
}

QStringList ctlDataImport::GetExportFileMethods() const
{
    return {T::text(T::MethodOneFile), T::text(T::MethodFilePerDay), T::text(T::MethodFilePerChart)};
}

bool ctlDataImport::readIgnoreFutureDates()
{
    const SettingsStore older(QString(), OlderApplication);
    // Without the setting the answer is no, so lines dated after today are refused.
    return textToBool(older.value(ImportSection, IgnoreFutureDataErrorsKey, QStringLiteral("False")));
}

// Uses format 1, the built-in one, and drops the bar count. As no dates are recorded, GetMinDate
// and GetMaxDate keep the range of an earlier recording run.
bool ctlDataImport::Import(const QString &dbName, const QList<clsImportFile *> &files)
{
    int32_t records = 0;
    return ImportNew(dbName, files, 1, false, records);
}

// Returns false when the run was cancelled or aborted. recordsEffected is counted up from the
// value it comes in with, so the caller sets it to 0 for a count of this run alone.
bool ctlDataImport::ImportNew(const QString &dbName, const QList<clsImportFile *> &files,
                              int16_t importFormat, bool recordFileDate, int32_t &recordsEffected)
{
    m_cancel = false;
    m_recordDates = recordFileDate;
    if (recordFileDate)
        ClearFileDates();
    m_ignoreFutureDates = readIgnoreFutureDates();
    m_files = files;
    // The loops over m_files use each entry without a test, so null entries have to go before the
    // first count.
    m_files.removeAll(nullptr);
    // Workbooks are read by the file objects themselves; no spreadsheet program is started.
    CountLines();
    if (m_events)
        m_events->StatusMessage(T::text(T::ImportingData));
    ProcessFiles(dbName, 0, 1, false, importFormat, recordsEffected, 0, QString());
    m_files.clear();
    return !m_cancel;
}

void ctlDataImport::CountLines()
{
    const BusyScope work(nullptr, [this] { m_cancel = true; });
    // The total is built from zero on each call and serves the progress figure alone, so the
    // partial sum left by a cancel does no harm.
    m_totalLines = 0;
    for (clsImportFile *file : std::as_const(m_files)) {
        m_totalLines += file->Lines();
        letEventsRun();
        if (m_cancel)
            break;
    }
}

void ctlDataImport::letEventsRun()
{
    BusyScope::pumpMessages();
}

void ctlDataImport::BeginAustralianImport(const QString &dbName, const QString &dir,
                                          const QString &fileExt, float processStart,
                                          float processWeighting, bool autoBackup,
                                          int16_t exportFormat, const QString &exportDir)
{
    m_cancel = false;
    if (m_events)
        m_events->StatusMessage(T::text(T::PreparingImport));
    SetupFiles(dir, fileExt);
    CountLines();
    if (m_events)
        m_events->StatusMessage(T::text(T::ImportingData));
    int32_t records = 0;
    ProcessFiles(dbName, processStart, processWeighting, autoBackup, 1, records, exportFormat,
                 exportDir);
    // Each path on which ProcessFiles gives up sets m_cancel, so the source files survive an abort
    // as well as a cancel. CloseFile comes before the removal because a file still held open may
    // refuse to be deleted.
    if (!m_cancel) {
        for (clsImportFile *file : std::as_const(m_files)) {
            file->CloseFile();
            QFile::remove(file->FullPath());
        }
    }
    // m_files holds plain pointers to the objects that m_folderFiles owns, so it is emptied first.
    m_files.clear();
    m_folderFiles.clear();
}

void ctlDataImport::SetupFiles(const QString &dir, const QString &fileExt)
{
    m_files.clear();
    m_folderFiles.clear();
    QStringList names = QDir(dir).entryList({QStringLiteral("*.") + fileExt}, QDir::Files | QDir::Hidden);
    // Character codes: capitals before every lower-case letter.
    std::sort(names.begin(), names.end());
    // The folder is given with or without its separator; the paths need one.
    const QString folder = withSeparator(dir);
    for (const QString &name : names) {
        auto file = std::make_unique<clsImportFile>();
        file->SetFile(folder + name);
        // The plain pointer stays good after the move below: the vector may move its unique_ptrs
        // about, but the file objects stay where they are.
        m_files.append(file.get());
        m_folderFiles.push_back(std::move(file));
    }
}

bool ctlDataImport::openBackup(QFile &copy, clsImportFile &file, int16_t backupFormat,
                               const QString &backupFolder)
{
    // The folder is joined as it stands, so it must end with its separator: "C:/Out/" with file
    // "PRICES" and extension "TXT" gives "C:/Out/PRICES.TXT".
    const QString path = backupFolder + file.ExtensionlessFileName() + u'.'
        + GetFilenameExtention(backupFormat);
    copy.setFileName(path);
    // Retry goes round the loop again. Ignore returns true with the copy unopened, because the
    // result says whether the run goes on and not whether a copy exists.
    while (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const auto answer = m_events ? m_events->askBackupFailure(T::text(T::BackupErrorTitle),
                                                                 T::message(T::BackupFailed, {path}))
                                     : DataImportEvents::BackupAnswer::Ignore;
        if (answer == DataImportEvents::BackupAnswer::Abort)
            return false;
        if (answer == DataImportEvents::BackupAnswer::Ignore) {
            if (m_events)
                m_events->ErrorMessage(T::text(T::UnableToBackup));
            return true;
        }
    }
    if (backupFormat >= 1 && backupFormat <= m_formats.size()
        && m_formats[backupFormat - 1]->HeaderLines() >= 1)
        m_formats[backupFormat - 1]->PrintHeader(copy);
    return true;
}

void ctlDataImport::ProcessFiles(const QString &dbName, float processStart,
                                 float processWeighting, bool autoBackup, int16_t formatId,
                                 int32_t &records, int16_t backupFormat,
                                 const QString &backupFolder)
{
    ErrorScope err(QStringLiteral("ctlDataImport.ProcessFiles"));
    const auto abort = [this] { m_cancel = true; };
    const BusyScope work(nullptr, abort);

    if (!validId(formatId, err.location()))
        return abort();
    clsFileFormat &format = *m_formats[formatId - 1];

    JetDatabase db;
    if (!err.step(10, [&] { return db.open(dbName); }))
        return abort();
    // The store works on db, so it is declared after it and destroyed before it on every way out.
    ImportLineStore store(db);
    if (!err.step(20, [&] { return store.prepare(); }))
        return abort();
    // From here on a transaction is open while lines are stored. A commit between batches that
    // fails is followed by a new one, begun in commitAgain, before the run goes on.
    if (!err.step(30, [&] { return db.beginTrans(); }))
        return abort();

    // An earlier run that was aborted may have left lines behind. The new store starts with empty
    // queues, and these have to match it, or outcomes would be paired with the wrong lines.
    m_queuedLines.clear();
    m_handedLines.clear();
    m_commitAborted = false;
    m_runErrors = &err;
    // m_runErrors points at the local err, so it has to be cleared on each of the many returns
    // below.
    const auto runEnds = qScopeGuard([this] { m_runErrors = nullptr; });
    int32_t running = 0;
    for (clsImportFile *file : std::as_const(m_files)) {
        int32_t inFile = 0;
        // Asking the clock costs a look at the time zone: once per file is enough.
        m_today = Clock::now().date();
        const QString answer = file->OpenFile(m_onOpenFailure);
        // Counted again after each opening, so the progress total follows what the files report
        // now.
        CountLines();
        // This leaves the loop instead of returning, so the lines of the files before it still
        // reach the final commit. "Error" skips just this file.
        if (answer == u"Abort") {
            m_cancel = true;
            break;
        }
        const bool openFailed = answer == u"Error";
        if (m_events) {
            m_events->StatusMessage(T::text(T::ProcessingFile) + file->FileName()
                                    + QStringLiteral("..."));
            m_events->FileChanged(file->FullPath());
        }
        QString sourceError;
        if (openFailed) {
            if (m_events)
                m_events->ErrorMessage(T::message(T::FileError, {T::text(T::FileNotOpened)}));
        } else if (!format.NewSourceFile(*file, sourceError) || !sourceError.isEmpty()) {
            if (m_events)
                m_events->ErrorMessage(T::message(T::FileError, {sourceError}));
        } else {
            QFile copy;
            if (autoBackup && !openBackup(copy, *file, backupFormat, backupFolder)) {
                // Abort: as the error handler's Abort, nothing since the last commit is kept.
                // The lines handed to the writing thread are counted first, as it stores them.
                settle(store, records);
                records -= store.dropUncommitted();
                file->CloseFile();
                return abort();
            }
            while (!file->FileEOF() && !m_cancel) {
                ++running;
                ++inFile;
                file->NextLine();
                if (inFile == 1) {
                    if (file->GetCurLine().toUpper() == u"NO DATA")
                        break;
                    while (inFile <= format.HeaderLines() && !file->FileEOF()) {
                        ++running;
                        ++inFile;
                        file->NextLine();
                    }
                }
                if (!QStringView(file->GetCurLine()).trimmed().isEmpty()) {
                    StoreImportLine(store, *file, format, formatId, records);
                    if (m_commitAborted) {
                        records -= store.dropUncommitted();
                        file->CloseFile();
                        return abort();
                    }
                }
                if (running % ProgressEvery == 0) {
                    if (m_events && m_totalLines != 0)
                        m_events->StatusChanged(
                            float(processStart + double(running) / m_totalLines * processWeighting));
                    letEventsRun();
                }
                if (running % CommitEvery == 0) {
                    // The lines so far are stored and committed by the store's own thread
                    // while the next lines are read; its outcome is taken before anything
                    // else touches the database or says a word. Only the final commit waits
                    // for the disk; source files are deleted after that one alone.
                    if (!settle(store, records, false)) {
                        // Abort: what was stored since the last commit goes with the transaction.
                        records -= store.dropUncommitted();
                        file->CloseFile();
                        return abort();
                    }
                    // One entry goes in for each handing to the thread, even an empty one, because
                    // settle takes the front entry for each outcome it receives.
                    m_handedLines.push_back(std::move(m_queuedLines));
                    m_queuedLines = std::move(m_spareLines);
                    // A moved-from queue has no contents to rely on, so both are put into a known
                    // state: the new queue empty, the spare without room until settle gives it
                    // some.
                    m_queuedLines.clear();
                    m_spareLines = {};
                    store.writeInBackground(true);
                }
            }
        }
        // The queue is emptied at each file's end, so that this file's failures are reported
        // before FileChanged names the next one. It also stores the lines accepted before a
        // cancel.
        if (!writeQueued(store, records)) {
            records -= store.dropUncommitted();
            file->CloseFile();
            return abort();
        }
        file->CloseFile();
        if (m_cancel)
            break;
    }

    if (m_events) {
        m_events->FileChanged(QString());
        if (m_totalLines != 0)
            m_events->StatusChanged(processStart + processWeighting);
    }
    letEventsRun();
    // The last commit is made on a cancelled run too, which is how its stored lines are kept.
    if (RtStatus failed = store.commit(true); failed && !commitAgain(store, failed, records, 90, true))
        return abort();
    if (m_events)
        m_events->LinesCommitted();
}

void ctlDataImport::raiseLineMessage(bool warning, const QString &text)
{
    if (!m_events)
        return;
    if (warning)
        m_events->WarningMessage(text);
    else
        m_events->ErrorMessage(text);
    m_events->LogFileError(text);
}

void ctlDataImport::QueuedLines::add(QStringView text, const QString &code, QDate date)
{
    const qsizetype start = texts.size();
    texts.append(text);
    // If the entry cannot be added, the text just appended is taken off again. Left there, it
    // would become the start of the next line's text.
    try {
        lines.push_back(Line{texts.size(), code, date});
    } catch (...) {
        texts.resize(start);
        throw;
    }
}

// Undoes the last add, so the queue must not be empty.
void ctlDataImport::QueuedLines::removeLast()
{
    lines.pop_back();
    texts.resize(lines.empty() ? 0 : lines.back().textEnd);
}

QStringView ctlDataImport::QueuedLines::text(size_t k) const
{
    const qsizetype start = k == 0 ? 0 : lines[k - 1].textEnd;
    return QStringView(texts).sliced(start, lines[k].textEnd - start);
}

void ctlDataImport::QueuedLines::clear()
{
    lines.clear();
    // Resizing to 0 keeps the string's buffer, which QString's own clear would give up.
    texts.resize(0);
}

void ctlDataImport::takeOutcome(QueuedLines &lines, ImportLineStore::Written &written,
                                int32_t &records)
{
    auto &failures = written.failures;
    // With the failures in line order, one pass over the lines finds each line's error. The stable
    // sort keeps several failures of one line in their order, and the first of them is the one
    // reported.
    std::stable_sort(failures.begin(), failures.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    size_t failure = 0;
    for (size_t k = 0; k < lines.lines.size(); ++k) {
        const QueuedLines::Line &line = lines.lines[k];
        const auto outcome = k < written.outcomes.size() ? written.outcomes[k]
                                                         : ImportLineStore::Outcome::Failed;
        if (outcome == ImportLineStore::Outcome::Failed) {
            while (failure < failures.size() && size_t(failures[failure].first) < k)
                ++failure;
            const RtError error = failure < failures.size() && size_t(failures[failure].first) == k
                ? failures[failure].second
                : RtError::fromNumber(RtErrorNumber::OutOfMemory);
            reportStoreFailure(lines.text(k).toString(), line.code, error);
            continue;
        }
        // A line can be accepted without being counted: records grows for a stored bar alone,
        // while the date below is taken from each line that did not fail.
        if (outcome == ImportLineStore::Outcome::Bar)
            ++records;
        // Only accepted lines count for the automatic update's period.
        if (m_recordDates)
            AddFileDate(line.date);
    }
    lines.clear();
}

bool ctlDataImport::settle(ImportLineStore &store, int32_t &records, bool wait)
{
    for (;;) {
        std::vector<ImportLineStore::Written> outcomes = store.takeWritten(wait);
        // With wait, the loop goes on until the store has nothing more to give; without it, one
        // look is enough.
        if (outcomes.empty())
            return true;
        for (ImportLineStore::Written &written : outcomes) {
            QueuedLines lines = std::move(m_handedLines.front());
            m_handedLines.pop_front();
            takeOutcome(lines, written, records);
            // takeOutcome has emptied the lines but kept their room, so the larger of the two
            // buffers is kept for a later batch.
            if (lines.lines.capacity() > m_spareLines.lines.capacity())
                std::swap(m_spareLines, lines);
            if (!written.commitAsked || !written.commit)
                continue;
            Q_ASSERT(m_runErrors);
            // The thread's commit was the first try; it waits while a retry is made here.
            if (!commitAgain(store, written.commit, records, 60, false)) {
                // The lines read since that commit go with it, as if never read.
                m_commitAborted = true;
                m_cancel = true;
                // Both sides are emptied together, the store's handed and queued lines and their
                // copies here, so that the two stay in step.
                store.dropHanded();
                store.dropQueuedLines();
                m_handedLines.clear();
                m_queuedLines.clear();
                return false;
            }
            // The writing thread stays stopped after a failed commit until this call, so a retry
            // above has the database to itself.
            store.resumeWriter();
        }
        if (!wait)
            return true;
    }
}

bool ctlDataImport::commitAgain(ImportLineStore &store, const RtStatus &failure, int32_t &records, int line,
                                bool flush)
{
    // A failed commit loses its transaction: Retry stores its lines again and commits them,
    // Ignore gives them up and goes on in a new transaction, Abort gives them up and ends.
    JetDatabase &db = store.database();
    // The commit has already failed once, so the first call passes that failure to the error
    // window without trying anything. When Retry calls the step again, the lines are stored and
    // committed anew.
    bool first = true;
    const bool kept = m_runErrors->step(line, [&]() -> RtStatus {
        if (std::exchange(first, false))
            return failure;
        return store.storeAgain(flush);
    });
    // A successful retry leaves nothing uncommitted. After Ignore or Abort the lines are still
    // held as such, and their bars, counted when they were stored, come off the counter.
    if (store.hasUncommitted())
        records -= store.dropUncommitted();
    if (!kept)
        return false;
    // flush marks the last commit of the run, after which no transaction is needed.
    if (flush)
        return true;
    return m_runErrors->step(line, [&]() -> RtStatus {
        return db.transactionDepth() > 0 ? RtStatus() : db.beginTrans();
    });
}

bool ctlDataImport::writeQueued(ImportLineStore &store, int32_t &records)
{
    // The thread's lines come first, both to keep the messages in line order and because
    // storeLines below uses the same database on this thread.
    if (!settle(store, records))
        return false;
    if (m_queuedLines.empty())
        return true;
    ImportLineStore::Written written = store.storeLines();
    QueuedLines lines;
    // The store has just emptied its queue, so this one is emptied as well before takeOutcome
    // raises messages to the host.
    std::swap(lines, m_queuedLines);
    takeOutcome(lines, written, records);
    return true;
}

void ctlDataImport::reportStoreFailure(const QString &lineText, const QString &code,
                                       const RtError &error)
{
    if (error.number == DuplicateKey)
        raiseLineMessage(false, T::message(T::DuplicateCode, {code}));
    else
        raiseLineMessage(false, T::message(T::StoreFailed, {lineText, QString::number(error.number),
                                                            error.description}));
}

// Takes the file's current line to one of two ends: queued for the store, or refused with a
// message. A failure concerns this line alone, and the run goes on unless m_commitAborted is set
// on the way.
void ctlDataImport::StoreImportLine(ImportLineStore &store, clsImportFile &file,
                                    clsFileFormat &format, int16_t formatId, int32_t &records)
{
    const QLocale &locale = UserLocale::current().locale;
    ParsedLine &line = m_parsed;
    // Stays empty until the line is parsed, so a failure inside ParseLine is reported without a
    // code.
    QString code;
    // Earlier lines are stored before this line says anything, so that messages
    // keep the order of the lines.
    const auto say = [&](bool warning, const QString &text) {
        // False means that a failed commit has ended the run, and the line it would speak of has
        // been given up with the others.
        if (!writeQueued(store, records))
            return false;
        raiseLineMessage(warning, text);
        return true;
    };
    const auto failure = [&](const RtError &error) {
        if (writeQueued(store, records))
            reportStoreFailure(file.GetCurLine(), code, error);
    };
    try {
        format.ParseLine(file, line);
        // A warning does not refuse the line: it is told and the line goes on to be stored, while
        // an error below ends it.
        if (!line.warning.isEmpty()
            && !say(true, T::message(T::LineWarning,
                                     {line.code, locale.toString(line.date, QStringLiteral("dd-MMM-yy")),
                                      line.warning})))
            return;
        if (!line.error.isEmpty()) {
            say(false, T::message(T::LineError, {file.GetCurLine(), line.error}));
            return;
        }
        code = line.code;
        QString name = line.name;
        // A line without a code uses its name as one, taken before either is cut: a name of 80
        // characters gives a name of 70 and a code of 50.
        if (code.isEmpty() && !name.isEmpty())
            code = name;
        if (name.size() > MaxNameLength)
            name.truncate(MaxNameLength);
        if (code.size() > MaxCodeLength)
            code.truncate(MaxCodeLength);
        // A chart's lines come together: they share one code and one name, so the store's
        // thread compares them at a glance and the parsed texts' room serves the next line.
        if (code == m_lastCode)
            code = m_lastCode;
        else
            m_lastCode = code;
        if (name == m_lastName)
            name = m_lastName;
        else
            m_lastName = name;

        if (code.trimmed().isEmpty()) {
            say(false, T::message(T::NoCode, {file.GetCurLine()}));
        } else if (!m_ignoreFutureDates && line.date > m_today) {
            say(false, T::message(T::FutureDate,
                                  {locale.toString(line.date, QStringLiteral("d-MMM-yy")),
                                   file.GetCurLine()}));
        } else {
            // The chart is found, added or renamed and the bar written in the store's turn.
            const bool isIndex = formatId == 1
                && (firstIsDigit(code) || line.close > 1000
                    || (line.close > 100 && code.startsWith(u'X')));
            // Low, high and close all zero mean a line without prices; the open and the volume are
            // not looked at.
            const bool hasPrices = !(line.low == 0 && line.high == 0 && line.close == 0);
            const double day = OleDate::fromDateTime(line.date, line.time);
            m_queuedLines.add(file.GetCurLine(), code, line.date);
            // If the store cannot take the line, its entry here is taken back. takeOutcome pairs
            // lines and outcomes by position, so one extra entry would shift all that follow.
            try {
                store.queueLine(ImportLineStore::Line{code, name, isIndex, hasPrices, day, line.open,
                                                      line.high, line.low, line.close, line.volume});
            } catch (...) {
                m_queuedLines.removeLast();
                throw;
            }
        }
    } catch (const RtException &e) {
        failure(e.error());
    } catch (const std::bad_alloc &) {
        failure(RtError::fromNumber(RtErrorNumber::OutOfMemory));
    }
}

void ctlDataImport::AddFileDate(QDate date)
{
    // An invalid date is passed over, as it would spoil the range. The first valid one sets both
    // ends, since both start out invalid.
    if (!date.isValid())
        return;
    if (!m_minDate.isValid() || date < m_minDate)
        m_minDate = date;
    if (!m_maxDate.isValid() || date > m_maxDate)
        m_maxDate = date;
}

void ctlDataImport::ClearFileDates()
{
    m_maxDate = QDate();
    m_minDate = QDate();
}

namespace {

// The fixed layouts of PrintLine: which fields, the separator, the date pattern and whether
// prices are written in cents.
struct FixedLayout
{
    // closeOnly overrides the rest of the row: the line is then the code, the close and the date
    // in quotes, with no name, other prices or volume.
    bool quotedCode, withQuotedName, inCents, closeOnly;
    const char16_t *separator;
    const char16_t *datePattern;
};

const FixedLayout *fixedLayout(int16_t layout)
{
    // A row's position is its layout number less one, so rows must keep their places. Rows 4 and 5
    // are alike, as are rows 2 and 6, but each answers to its own number.
    static const FixedLayout layouts[] = {
        {true, true, false, false, u",", u"dd/mm/yyyy"},
        {false, false, false, false, u",", u"m/dd/yy"},
        {false, false, true, false, u",", u"yyyymmdd"},
        {false, false, false, false, u",", u"yymmdd"},
        {false, false, false, false, u",", u"yymmdd"},
        {false, false, false, false, u",", u"m/dd/yy"},
        {false, false, true, false, u" ", u"m/dd/yy"},
        {true, false, false, true, u",", u"m/dd/yy"},
        {false, false, false, false, u",", u"yyyymmdd"},
        {false, true, false, false, u",", u"dd-mmm-yyyy"},
    };
    return layout >= 1 && layout <= 10 ? &layouts[layout - 1] : nullptr;
}

// A price as a single-precision value is written as text: up to seven significant digits, the
// locale's decimal character.
QString priceText(float value)
{
    // Seven digits hide what widening a float to a double brings out: 0.1 is written as "0.1" and
    // not as 0.10000000149.
    QString text = QString::number(double(value), 'g', 7);
    text.replace(u'.', QChar(UserLocale::current().decimal));
    return text;
}

} // namespace

bool ctlDataImport::PrintLine(QIODevice &out, int16_t dataFormat, const QString &code, QDate date,
                              const std::optional<QString> &chartName, std::optional<float> open,
                              std::optional<float> high, std::optional<float> low,
                              std::optional<float> close, std::optional<double> volume)
{
    QString line;
    if (const FixedLayout *layout = fixedLayout(dataFormat)) {
        const auto price = [&](std::optional<float> v) {
            if (!v)
                return QString();
            // For a layout in cents, 1.5 is written as 150.
            return priceText(layout->inCents ? *v * 100.0f : *v);
        };
        const auto quoted = [](const QString &t) { return u'"' + t + u'"'; };
        LinePrinter printer;
        printer.setDatePattern(QString::fromUtf16(layout->datePattern), false);
        QByteArray dateBytes;
        printer.appendDate(dateBytes, date);
        const QString dateText = QString::fromUtf8(dateBytes);
        QStringList fields;
        fields.append(layout->quotedCode ? quoted(code) : code);
        if (layout->closeOnly) {
            fields.append(price(close));
            fields.append(quoted(dateText));
        } else {
            if (layout->withQuotedName)
                fields.append(chartName ? quoted(*chartName) : QString());
            fields.append(dateText);
            // An absent price or volume adds an empty field instead of none, so the later fields
            // keep their positions for whoever reads the line.
            fields.append({price(open), price(high), price(low), price(close)});
            QString volumeText;
            if (volume) {
                volumeText = QString::number(*volume, 'g', 15);
                volumeText.replace(u'.', QChar(UserLocale::current().decimal));
            }
            fields.append(volumeText);
        }
        line = fields.join(QString::fromUtf16(layout->separator));
    }
    ErrorScope err(QStringLiteral("ctlDataImport.PrintLine"));
    return err.step(10, [&]() -> RtStatus {
        // Runs for an unknown layout too, where line is still empty and just the line end is
        // written. The count is checked against the encoded bytes, as the text's own length may
        // differ.
        const QByteArray bytes = AnsiText::encode(line) + "\r\n";
        if (out.write(bytes) != bytes.size())
            return RtError::fromNumber(RtErrorNumber::BadFileNameOrNumber);
        return std::nullopt;
    });
}
