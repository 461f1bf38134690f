/*
 * Keeps the MetastockDirectory table in step with the MetaStock folders on disk, and each folder's
 * mirror portfolio with its row. InitializeCharts drives a full refresh: SaveDirsInRoot compares
 * the rows with a walk of the root, then the folders are opened, named and given their portfolios.
 * Methods that change the folder set raise the rescan flag in MSState, and a refresh that succeeds
 * clears it. SQL goes through select and exec, which throw RtException, so they belong inside an
 * ErrorScope step, whose false result ends the method. Initialize and ShutDown start and end the
 * file library and reset the folder bookkeeping.
 */
#include "charting/datasources/metastock/MS.h"

#include "charting/core/Errors.h"
#include "charting/core/Events.h"
#include "charting/core/Language.h"
#include "charting/core/genFileList.h"
#include "charting/database/ChartRemoval.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/msfl/Msfl.h"
#include "platform/settings/ProgramFolder.h"

#include <QFile>
#include <QRegularExpression>


// A function-local static, built on the first call and shared by all callers; the language makes
// that first construction thread-safe, but not later access to the fields.
MSState &MSState::get()
{
    static MSState state;
    return state;
}

namespace MSDetail {

// Throws when no database is set or it is closed, so callers need no null check. The reference is
// borrowed from the pointer in MSState: don't keep it across a SetCVNDatabase.
JetDatabase &database()
{
    MSState &s = MSState::get();
    if (!s.db || !s.db->isOpen())
        throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
    return *s.db;
}

// Does nothing when there is no current Events object, so the same code runs without a window;
// label and status do likewise.
void busy(bool on)
{
    if (Events *events = Events::current())
        events->SetMouseBusy(on);
}

void label(const QString &text)
{
    if (Events *events = Events::current())
        events->SetLabel(text);
}

void status(float fraction)
{
    if (Events *events = Events::current())
        events->SetStatus(fraction);
}

// The bytes are owned by the returned array: use constData within the same call expression, as
// IsMetastockDir does, or keep the array in a variable.
QByteArray libraryPath(const QString &dir)
{
    return QFile::encodeName(dir);
}

// Reads the whole result into memory, so the statement is finished before the caller starts. That
// lets callers delete rows from the table they have just listed. Values bind to the question marks
// in order.
QList<QVariantList> select(QStringView sql, const QVariantList &values)
{
    JetStatement statement(database(), sql);
    statement.bindAll(values);
    QList<QVariantList> rows;
    while (statement.next()) {
        QVariantList row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row.append(statement.column(c));
        rows.append(row);
    }
    // The loop also ends when a read fails. Without this check a partial list would pass for a
    // full one, and SaveDirsInRoot would insert folders that already have a row.
    if (statement.status())
        throw RtException(*statement.status());
    return rows;
}

void exec(QStringView sql, const QVariantList &values)
{
    if (const RtStatus status = database().execute(sql, values))
        throw RtException(*status);
}

} // namespace MSDetail

