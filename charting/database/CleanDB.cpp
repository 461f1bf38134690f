#include "charting/database/CleanDB.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/database/ChartRemoval.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/database/StatusWindow.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FileWrites.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

std::function<void()> g_releaseFacade;
std::function<void()> g_recreateFacade;

void pumpMessages()
{
    BusyScope::pumpMessages();
}

// A message of the table, or our wording when the table lacks it.
QString message(int id, const QStringList &values, const QString &fallback)
{
    const QString text = Language::GetMessage(id, values);
    if (!text.isEmpty())
        return text;
    QString result = fallback;
    for (const QString &value : values)
        result = result.arg(value);
    return result;
}

// An own-database chart: no outside source.
const QString kAllOwnCharts = QStringLiteral(
    "SELECT nChartID FROM Charts WHERE (nDirectDataSourceID IS NULL OR nDirectDataSourceID = 0)");
// Sample charts carry " (Sample)" in their names, found without regard to case as the
// database compares texts.
const QString kOwnSampleCharts = kAllOwnCharts
    + QStringLiteral(" AND instr(lower(sChartName), ' (sample)') > 0");
// Own charts whose newest price is before the bound cut-off, or that have no price at all.
const QString kInactiveOwnCharts = QStringLiteral(
    "SELECT Charts.nChartID, MAX(DataDaily.dteData) AS MaxOfdteData"
    " FROM Charts LEFT JOIN DataDaily ON Charts.nChartID = DataDaily.nChartID"
    " WHERE (Charts.nDirectDataSourceID IS NULL OR Charts.nDirectDataSourceID = 0)"
    " GROUP BY Charts.nChartID"
    " HAVING MAX(DataDaily.dteData) < ? OR MAX(DataDaily.dteData) IS NULL");

const QString kOutsideRow = QStringLiteral("nDirectDataSourceID IS NOT NULL AND nDirectDataSourceID <> 0");

struct ChartRow
{
    int64_t id;
    std::optional<double> newest;   // day number of the newest price
};

// Deletes one chart and what hangs on it, all or nothing. A bullish-percent chart keeps its
// row, and with it its notes and weightings; prices go only when withPrices.
RtStatus deleteChart(JetDatabase &db, int64_t chartId, bool keepChartRow, bool withPrices)
{
    return ChartRemoval::DeleteChart(db, chartId, {keepChartRow, !withPrices});
}

RtStatus readIds(JetDatabase &db, const QString &sql, const QVariantList &values,
                 std::vector<ChartRow> &rows, bool withNewest)
{
    JetStatement query(db, sql);
    if (query.status())
        return query.status();
    query.bindAll(values);
    while (query.next()) {
        ChartRow row{query.columnInt64(0), std::nullopt};
        if (withNewest && !query.isNull(1))
            row.newest = query.columnDouble(1);
        rows.push_back(row);
    }
    return query.status();
}

// The direct data source the options name; the own database when they name none.
RtStatus readChosenSource(JetDatabase &db, int32_t &source)
{
    JetStatement options(db, u"SELECT nDirectDataSourceID FROM Options LIMIT 1");
    source = 0;
    if (options.next())
        source = static_cast<int32_t>(CorvaneGen::SafeVal(options.column(0)));
    return options.status();
}

RtError fileError(const QString &what)
{
    RtError error = RtError::fromNumber(RtErrorNumber::PathFileAccessError);
    error.description += QStringLiteral(" (") + what + u')';
    return error;
}

