/*
 * Opens, shares and closes MetaStock folders and binds charts to them. Each folder has a reference
 * count in the shared MSState; who opens or binds takes one reference and gives it back through
 * CloseDirectory, which closes the folder in the library when the last one goes. A folder's
 * library number is kept both in memory and in its MetastockDirectory row, and the security
 * handles in the Charts rows, where 0 means closed. During a run the module adds one reference of
 * its own per folder and keeps the handles in memory. The functions lock the one state mutex and
 * call each other while holding it, so it must stay recursive.
 */
#include "charting/datasources/metastock/MS.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/msfl/Msfl.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/VbNumbers.h"

#include <QCoreApplication>
#include <QSet>

using namespace MSDetail;

namespace {

QString libraryText(int16_t code)
{
    // The zeroed buffer gives an empty text if the library writes nothing.
    char buffer[MsflLimits::MessageBuffer] = {};
    MSFL1_GetErrorMessage(code, buffer, MsflLimits::MessageBuffer);
    return QString::fromLatin1(buffer);
}

QString referenceKey(int32_t dirId)
{
    return u'D' + QString::number(dirId);
}

void forgetHeldCharts(int32_t dirId)
{
    QHash<int32_t, MSHeldChart> &charts = MSState::get().heldCharts;
    // erase answers the next entry, so the iterator is advanced by hand only when nothing was
    // removed.
    for (auto it = charts.begin(); it != charts.end();)
        it = it->dirId == dirId ? charts.erase(it) : std::next(it);
}

// Closes the folder in the library and forgets its number and handles, references aside.
void closeInLibrary(uint8_t dirNo, int32_t dirId)
{
    ErrorScope err(QStringLiteral("MS.CloseDirectory"));
    const int32_t code = MSFL1_CloseDirectory(dirNo);
    // On failure nothing below runs: the folder still counts as open, and its number and handles
    // stay valid in memory and in the rows.
    if (code != 0) {
        MS::ReportMSError(int16_t(code), QStringLiteral("CloseDirectory"));
        return;
    }
    MSState &state = MSState::get();
    --state.openFolders;
    state.openNumbers.remove(dirId);
    // A held folder closed under the run (the source's end) is no longer the run's to close.
    state.heldFolders.removeOne(dirId);
    forgetHeldCharts(dirId);
    // The zeroes make later calls open the folder again: BindChart looks at the handle and
    // OpenChartsDirectory at the folder number. The second update runs only if the first
    // succeeded.
    err.step(10, [&] { MSDetail::exec(u"UPDATE Charts SET nMShSecurity = 0 WHERE nMSDirID = ?", {dirId}); }) &&
        err.step(20, [&] { MSDetail::exec(u"UPDATE MetastockDirectory SET nDirNo = 0 WHERE nMSDirID = ?", {dirId}); });
}

// Gives back the run's reference on a held folder, closing it when nobody else uses it.
void releaseHeld(int32_t dirId)
{
    MSState &state = MSState::get();
    // The folder leaves the list before it is closed, so the loop in EndRunHold moves on even when
    // the library refuses to close it. dirId is a copy and survives the removal from the list it
    // was read from.
    state.heldFolders.removeOne(dirId);
    forgetHeldCharts(dirId);
    // A folder already closed has no number any more; then only the reference is given back.
    if (const uint8_t number = state.openNumbers.value(dirId, 0); number != 0)
        MS::CloseDirectory(number, dirId);
    else
        MS::AddDirectoryReference(dirId, -1);
}

// While a run holds folders, the open folder of a chart just bound stays open for the run, and
// the handles of its charts are kept in memory for the charts that follow.
void holdForRun(int32_t dirId)
{
    MSState &state = MSState::get();
    // A folder already held must not be taken again, since releaseHeld gives back just one
    // reference. One that failed to open has an id but no entry in openNumbers, and is left alone.
    if (state.runHolds == 0 || dirId == 0 || state.heldFolders.contains(dirId) || !state.openNumbers.contains(dirId))
        return;
    // The list is in order of holding, so the first entry is the one held longest, however
    // recently it was used.
    if (state.heldFolders.size() >= MSLimits::FoldersHeldForRun)
        releaseHeld(state.heldFolders.first());
    MS::AddDirectoryReference(dirId, 1);
    state.heldFolders.append(dirId);
    QList<QVariantList> rows;
    try {
        // Charts without a handle are left out, so BindChart still takes them through their row.
        rows = select(u"SELECT nChartID, nMShSecurity, sMSPeriodicity FROM Charts WHERE nMSDirID = ?"
                      u" AND nMShSecurity <> 0",
                      {dirId});
    } catch (const RtException &) {
        return;   // its charts then bind through their rows, as outside a run
    }
    for (const QVariantList &row : rows)
        state.heldCharts.insert(row.value(0).toInt(),
                                MSHeldChart{VbNumbers::toInt32Clamped(CorvaneGen::SafeVal(row.value(1))), dirId,
                                            row.value(2).toString().toUpper()});
}

} // namespace