namespace {

using namespace MSDetail;

// Null and 0 both mean "no portfolio": SaveDirsInRoot stores null for it, AddDirectory stores 0.
bool isZero(const QVariant &value)
{
    return value.isNull() || value.toLongLong() == 0;
}

// With no row in Options the root is empty, which SaveDirsInRoot takes as nothing to scan.
QString readRoot(int32_t source)
{
    // The column name is one of two constants, never outside text.
    const QList<QVariantList> rows =
        select(QStringLiteral("SELECT [%1] FROM [Options]").arg(MS::GetRootDirField(source)));
    // The shipped database names the downloader's folders under the home ("~/MetaStock/").
    return rows.isEmpty() ? QString() : ProgramFolder::expandHome(rows.first().value(0).toString());
}

// False for an empty path, so test for emptiness before adding a separator, or an empty root would
// turn into "/".
bool endsWithSeparator(const QString &path)
{
    return path.endsWith(u'/') || path.endsWith(u'\\');
}

// Whether a folder lies in a root or below it, by whole folder names: "/data/ms-archive/" is
// not below "/data/ms". Letter case counts, as it does for the file system.
bool isBelow(const QString &dir, const QString &root)
{
    // Every string starts with the empty one, so an empty root has to be refused explicitly.
    if (root.isEmpty() || !dir.startsWith(root))
        return false;
    // For root "/data/ms" (8 characters), "/data/ms/us/" has '/' at index 8 and is below it, while
    // "/data/ms-archive/" has '-' there and is not. The size test must precede at(), which would
    // be out of range for the root itself.
    return endsWithSeparator(root) || dir.size() == root.size() || dir.at(root.size()) == u'/'
           || dir.at(root.size()) == u'\\';
}

// The mirror portfolio's name of a folder below the root: its folder names, deepest first.
QString portfolioNameFor(const QString &relative)
{
    // An empty relative path is the root folder itself, which has no folder names to build from.
    if (relative.isEmpty())
        return Language::GetString(MSText::RootPortfolio, QStringLiteral("Metastock"));
    QStringList pieces;
    // Leading, doubled and trailing separators give empty pieces, which are dropped: "US/Tech/"
    // splits into "US", "Tech" and "", and becomes "Tech, US".
    for (const QString &piece : relative.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (!piece.isEmpty())
            pieces.prepend(piece);
    return pieces.join(QStringLiteral(", "));
}

} // namespace

namespace MS {

void Initialize()
{
    ErrorScope err(QStringLiteral("MS.Initialize"));
    err.step(10, [] {
        // Kept in a variable so that the pointer passed to the library stays valid during the
        // call.
        const QByteArray name =
            Language::GetString(MSText::ProgramName, QStringLiteral("Corvane")).toLocal8Bit();
        const int32_t code = MSFL1_Initialize(name.constData(), "CorvaneApp", 8000);
        if (code != 0)
            ReportMSError(int16_t(code), QStringLiteral("Initialize"));
    });
    MSState &s = MSState::get();
    s.references.clear();
    s.referencesReady = true;
}

void ShutDown()
{
    // Errors are ignored here: the program is ending its data.
    const int32_t code = MSFL1_Shutdown();
    if (code != 0)
        ReportMSError(int16_t(code), QStringLiteral("ShutDown"));
    MSState &s = MSState::get();
    // The folder tables are cleared under one lock, so a thread that also takes it can't see some
    // emptied and others not. The database, source and rescan flag stay as they are.
    std::lock_guard guard(s.mutex);
    s.references.clear();
    s.referencesReady = false;
    s.openFolders = 0;
    s.openNumbers.clear();
    s.heldFolders.clear();
    s.heldCharts.clear();
}

void SetCVNDatabase(std::shared_ptr<JetDatabase> db)
{
    MSState::get().db = std::move(db);
}

std::shared_ptr<JetDatabase> CVNDatabase()
{
    return MSState::get().db;
}

void SetSource(int32_t source)
{
    MSState::get().source = source;
}

int32_t Source()
{
    return MSState::get().source;
}

// Raised by AddDirectory, KeepOnlyDirectories, DeleteAllDirectories and DeleteMSDirectory; it
// stays up after a failed InitializeCharts, so the refresh is still due.
bool RefreshRequired()
{
    return MSState::get().rescan;
}

QString GetRootDirField(int32_t source)
{
    // Any source other than Online uses the MetaStock root column.
    return source == DataSourceIds::Online ? DBSchema::Options::sTKHRootDir : DBSchema::Options::sMSRootDir;
}

// The order matters: the rows must match the disk before the folders are opened, and a failing
// step skips the rest. SaveDirsInRoot may itself raise the rescan flag by deleting folders, so the
// flag is cleared last.
bool InitializeCharts()
{
    bool answer = true;
    busy(true);
    if (!SaveDirsInRoot(Source()))
        answer = false;
    else if (!OpenAllDirectories(0.0f, 0.7f))
        answer = false;
    else {
        NameDuplicatesBetter();
        if (!UpdatePortfolios(0.7f, 0.3f))
            answer = false;
        else
            MSState::get().rescan = false;
    }
    // Failures reach this point too, so the busy pointer is released and the progress ends full
    // either way.
    busy(false);
    status(1.0f);
    return answer;
}

void ShutDownCharts()
{
    busy(true);
    CloseAllDirectories();
    busy(false);
}

bool SaveDirsInRoot(int32_t source)
{
    ErrorScope err(QStringLiteral("MS.SaveDirsInRoot"));
    QString root;
    if (!err.step(10, [&] { root = readRoot(source); }))
        return false;
    // No root is not a failure: the registered folders are left alone rather than all being judged
    // vanished.
    if (root.isEmpty())
        return true;
    // GetMSDirs appends names straight to the path, and the portfolio name is cut off at
    // root.size(); both need the separator at the end.
    if (!endsWithSeparator(root))
        root += u'/';

    QStringList found;
    GetMSDirs(root, found);
    // Runs parallel to found: true at an index means that folder already has a row.
    QList<bool> marked(found.size(), false);

    // Registered folders of the source below the root that are no longer found.
    QList<QVariantList> rows;
    if (!err.step(20, [&] {
            rows = select(u"SELECT nMSDirID, sDir FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                          u" ORDER BY nMSDirID",
                          {source});
        }))
        return false;
    QList<int32_t> vanished;
    QString listing;
    for (const QVariantList &row : rows) {
        const QString dir = row.value(1).toString();
        // Folders registered outside the root were not searched for, so their absence from found
        // says nothing.
        if (!isBelow(dir, root))
            continue;
        // An exact text match, trailing separator included, so a row must hold the path in the
        // form GetMSDirs builds.
        const qsizetype at = found.indexOf(dir);
        if (at >= 0) {
            marked[at] = true;
            continue;
        }
        vanished.append(row.value(0).toInt());
        // With a limit of N, the first N folders are named, number N+1 adds a single "..." and
        // later ones add nothing. Folders left out of the text are still in vanished and go with
        // the rest on a Yes.
        if (vanished.size() <= MSLimits::MaxVanishedListed)
            listing += row.value(1).toString() + QStringLiteral("\r\n");
        else if (vanished.size() == MSLimits::MaxVanishedListed + 1)
            listing += QStringLiteral("...\r\n");
    }
    if (!vanished.isEmpty()) {
        const bool one = vanished.size() == 1;
        const QString text =
            (one ? Language::GetString(MSText::OneVanished, QStringLiteral("The following Metastock folder appears to "
                                                                          "have been removed from your computer:"))
                 : Language::GetString(MSText::SeveralVanished,
                                       QStringLiteral("A number of existing Metastock folders appear to have been "
                                                      "removed from your computer. These folders include:"))) +
            QStringLiteral("\r\n\r\n") + listing + QStringLiteral("\r\n") +
            (one ? Language::GetString(MSText::AskOne, QStringLiteral("Would you like this folder to be removed from "
                                                                     "Corvane? Answer No if you believe this to be "
                                                                     "an error."))
                 : Language::GetString(MSText::AskSeveral,
                                       QStringLiteral("Would you like these directories to be deleted from Corvane? "
                                                      "Answer No if you believe this to be an error.")));
        const QString title = Language::GetString(MSText::RemoveFoldersTitle, QStringLiteral("Remove Folders"));
        // A No is not recorded, so the question returns at the next scan while the folders are
        // still missing.
        if (MetaStockPrompts::current().askYesNo(title, text)) {
            for (int32_t id : vanished)
                DeleteMSDirectory(id);
        }
    }

    // New folders get a row and a mirror portfolio named after them.
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (marked[i])
            continue;
        const QString &dir = found[i];
        // For root "/data/ms/" and folder "/data/ms/US/Tech/" the name is built from "US/Tech/",
        // giving "Tech, US".
        const int32_t portfolioId = GetPortfolio(portfolioNameFor(dir.mid(root.size())), source);
        JetDatabase *db = nullptr;
        const bool carryOn = err.step(40, [&] {
            db = &database();
            if (const RtStatus s = db->beginTrans())
                return s;
            RtStatus s = db->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID, nPortfolioID)"
                                     u" VALUES (?, ?, ?)",
                                     {dir, source, portfolioId != 0 ? QVariant(portfolioId) : QVariant()});
            // A set status means an error, so the commit runs only after a good insert, and a
            // failed insert or commit is rolled back. The status is returned so that the step can
            // report it.
            if (!s)
                s = db->commitTrans(true);
            if (s)
                db->rollback();
            return s;
        });
        // Folders inserted in earlier rounds are already committed; the next scan finds their rows
        // and marks them.
        if (!carryOn)
            return false;
    }
    return true;
}