// Waits until the file's data is on the disk.
bool flushFile(const QString &path, bool directory = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A copy is sound when SQLite finds it whole; a leftover copy must also hold a schema version.
bool isSoundCopy(const QString &path, bool withVersion)
{
    JetDatabase copy;
    bool sound = false;
    if (!copy.open(path)) {
        {
            JetStatement check(copy, u"PRAGMA quick_check");
            sound = check.next() && check.columnText(0) == QLatin1String("ok");
        }
        sound = sound && (!withVersion || DBUpdates::ReadVersion(copy).has_value());
    }
    copy.close();
    return sound;
}

// Copies the database into the scratch file while no one else has it open, checks the copy,
// and puts it in the original's place, holding the original's exclusive lock until the copy
// has replaced it, so that no one writes to a file that is about to be replaced. The original
// is only read until then.
RtStatus compactInPlace(const QString &databasePath, const QString &scratchPath)
{
    JetDatabase db;
    if (RtStatus error = db.open(databasePath))
        return error;
    // Any other connection keeps a lock, so the exclusive lock fails at once: a file in use
    // is never replaced under its users. Leaving write-ahead logging folds the log into the
    // original and removes it while the lock is held, so no log is left to be read against the
    // new file; each opening turns logging on again.
    sqlite3_busy_timeout(db.handle(), 0);
    RtStatus status = db.executeScript(QStringLiteral(
        "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; PRAGMA journal_mode = DELETE;"));
    if (!status && QFileInfo::exists(databasePath + QStringLiteral("-wal")))
        status = JetError::make(JetError::CouldNotUpdateLocked, QStringLiteral("the database is in use"));
    if (!status)
        status = db.execute(u"VACUUM INTO ?", {scratchPath});
    if (!status && !isSoundCopy(scratchPath, false))
        status = JetError::make(JetError::UnrecognizedFormat, QStringLiteral("the compacted copy is not sound"));
    // The copy keeps the original's permissions: a private database stays private.
    if (!status && !QFile::setPermissions(scratchPath, QFile::permissions(databasePath)))
        status = fileError(scratchPath);
    if (!status && !flushFile(scratchPath))
        status = fileError(scratchPath);
    // One atomic step: the original stays whole until the sound copy replaces it.
    if (!status && ::rename(QFile::encodeName(scratchPath).constData(), QFile::encodeName(databasePath).constData()) != 0)
        status = fileError(QString::fromLocal8Bit(std::strerror(errno)));
    db.close();
    return status;
}

} // namespace