namespace MS {

void BeginRunHold()
{
    MSState &state = MSState::get();
    std::lock_guard guard(state.mutex);
    ++state.runHolds;
}

void EndRunHold()
{
    MSState &state = MSState::get();
    std::lock_guard guard(state.mutex);
    // With two holds the first end lowers the count from 2 to 1 and keeps the folders; the second
    // reaches 0 and releases them. An end without a begin does nothing.
    if (state.runHolds == 0 || --state.runHolds > 0)
        return;
    while (!state.heldFolders.isEmpty())
        releaseHeld(state.heldFolders.first());
    state.heldCharts.clear();
}

// Tries the run's memory first, then the chart's row, and opens the folder only when the row has
// no handle. Whichever way succeeds, the caller owes one CloseDirectory with the binding's number
// and id.
RtStatus BindChart(JetDatabase &db, int32_t chartId, MSChartBinding &binding)
{
    MSState &state = MSState::get();
    std::lock_guard guard(state.mutex);
    // This also resets the binding when it answers false, so the fields not set below are 0 or
    // empty.
    if (BindHeldChart(chartId, binding))
        return std::nullopt;
    JetStatement row(db, u"SELECT nMShSecurity, nMSDirID, sMSPeriodicity FROM Charts WHERE nChartID = ?");
    row.bind(1, chartId);
    // Without a row the binding stays at security 0, and the status alone tells a failed query
    // from an unknown chart.
    if (!row.next())
        return row.status();
    QVariant security = row.column(0);
    if (security.isNull() || security.toLongLong() == 0) {
        // The folder is closed: open it, which also writes the handles.
        OpenChartsDirectory(chartId, binding.dirId, binding.dirNo);
        // The first row was read before the folder was opened and still has the old handle, so it
        // is read again.
        JetStatement again(db, u"SELECT nMShSecurity FROM Charts WHERE nChartID = ?");
        again.bind(1, chartId);
        security = again.next() ? again.column(0) : QVariant();
    } else {
        binding.dirId = row.column(1).toInt();
        // The folder number stays 0 here. Giving the reference back then lowers the count without
        // closing the folder in the library; once nobody holds it, CloseSomeDirs can close it.
        AddDirectoryReference(binding.dirId, 1);
    }
    if (!security.isNull()) {
        binding.security = VbNumbers::toInt32Clamped(CorvaneGen::SafeVal(security));
        binding.periodicity = row.column(2).toString().toUpper();
    }
    // This comes after the chart's own reference, so a folder just opened has a holder throughout.
    holdForRun(binding.dirId);
    return row.status();
}

bool BindHeldChart(int32_t chartId, MSChartBinding &binding)
{
    MSState &state = MSState::get();
    std::lock_guard guard(state.mutex);
    binding = MSChartBinding();
    const auto held = state.heldCharts.constFind(chartId);
    if (held == state.heldCharts.constEnd())
        return false;
    // The folder number is left at 0, so the reader who gives back this reference does not close
    // the folder; that falls to the run when it releases its hold, or to CloseSomeDirs.
    binding.security = held->security;
    binding.dirId = held->dirId;
    binding.periodicity = held->periodicity;
    AddDirectoryReference(binding.dirId, 1);
    return true;
}

void HoldFoldersOf(JetDatabase &db, const std::vector<int32_t> &chartIds)
{
    MSState &state = MSState::get();
    std::lock_guard guard(state.mutex);
    if (state.runHolds == 0)
        return;
    // One query maps charts to folders for the whole run, instead of one query per chart. The
    // inner block ends the statement before any folder is opened and its rows are written.
    QHash<int32_t, int32_t> folderOf;
    {
        JetStatement rows(db, u"SELECT nChartID, nMSDirID FROM Charts WHERE nMSDirID <> 0");
        while (rows.next())
            folderOf.insert(int32_t(rows.columnInt64(0)), int32_t(rows.columnInt64(1)));
        if (rows.status())
            return;   // the charts then bind as they come, as without this
    }
    QSet<int32_t> folders;
    for (const int32_t chartId : chartIds) {
        const int32_t dirId = folderOf.value(chartId, 0);
        // Charts without a folder map to 0 and are passed over, as are further charts of a folder
        // already tried.
        if (dirId == 0 || folders.contains(dirId))
            continue;
        // More would let go of the first ones again.
        if (folders.size() >= MSLimits::FoldersHeldForRun)
            break;
        // Noted before the attempt, so a folder that fails to open is tried once and not again for
        // each of its charts. It still uses up one of the places.
        folders.insert(dirId);
        MSChartBinding binding;
        RtStatus bound;
        {
            // A folder that does not open says so when its charts are read, as without this.
            ErrorTrap trap;
            bound = BindChart(db, chartId, binding);
        }
        if (bound)
            continue;
        // The run's own reference keeps the folder open; the chart's goes back.
        if (binding.dirId != 0)
            CloseDirectory(binding.dirNo, binding.dirId);
    }
}

int32_t OpenFolderCount()
{
    return MSState::get().openFolders;
}

// Opens a folder in the library, takes one reference for the caller and mirrors its securities,
// which also writes their handles. The answer is the library's number, or 0 with the reason in
// code and no reference taken. Writing the number into the MetastockDirectory row is left to the
// caller.
uint8_t OpenDirectory(const QString &dir, int16_t &code, int32_t dirId)
{
    std::lock_guard guard(MSState::get().mutex);
    busy(true);
    uint8_t answer = 0;
    // Room is made before the attempt. If every folder is in use, CloseSomeDirs closes none and
    // the open is tried all the same.
    if (MSState::get().openFolders >= MSLimits::MaxOpenFolders)
        CloseSomeDirs();
    int32_t flags = MsflOpenFlag::Shared;
    const QByteArray path = libraryPath(dir);
    uint8_t number = 0;
    int32_t result = 0;
    // At most three calls: a read-only answer adds one flag, a busy answer the other, and each
    // flag is added once. For example read-only, then busy, then a third result that stands
    // whatever it is.
    for (;;) {
        result = MSFL1_OpenDirectory(path.constData(), &number, flags);
        // A flag already tried ends the attempts with that code.
        if (result == MsflCode::FolderReadOnly && !(flags & MsflOpenFlag::ReadOnlyAccepted))
            flags |= MsflOpenFlag::ReadOnlyAccepted;
        else if (result == MsflCode::FolderBusy && !(flags & MsflOpenFlag::WaitForIndex))
            flags |= MsflOpenFlag::WaitForIndex;
        else
            break;
    }
    code = int16_t(result);
    if (result != 0) {
        ReportMSError(code, QStringLiteral("OpenDirectory"));
    } else {
        answer = number;
        ++MSState::get().openFolders;
        // The number and the reference are entered before the charts are updated, so the folder
        // already counts as open and in use during the mirroring.
        MSState::get().openNumbers.insert(dirId, number);
        AddDirectoryReference(dirId, 1);
        UpdateCharts(dirId, number);
    }
    busy(false);
    return answer;
}

void OpenChartsDirectory(int32_t chartId, int32_t &dirId, uint8_t &dirNo)
{
    std::lock_guard guard(MSState::get().mutex);
    ErrorScope err(QStringLiteral("MS.OpenChartsDirectory"));
    // A chart with no folder in the current source leaves both at 0, which tells the caller that
    // no reference was taken.
    dirId = 0;
    dirNo = 0;
    QList<QVariantList> rows;
    if (!err.step(10, [&] {
            rows = select(u"SELECT MetastockDirectory.nMSDirID, MetastockDirectory.sDir, MetastockDirectory.nDirNo"
                          u" FROM Charts INNER JOIN MetastockDirectory ON Charts.nMSDirID = MetastockDirectory.nMSDirID"
                          u" WHERE Charts.nChartID = ? AND MetastockDirectory.nDirectDataSourceID = ?",
                          {chartId, Source()});
        }))
        return;
    if (rows.isEmpty())
        return;
    const int32_t id = rows.first().value(0).toInt();
    const QString dir = rows.first().value(1).toString();
    const int number = rows.first().value(2).toInt();
    if (number != 0) {
        // Every holder counts, so the folder stays open until the last one closes it.
        AddDirectoryReference(id, 1);
        dirId = id;
        dirNo = uint8_t(number);
        return;
    }
    int16_t code = 0;
    const uint8_t opened = OpenDirectory(dir, code, id);
    // A failed open stores 0, so the next chart of this folder tries to open it again.
    if (!err.step(20, [&] { exec(u"UPDATE MetastockDirectory SET nDirNo = ? WHERE nMSDirID = ?", {opened, id}); }))
        return;
    if (opened == 0)
        ShowOpenDirError(dir, code);
    dirId = id;
    dirNo = opened;
}

// Opens every folder of the source in turn for the mirroring that OpenDirectory does, and gives
// each back at once. A folder that does not open is shown to the user and passed over; false means
// a database error or an abort.
bool OpenAllDirectories(float start, float range)
{
    ErrorScope err(QStringLiteral("MS.OpenAllDirectories"));
    const BusyWork work;
    label(Language::GetString(MSText::Updating, QStringLiteral("Updating Metastock Charts...")));
    status(0.0f);
    QList<QVariantList> rows;
    if (!err.step(10, [&] {
            rows = select(u"SELECT nMSDirID, sDir FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                          u" ORDER BY nMSDirID",
                          {Source()});
        }))
        return false;
    int n = 0;
    for (const QVariantList &row : rows) {
        ++n;
        const int32_t id = row.value(0).toInt();
        const QString dir = row.value(1).toString();
        int16_t code = 0;
        const uint8_t number = OpenDirectory(dir, code, id);
        if (!err.step(20, [&] {
                exec(u"UPDATE MetastockDirectory SET nDirNo = ? WHERE nMSDirID = ?", {number, id});
            }))
            return false;
        if (number == 0)
            ShowOpenDirError(dir, code);
        // Progress is a share of the caller's span: with start 0.2 and range 0.5, the second of
        // four folders gives 0.2 + 0.5 × 0.5 = 0.45.
        status(start + float(n) / float(rows.size()) * range);
        if (number != 0)
            CloseDirectory(number, id);
        // Waiting events are handled first, so an abort requested in them is seen before the next
        // folder is opened.
        BusyScope::pumpMessages();
        if (CorvaneGen::gbAbort)
            return false;
    }
    status(1.0f);
    return true;
}

void CloseDirectory(uint8_t dirNo, int32_t dirId)
{
    std::lock_guard guard(MSState::get().mutex);
    // A change of 0 just reads the count. At 1 the caller is the last holder and the folder is
    // closed; at 3 it stays open and the count falls to 2. With number 0 only the count changes.
    if (dirNo != 0 && AddDirectoryReference(dirId, 0) == 1)
        closeInLibrary(dirNo, dirId);
    AddDirectoryReference(dirId, -1);
}

// Changes a folder's count and answers the new value. A count of 0 is not stored, so the table
// lists only folders in use, and an unknown folder reads as 0.
int32_t AddDirectoryReference(int32_t dirId, int32_t delta)
{
    std::lock_guard guard(MSState::get().mutex);
    QHash<QString, int32_t> &references = MSState::get().references;
    const QString key = referenceKey(dirId);
    const auto found = references.constFind(key);
    if (found == references.constEnd() && delta > 0) {
        references.insert(key, delta);
        return delta;
    }
    int32_t count = (found == references.constEnd() ? 0 : *found) + delta;
    // A reference given back without having been taken must not leave a debt that would swallow
    // the next holder's reference.
    if (count < 0)
        count = 0;
    if (count == 0)
        references.remove(key);
    else
        references.insert(key, count);
    return count;
}

void CloseSomeDirs()
{
    std::lock_guard guard(MSState::get().mutex);
    ErrorScope err(QStringLiteral("MS.CloseSomeDirs"));
    QList<QVariantList> rows;
    if (!err.step(10, [&] {
            rows = select(u"SELECT nMSDirID, nDirNo FROM MetastockDirectory WHERE nDirNo > 0 AND"
                          u" nDirectDataSourceID = ? ORDER BY nMSDirID",
                          {Source()});
        }))
        return;
    // Only folders nobody holds: a cursor or chart that took a reference keeps its folder open.
    int visited = 0;
    for (const QVariantList &row : rows) {
        const int32_t dirId = row.value(0).toInt();
        if (AddDirectoryReference(dirId, 0) > 0)
            continue;
        closeInLibrary(uint8_t(row.value(1).toInt()), dirId);
        // Closing several at once spares the next opens from coming back here each time. Folders
        // with the lowest ids go first, not those unused longest.
        if (++visited >= MSLimits::FoldersClosedAtLimit)
            break;
    }
}

void CloseAllDirectories()
{
    std::lock_guard guard(MSState::get().mutex);
    QList<QVariantList> rows;
    try {
        rows = select(u"SELECT nMSDirID, nDirNo FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                      u" ORDER BY nMSDirID",
                      {Source()});
    } catch (const RtException &) {
        // Without the list there is nothing to close, and the error is dropped without a report.
        return;
    }
    ErrorScope err(QStringLiteral("MS.CloseAllDirectories"));
    for (const QVariantList &row : rows) {
        const int number = row.value(1).toInt();
        // A number of Null, as MSData::Initialise leaves it, also reads as 0 here and counts as
        // closed.
        if (number == 0)
            continue;
        const int32_t id = row.value(0).toInt();
        CloseDirectory(uint8_t(number), id);
        if (!err.step(10, [&] { exec(u"UPDATE MetastockDirectory SET nDirNo = 0 WHERE nMSDirID = ?", {id}); }))
            return;
    }
}

void ReportMSError(int16_t code, const QString &sub, const QString &details)
{
    // The library's errors are negative; 0 and positive codes are ignored, so callers may pass a
    // result unchecked.
    if (code >= 0)
        return;
    // On a run's worker thread the chart goes back to the calling thread, which reads it again
    // and logs the error once, as a run on one thread does.
    if (ErrorTrap *trap = ErrorTrap::active()) {
        trap->count();
        return;
    }
    QString line = QStringLiteral("MSFL Error: ") + libraryText(code).trimmed() + QStringLiteral(" in sub: ") +
                   sub.trimmed();
    if (!details.isEmpty())
        line += QStringLiteral(" Details ---> ") + details;
    // This goes to the log alone. Telling the user about a folder that does not open is the work
    // of ShowOpenDirError.
    Utilities::PrintLogFileMessage(line);
}

void ShowOpenDirError(const QString &dir, int16_t code)
{
    // An attempt made under a trap is made again where it is reported.
    if (ErrorTrap *trap = ErrorTrap::active()) {
        trap->count();
        return;
    }
    QString text = Language::GetMessage(MSText::OpenError, {dir});
    MetaStockPrompts::Icon icon = MetaStockPrompts::Icon::Exclamation;
    int help = 0;
    // Refused access gets its own advice and a help page. The three codes for a missing or
    // unsuitable folder suggest removing the reference, and any other code shows the library's own
    // text.
    if (code == MsflCode::AccessDenied) {
        text += QStringLiteral("\r\n\r\n") + Language::GetMessage(MSText::OpenErrorAccess, {}) + u' ';
        help = MSLimits::OpenHelpContext;
    } else if (code == MsflCode::NoFolderGiven || code == MsflCode::FolderMissing ||
               code == MsflCode::NotMetaStockFolder) {
        text += QStringLiteral("\r\n\r\n") +
                Language::GetString(MSText::OpenErrorMissing,
                                    QStringLiteral("If this folder no longer exists or does not contain Metastock "
                                                   "data you must delete the reference to this folder in the Direct "
                                                   "Data Source Setup screen."));
    } else {
        text += QStringLiteral("\r\n\r\n") + Language::GetMessage(MSText::OpenErrorOther, {libraryText(code)});
    }
    MetaStockPrompts::current().notify(Language::GetString(MSText::MetastockError, QStringLiteral("Metastock Error")),
                                       text, icon, help);
}

} // namespace MS