// Lists a folder before those inside it and goes on below a MetaStock folder, so nested ones are
// found too. The path must end with a separator.
void GetMSDirs(const QString &dir, QStringList &list)
{
    if (IsMetastockDir(dir))
        list.append(dir);
    genFileList folders;
    folders.setDirectory(dir);
    folders.setSpec(QStringLiteral("*"));
    folders.setDirList(true);
    folders.SetupFilenames();
    for (const QString &name : folders.names())
        GetMSDirs(dir + name + u'/', list);
}

// The same walk as GetMSDirs, but it stops at the first hit; a tree without a MetaStock folder is
// walked in full.
bool CheckRootDirs(const QString &dir)
{
    if (IsMetastockDir(dir))
        return true;
    genFileList folders;
    folders.setDirectory(dir);
    folders.setSpec(QStringLiteral("*"));
    folders.setDirList(true);
    folders.SetupFilenames();
    for (const QString &name : folders.names())
        if (CheckRootDirs(dir + name + u'/'))
            return true;
    return false;
}

bool IsMetastockDir(const QString &dir)
{
    MetaStockDirStatus status;
    // The size field is filled in before the call, since the library receives the structure with
    // it.
    status.size = int32_t(sizeof(MetaStockDirStatus));
    const int32_t code = MSFL1_GetDirectoryStatus(0, libraryPath(dir).constData(), &status);
    // A failing status call counts as "not a MetaStock folder". A registered folder that can't be
    // examined therefore looks vanished to SaveDirsInRoot, and the user's answer there decides
    // whether its charts go.
    return code == 0 && status.isMetaStockDir != 0;
}