namespace CleanDB {

void setFacadeHooks(std::function<void()> release, std::function<void()> recreate)
{
    g_releaseFacade = std::move(release);
    g_recreateFacade = std::move(recreate);
}

bool DeleteCharts(StatusWindow &status, int32_t months, float share, bool samplesOnly,
                  const QString &databasePath, CancelledRun *cancelled)
{
    const BusyWork work;
    std::vector<ChartRow> rows;
    JetDatabase db;
    const double cutOff = OleDate::fromDateTime(Clock::now().addMonths(-months));

    // Any error ends the run: the user is told, and the charts deleted so far stay deleted.
    auto fail = [&](const RtError &error) {
        status.FormBusy(false);
        status.SetCancelEnabled(true);
        status.ShowErrorMessage(message(450, {error.description},
                                        QStringLiteral("The database clean-up failed: %1")),
                                Language::GetString(451, QStringLiteral("Compact Database Error")));
        return false;
    };

    status.SetCancelEnabled(false);
    status.FormBusy(true);
    status.SetStatusText(Language::GetString(448, QStringLiteral("Checking for inactive securities/indices (please wait)...")));
    pumpMessages();

    if (RtStatus error = db.open(databasePath))
        return fail(*error);
    RtStatus error;
    if (months == -1)
        error = readIds(db, samplesOnly ? kOwnSampleCharts : kAllOwnCharts, {}, rows, false);
    else
        error = readIds(db, kInactiveOwnCharts, {cutOff}, rows, true);
    if (error)
        return fail(*error);
    status.FormBusy(false);
    status.SetCancelEnabled(true);
    status.SetStatus(0.2f * share);

    const size_t n = rows.size();
    for (size_t i = 1; i <= n; ++i) {
        const ChartRow &row = rows[i - 1];
        bool bullish = false;
        {
            JetStatement lookup(db, u"SELECT bBullishPChart FROM Charts WHERE nChartID = ?");
            lookup.bindInt64(1, row.id);
            if (lookup.next())
                bullish = !lookup.isNull(0) && lookup.columnInt64(0) != 0;
            if (lookup.status())
                return fail(*lookup.status());
        }
        const bool chosen = months == -1 || !row.newest || *row.newest < cutOff;
        if (!chosen || (months != -1 && bullish))
            continue;
        status.SetStatusText(message(449, {QString::number(i), QString::number(n)},
                                     QStringLiteral("Deleting chart %1 of %2...")));
        if (RtStatus e = deleteChart(db, row.id, bullish, true))
            return fail(*e);
        status.SetStatus((0.2f + 0.8f * float(i) / float(n)) * share);
        pumpMessages();
        if (CorvaneGen::gbAbort) {
            if (cancelled)
                *cancelled = {Language::GetString(411, QStringLiteral("Operation Aborted")), qsizetype(i), qsizetype(n)};
            break;
        }
    }
    db.close();
    pumpMessages();
    return !CorvaneGen::gbAbort;
}

bool DeleteRedundantData(StatusWindow &status, float &start, float &share,
                         const QString &databasePath, QString *leftOut)
{
    ErrorScope err(QStringLiteral("CleanDB.DeleteRedundantData"));
    const BusyScope work;
    JetDatabase db;

    auto leave = [&](bool result) {
        status.FormBusy(false);
        db.close();
        return result && !err.failed() && !CorvaneGen::gbAbort;
    };

    status.FormBusy(true);
    status.SetStatusText(Language::GetString(452, QStringLiteral("Searching for redundant data...")));
    pumpMessages();

    if (!err.step(20, [&] { return db.open(databasePath); }))
        return leave(false);

    // Which rows mirror a source can only be told by the chosen source, open. A source that
    // failed to open, or that the user chose not to load, leaves the facade on the own database
    // while the choice still names it: every mirror row (lines, notes, portfolios, folders)
    // would look redundant. The step is left out, and fails.
    int32_t chosen = 0;
    if (!err.step(25, [&] { return readChosenSource(db, chosen); }))
        return leave(false);
    DataFacadeLink *facade = DataFacade::current();
    if (!facade || !facade->HasDataSource() || facade->DirectDataSource() != chosen) {
        const QString skipped = Language::GetString(9962, QStringLiteral(
            "The data source is not open, so no redundant data was searched for or deleted."));
        status.SetStatusText(skipped);
        Utilities::PrintLogFileMessage(skipped);
        if (leftOut)
            *leftOut = skipped;
        pumpMessages();
        return leave(false);
    }
    const int32_t source = facade->DirectDataSource();

    // Every outside row is invalid until its source lists it again.
    if (!err.step(30, [&]() -> RtStatus {
            JetTransaction transaction(db);
            if (transaction.beginStatus())
                return transaction.beginStatus();
            if (RtStatus e = db.execute(QStringLiteral("UPDATE Portfolio SET bValid = 0 WHERE ") + kOutsideRow))
                return e;
            if (RtStatus e = db.execute(QStringLiteral("UPDATE Charts SET bValid = 0 WHERE ") + kOutsideRow))
                return e;
            return transaction.commit(true);
        }))
        return leave(false);

    if (source != 0) {
        bool aborted = false;
        if (!err.step(40, [&]() -> RtStatus {
                std::unique_ptr<PortfolioListCursor> portfolios = facade->GetPortfolioList(false);
                std::unique_ptr<ChartListCursor> charts = facade->GetChartList();
                if (!portfolios || !charts)
                    return RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
                const int32_t portfolioCount = portfolios->RecordCount();
                const int32_t chartCount = charts->RecordCount();
                const double total = double(portfolioCount) + double(chartCount);
                int64_t done = 0;
                while (!portfolios->IsEOF()) {
                    ++done;
                    if (portfolios->DirectDataSource() != 0 && portfolios->IsHardRecord())
                        portfolios->SetValid();
                    if (done % 25 == 0) {
                        status.SetStatus(float(start + share * 0.6 * double(done) / total));
                        pumpMessages();
                        if (CorvaneGen::gbAbort) {
                            aborted = true;
                            return std::nullopt;
                        }
                    }
                    portfolios->MoveNext();
                }
                if (CorvaneGen::gbAbort) {
                    aborted = true;
                    return std::nullopt;
                }
                while (!charts->IsEOF()) {
                    if (charts->DirectDataSource() != 0 && charts->IsHardRecord())
                        charts->SetValid();
                    done = VbNumbers::toInt32Clamped(double(charts->GetStatus()) * chartCount) + portfolioCount;
                    status.SetStatus(float(start + share * 0.6 * double(done) / total));
                    pumpMessages();
                    if (CorvaneGen::gbAbort)
                        break;
                    charts->MoveNext();
                }
                return std::nullopt;
            }))
            return leave(false);
        if (aborted)
            return leave(false);
    }

    db.close();
    pumpMessages();
    if (!err.step(50, [&] { return db.open(databasePath); }))
        return leave(false);
    if (CorvaneGen::gbAbort)
        return leave(false);

    status.SetStatusText(Language::GetString(453, QStringLiteral("Deleting redundant data...")));
    std::vector<ChartRow> rows;
    if (!err.step(60, [&] {
            return readIds(db, QStringLiteral("SELECT nChartID FROM Charts WHERE (") + kOutsideRow
                               + QStringLiteral(" AND bValid = 0) OR nChartID IN (SELECT nBullishPChartID FROM Portfolio WHERE ")
                               + kOutsideRow + QStringLiteral(" AND bValid = 0)"),
                           {}, rows, false);
        }))
        return leave(false);
    start = start + 0.6f * share;
    share = 0.4f * share;

    const size_t m = rows.size();
    for (size_t done = 1; done <= m; ++done) {
        // Their prices stay: a source may list the chart again later.
        if (!err.step(70, [&] { return deleteChart(db, rows[done - 1].id, false, false); }))
            return leave(false);
        status.SetStatus(start + share * float(done) / float(m));
        pumpMessages();
        if (CorvaneGen::gbAbort)
            return leave(false);
    }

    if (!err.step(80, [&] {
            return db.execute(QStringLiteral("DELETE FROM LinkedPortfolios WHERE nPortfolioID IN"
                                             " (SELECT nPortfolioID FROM Portfolio WHERE bValid = 0 AND ")
                              + kOutsideRow + u')');
        }))
        return leave(false);
    if (!err.step(90, [&] {
            return db.execute(QStringLiteral("DELETE FROM Portfolio WHERE ") + kOutsideRow
                              + QStringLiteral(" AND bValid = 0"));
        }))
        return leave(false);
    // Folder rows without a source id stay.
    if (!err.step(100, [&] {
            return db.execute(QStringLiteral("DELETE FROM MetastockDirectory WHERE nDirectDataSourceID <> ?"),
                              {source});
        }))
        return leave(false);
    return leave(true);
}

bool RestoreInterruptedCompaction(const QString &path)
{
    // The copy lies beside the file a symbolic link names, and takes that file's place.
    const QString databasePath = FileWrites::WriteTarget(path);
    const QString scratch = QFileInfo(databasePath).dir().filePath(QString::fromUtf16(kScratchFileName));
    if (QFileInfo::exists(databasePath) || !QFileInfo::exists(scratch))
        return false;
    // A copy cut short is no database to put in its place.
    if (!isSoundCopy(scratch, true)) {
        Utilities::PrintLogFileMessage(QStringLiteral("The compacted copy ") + scratch
                                       + QStringLiteral(" is not sound and was not used"));
        return false;
    }
    if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(databasePath).constData()) != 0)
        return false;
    flushFile(QFileInfo(databasePath).absolutePath(), true);
    Utilities::PrintLogFileMessage(QStringLiteral("The database was restored from its compacted copy ") + scratch);
    return true;
}

bool CompactDatabase(StatusWindow &status, const QString &path)
{
    // Through a symbolic link the database it names is compacted, and the link stays.
    const QString databasePath = FileWrites::WriteTarget(path);
    const QString scratch = QFileInfo(databasePath).dir().filePath(QString::fromUtf16(kScratchFileName));
    RtStatus error;

    if (g_releaseFacade)
        g_releaseFacade();
    status.SetStatusText(Language::GetString(454, QStringLiteral("Compacting the database (this may take a few minutes)...")));

    // A copy left by an interrupted run is the only data when the original is gone.
    RestoreInterruptedCompaction(databasePath);
    if (QFileInfo::exists(scratch) && !QFile::remove(scratch))
        error = fileError(scratch);
    if (!error && !QFileInfo::exists(databasePath))
        error = JetError::make(JetError::CouldNotFindFile, databasePath);
    if (!error)
        error = compactInPlace(databasePath, scratch);
    if (!error)
        flushFile(QFileInfo(databasePath).absolutePath(), true);
    if (error) {
        if (QFileInfo::exists(databasePath))
            QFile::remove(scratch);
        Utilities::PrintLogFileMessage(QStringLiteral("Error compacting database. Details: ")
                                       + QString::number(error->number) + QStringLiteral(" - ")
                                       + error->description);
    }

    if (g_recreateFacade)
        g_recreateFacade();
    return !error;
}