void UpdateRootDir(int32_t source, const QString &root)
{
    ErrorScope err(QStringLiteral("MS.UpdateRootDir"));
    QString oldRoot;
    // The old root must be read before StoreRootDir overwrites it.
    if (!err.step(10, [&] { oldRoot = readRoot(source); }))
        return;
    QList<QVariantList> rows;
    if (!err.step(20, [&] {
            rows = select(u"SELECT nMSDirID, sDir FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                          u" ORDER BY nMSDirID",
                          {source});
        }))
        return;
    // Folders below the old root but not below the new one go. Nothing goes without an old
    // root: an empty one would hold every path.
    const QString oldPrefix = oldRoot.trimmed();
    const QString newPrefix = root.trimmed();
    for (const QVariantList &row : rows) {
        const QString dir = row.value(1).toString();
        // Moving from "/data/ms" to "/data/ms/us" deletes "/data/ms/uk/" and keeps "/data/ms/us/".
        // An empty new root holds no folder, so everything below the old one goes, without a
        // question to the user.
        if (isBelow(dir, oldPrefix) && !isBelow(dir, newPrefix))
            DeleteMSDirectory(row.value(0).toInt());
    }
    StoreRootDir(source, root);
}

void StoreRootDir(int32_t source, const QString &root)
{
    ErrorScope err(QStringLiteral("MS.StoreRootDir"));
    // Stored before the scan because SaveDirsInRoot reads the root back from Options; a failed
    // update skips the scan.
    if (!err.step(10, [&] {
            exec(QStringLiteral("UPDATE [Options] SET [%1] = ?").arg(GetRootDirField(source)), {root.trimmed()});
        }))
        return;
    SaveDirsInRoot(source);
}

// Returns the folder's row id, or 0 on failure. A folder already registered for the source keeps
// its row and id, so its charts stay linked.
int32_t AddDirectory(int32_t source, const QString &dir, const QString &portfolio)
{
    ErrorScope err(QStringLiteral("MS.AddDirectory"));
    MSState::get().rescan = true;
    int32_t id = 0;
    QVariant oldPortfolio;
    if (!err.step(10, [&] {
            const QList<QVariantList> rows =
                select(u"SELECT nMSDirID, sDir, nPortfolioID FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                       u" ORDER BY nMSDirID",
                       {source});
            for (const QVariantList &row : rows) {
                if (row.value(1).toString() == dir) {
                    id = row.value(0).toInt();
                    oldPortfolio = row.value(2);
                    // Leaves the lambda only: the insert is skipped and the method goes on with
                    // the id just found.
                    return;
                }
            }
            exec(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, ?)", {dir, source});
            id = int32_t(database().lastInsertId());
        }))
        return 0;
    bool lookedUp = true;
    const int32_t portfolioId = portfolio.isEmpty() ? 0 : GetPortfolio(portfolio, source, lookedUp);
    // A failed look-up says nothing about the portfolio: the row keeps the one it names, with
    // the user's links to it, and the folder is not reported as stored.
    if (!lookedUp)
        return 0;
    // Must run before the update below, because DeleteMSPortfolio reads the portfolio from the
    // folder's row. Going from portfolio 12 to 15 removes 12 unless another folder names it; an
    // empty portfolio name gives 0 and drops the old one as well.
    if (!isZero(oldPortfolio) && oldPortfolio.toInt() != portfolioId)
        DeleteMSPortfolio(id);
    if (!err.step(20, [&] {
            exec(u"UPDATE MetastockDirectory SET nPortfolioID = ? WHERE nMSDirID = ?", {portfolioId, id});
        }))
        return 0;
    return id;
}