QString withReason(const QString &outcome, const QString &leftOut)
{
    return leftOut.isEmpty() ? outcome : outcome + u' ' + leftOut;
}

bool StoppedByWindowLeftOpen(StatusWindow &status, const std::optional<QString> &windowLeftOpen, StoppedRun run)
{
    if (!windowLeftOpen)
        return false;
    const bool samples = run == StoppedRun::SampleCharts;
    const QString why = samples
        ? Language::GetMessage(9984, {*windowLeftOpen},
                               QStringLiteral("The sample charts were not deleted: the window \"[!Window]\" stayed "
                                              "open. Close that window, then run the Data Wizard again to delete them."))
        : Language::GetMessage(9967, {*windowLeftOpen},
                               QStringLiteral("The clean-up did not run: the window \"[!Window]\" stayed open, and "
                                              "nothing was deleted or compacted. Close that window, then begin again."));
    status.SetStatusText(withReason(Language::GetString(447, QStringLiteral("The operation has failed.")), why));
    status.SetStatus(0);
    status.ShowErrorMessage(why, samples ? Language::GetString(392, QStringLiteral("Delete Sample Data"))
                                         : Language::GetString(223, QStringLiteral("Cleanup Database")));
    return true;
}

bool CleanAndCompact(StatusWindow &status, const std::function<std::optional<QString>()> &unloadOtherWindows,
                     const QString &databasePath)
{
    // Begun inside other work, it would close the windows and replace the database that work
    // uses, and that work's outcome would then stand over its own: it refuses, changing nothing.
    if (BusyScope::isBusy()) {
        Utilities::PrintLogFileMessage(QStringLiteral("The clean-up and compaction was not begun: other work is under way"));
        return false;
    }
    CorvaneGen::gbAbort = false;
    // It has no Cancel: nothing the user does stops it, only the program's end.
    const BusyScope work(nullptr, [] { CorvaneGen::gbAbort = true; }, BusyScope::StoppedBy::ProgramEnd);
    status.SetStatus(0);
    if (unloadOtherWindows && StoppedByWindowLeftOpen(status, unloadOtherWindows()))
        return false;
    const bool deleteOK = DeleteCharts(status, -1, 0.5f, false, databasePath);
    status.SetStatus(0.5f);
    pumpMessages();

    // Success needs both the redundant rows and the compaction; one never hides the other.
    bool compactOK = true;
    QString leftOut;
    if (!CorvaneGen::gbAbort) {
        float start = 0.5f;
        float share = 0.25f;
        compactOK = DeleteRedundantData(status, start, share, databasePath, &leftOut);
        if (!CorvaneGen::gbAbort)
            compactOK = CompactDatabase(status, databasePath) && compactOK;
    }

    const bool ok = deleteOK && compactOK;
    if (ok) {
        status.SetStatusText(Language::GetString(446, QStringLiteral("The operation has completed successfully.")));
        status.SetStatus(1);
    } else {
        status.SetStatusText(withReason(Language::GetString(447, QStringLiteral("The operation has failed.")), leftOut));
        status.SetStatus(0);
    }
    return ok;
}

} // namespace CleanDB