// Returns the wanted folders that have a row, so the caller can tell which are still to be added.
// An empty dirs deletes every folder of the source; a failed read deletes none and returns an
// empty list.
QStringList KeepOnlyDirectories(int32_t source, const QStringList &dirs)
{
    ErrorScope err(QStringLiteral("MS.KeepOnlyDirectories"));
    MSState::get().rescan = true;
    QList<QVariantList> rows;
    if (!err.step(10, [&] {
            rows = select(u"SELECT nMSDirID, sDir FROM MetastockDirectory WHERE nDirectDataSourceID = ?"
                          u" ORDER BY nMSDirID",
                          {source});
        }))
        return {};
    QStringList kept;
    for (const QVariantList &row : rows) {
        const QString dir = row.value(1).toString();
        if (dirs.contains(dir))
            kept.append(dir);
        else
            DeleteMSDirectory(row.value(0).toInt());
    }
    return kept;
}

void DeleteAllDirectories(int32_t source)
{
    ErrorScope err(QStringLiteral("MS.DeleteAllDirectories"));
    MSState::get().rescan = true;
    QList<QVariantList> rows;
    if (!err.step(10, [&] {
            rows = select(u"SELECT nMSDirID FROM MetastockDirectory WHERE nDirectDataSourceID = ? ORDER BY nMSDirID",
                          {source});
        }))
        return;
    // Each folder is deleted in its own transaction, so one that fails doesn't undo the others.
    for (const QVariantList &row : rows)
        DeleteMSDirectory(row.value(0).toInt());
}

void DeleteMSDirectory(int32_t dirId)
{
    ErrorScope err(QStringLiteral("MS.DeleteMSDirectory"));
    MSState::get().rescan = true;
    // Declared outside the steps because the rollback at the end needs it after they have
    // finished.
    JetDatabase *db = nullptr;
    if (!err.step(10, [&] {
            db = &database();
            return db->beginTrans();
        }))
        return;
    const QVariantList id{dirId};
    // The steps run in order and stop at the first that returns false, with the commit last. The
    // portfolio must go before the folder's row, since DeleteMSPortfolio looks it up there.
    const bool done =
        err.step(20, [&] {
            for (const QVariantList &chart : select(u"SELECT nChartID FROM Charts WHERE nMSDirID = ?", id))
                if (const RtStatus status = ChartRemoval::DeleteChart(*db, chart.value(0).toLongLong()))
                    throw RtException(*status);
        }) &&
        err.step(60, [&] { DeleteMSPortfolio(dirId); }) &&
        err.step(70, [&] { exec(u"DELETE FROM MetastockDirectory WHERE nMSDirID = ?", id); }) &&
        err.step(80, [&] { return db->commitTrans(true); });
    // A folder left half deleted after Abort would lose charts but keep its row.
    if (!done && db->transactionDepth() > 0)
        db->rollback();
}

// Opens no transaction of its own and leaves the folder's row in place; its callers delete or
// update that row next.
void DeleteMSPortfolio(int32_t dirId)
{
    ErrorScope err(QStringLiteral("MS.DeleteMSPortfolio"));
    err.step(10, [&] {
        const QList<QVariantList> rows =
            select(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?", {dirId});
        if (rows.isEmpty() || isZero(rows.first().value(0)))
            return;
        const int32_t portfolioId = rows.first().value(0).toInt();
        const QList<QVariantList> sharing =
            select(u"SELECT COUNT(*) FROM MetastockDirectory WHERE nPortfolioID = ?", {portfolioId});
        // The count includes this folder's own row: 1 means it is the sole user, 2 or more that
        // another folder still needs the portfolio.
        if (sharing.value(0).value(0).toInt() > 1)
            return;
        DBGeneral::DeletePortfolio(database(), portfolioId);
    });
}

} // namespace MS
