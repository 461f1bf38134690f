#include "platform/jet/JetDatabase.h"

#include "platform/jet/JetConnection.h"
#include "platform/jet/JetDdl.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetLogWrites.h"
#include "platform/jet/JetMapping.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/FileWrites.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

namespace {

// Case-free comparison as Jet databases compare texts; ASCII texts take a fast path.
int compareText(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    const int n = std::min(lengthA, lengthB);
    bool ascii = true;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = pa[i], cb = pb[i];
        if ((ca | cb) & 0x80) {
            ascii = false;
            break;
        }
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (ascii) {
        const bool restAscii = [&] {
            for (int i = n; i < lengthA; ++i)
                if (pa[i] & 0x80)
                    return false;
            for (int i = n; i < lengthB; ++i)
                if (pb[i] & 0x80)
                    return false;
            return true;
        }();
        if (restAscii)
            return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
    }
    const QString sa = QString::fromUtf8(reinterpret_cast<const char *>(pa), lengthA);
    const QString sb = QString::fromUtf8(reinterpret_cast<const char *>(pb), lengthB);
    const int c = sa.compare(sb, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void caseFunction(sqlite3_context *context, int, sqlite3_value **args, bool upper)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const QString value = QString::fromUtf8(text, sqlite3_value_bytes(args[0]));
    const QByteArray result = (upper ? value.toUpper() : value.toLower()).toUtf8();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

void uCase(sqlite3_context *c, int n, sqlite3_value **v) { caseFunction(c, n, v, true); }
void lCase(sqlite3_context *c, int n, sqlite3_value **v) { caseFunction(c, n, v, false); }

} // namespace

sqlite3_stmt *JetConnection::acquire(const QString &sql, int *resultCode)
{
    auto it = idle.find(sql);
    if (it != idle.end() && !it->isEmpty()) {
        *resultCode = SQLITE_OK;
        return it->takeLast();
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    *resultCode = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                     &stmt, nullptr);
    if (*resultCode != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void JetConnection::giveBack(const QString &sql, sqlite3_stmt *stmt)
{
    if (!db) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    idle[sql].append(stmt);
}

void JetConnection::closeAll()
{
    for (auto &list : idle)
        for (sqlite3_stmt *stmt : list)
            sqlite3_finalize(stmt);
    idle.clear();
    if (db)
        sqlite3_close_v2(db);
    db = nullptr;
}

JetDatabase::JetDatabase() = default;

JetDatabase::~JetDatabase()
{
    close();
}

JetDatabase::JetDatabase(JetDatabase &&other) noexcept
    : m_connection(std::move(other.m_connection)), m_path(std::move(other.m_path)),
      m_recordsAffected(other.m_recordsAffected), m_depth(other.m_depth)
{
    other.m_depth = 0;
}

JetDatabase &JetDatabase::operator=(JetDatabase &&other) noexcept
{
    if (this != &other) {
        close();
        m_connection = std::move(other.m_connection);
        m_path = std::move(other.m_path);
        m_recordsAffected = other.m_recordsAffected;
        m_depth = other.m_depth;
        other.m_depth = 0;
    }
    return *this;
}

RtStatus JetDatabase::open(const QString &path)
{
    if (!QFileInfo::exists(path))
        return JetError::make(JetError::CouldNotFindFile, path);
    return openWith(path, SQLITE_OPEN_READWRITE, true);
}

RtStatus JetDatabase::openReadOnly(const QString &path)
{
    // Opened read-write so that the WAL index can be shared; refusing writes keeps it a reader.
    if (RtStatus status = openWith(path, SQLITE_OPEN_READWRITE, false))
        return status;
    if (RtStatus status = executeScript(QStringLiteral("PRAGMA query_only=1;"))) {
        close();
        return status;
    }
    return std::nullopt;
}

RtStatus JetDatabase::create(const QString &path)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
}

RtStatus JetDatabase::openWith(const QString &path, int flags, bool writes)
{
    // The engine's count of its memory takes one lock for every allocation of every connection,
    // which the readers of a run on many threads would all wait for. Only possible before the
    // engine's first use; later it leaves the count on.
    static const int memoryCountOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)memoryCountOff;
    close();
    sqlite3 *db = nullptr;
    // Every connection opens the file a symbolic link names, resolved here, so that all of them
    // share one log and one index beside that file, whatever the engine makes of links: two
    // logs of one database would each hold commits the other connections never see.
    const QString file = QFileInfo(FileWrites::WriteTarget(path)).absoluteFilePath();
    // A writer's commits reach its log in one write each; a reader never writes the log.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX, writes ? JetLogWrites::fileSystem() : nullptr);
    if (rc != SQLITE_OK) {
        const RtError error = JetError::fromConnection(db, rc);
        sqlite3_close_v2(db);
        return error;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF8, nullptr, compareText, nullptr);
    sqlite3_create_function_v2(db, "UCase", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, uCase,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "LCase", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, lCase,
                               nullptr, nullptr, nullptr);
    m_connection = std::make_shared<JetConnection>();
    m_connection->db = db;
    m_path = path;
    m_depth = 0;
    // A crash of the program loses nothing committed; a flushed commit syncs its log.
    // Price bars are read in long ranges: map the file and keep a larger page cache. A reader
    // works beside others on threads of one process: it reads into a small cache of its own
    // instead, and never maps the file, whose pages would count as the process's memory and
    // whose mapping and unmapping every thread of the process waits for.
    const QString pragmas = writes
        ? QStringLiteral("PRAGMA mmap_size=%1; PRAGMA cache_size=-32768;").arg(JetMapping::Bytes)
        : QStringLiteral("PRAGMA mmap_size=0; PRAGMA cache_size=-4096;");
    if (RtStatus status = executeScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ")
                                        + pragmas)) {
        close();
        return status;
    }
    // Touch the schema so that a file that is not a database is refused at once.
    if (RtStatus status = execute(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        close();
        return status;
    }
    return std::nullopt;
}

void JetDatabase::close()
{
    if (m_connection) {
        if (m_depth > 0 && m_connection->db)
            sqlite3_exec(m_connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_connection->closeAll();
        m_connection.reset();
    }
    m_depth = 0;
}

bool JetDatabase::isOpen() const
{
    return m_connection && m_connection->db;
}

sqlite3 *JetDatabase::handle() const
{
    return m_connection ? m_connection->db : nullptr;
}

RtStatus JetDatabase::execute(QStringView sql, const QVariantList &values)
{
    if (!isOpen())
        return JetError::make(JetError::InvalidArgument, QStringLiteral("database not open"));
    JetStatement statement(*this, sql);
    if (statement.status())
        return statement.status();
    statement.bindAll(values);
    while (statement.next()) {
    }
    if (statement.status())
        return statement.status();
    m_recordsAffected = sqlite3_changes64(m_connection->db);
    return std::nullopt;
}

RtStatus JetDatabase::executeScript(const QString &sql)
{
    if (!isOpen())
        return JetError::make(JetError::InvalidArgument, QStringLiteral("database not open"));
    char *message = nullptr;
    const int rc = sqlite3_exec(m_connection->db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString();
        sqlite3_free(message);
        return JetError::fromSqlite(sqlite3_extended_errcode(m_connection->db), text);
    }
    m_recordsAffected = sqlite3_changes64(m_connection->db);
    return std::nullopt;
}

int64_t JetDatabase::lastInsertId() const
{
    return isOpen() ? sqlite3_last_insert_rowid(m_connection->db) : 0;
}

RtStatus JetDatabase::beginTrans()
{
    // The outermost statements are prepared once and kept: a bulk writer commits often.
    if (RtStatus status = m_depth == 0 ? execute(u"BEGIN IMMEDIATE")
                                       : executeScript(QStringLiteral("SAVEPOINT jet_%1").arg(m_depth)))
        return status;
    ++m_depth;
    return std::nullopt;
}

RtStatus JetDatabase::commitTrans(bool flush)
{
    if (m_depth == 0)
        return JetError::make(JetError::TransactionNotBegun);
    if (m_depth > 1) {
        if (RtStatus status = executeScript(QStringLiteral("RELEASE jet_%1").arg(m_depth - 1)))
            return status;
        --m_depth;
        return std::nullopt;
    }
    RtStatus status = execute(u"COMMIT");
    // The engine refuses a change of its safety level inside a transaction, so a commit that
    // must reach the disk syncs the log itself once the commit is in it.
    if (flush && !status)
        status = syncLog();
    if (status) {
        // A failed COMMIT may leave the transaction open; never leave it dangling.
        if (!sqlite3_get_autocommit(m_connection->db))
            executeScript(QStringLiteral("ROLLBACK"));
        m_depth = 0;
        return status;
    }
    m_depth = 0;
    return std::nullopt;
}

RtStatus JetDatabase::syncLog()
{
    sqlite3_file *log = nullptr;
    if (sqlite3_file_control(m_connection->db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log
        || !log->pMethods)
        return std::nullopt;   // no log open: the commit went straight to the file
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_FULL);
    if (rc != SQLITE_OK)
        return JetError::fromSqlite(rc, QStringLiteral("The log could not be written to the disk."));
    return std::nullopt;
}

RtStatus JetDatabase::rollback()
{
    if (m_depth == 0)
        return JetError::make(JetError::TransactionNotBegun);
    if (m_depth > 1) {
        const int level = m_depth - 1;
        --m_depth;
        return executeScript(QStringLiteral("ROLLBACK TO jet_%1; RELEASE jet_%1").arg(level));
    }
    m_depth = 0;
    // The engine may already have rolled back after an I/O or disk-full error.
    if (isOpen() && sqlite3_get_autocommit(m_connection->db))
        return std::nullopt;
    return executeScript(QStringLiteral("ROLLBACK"));
}

RtStatus JetDatabase::reserveCounter(const QString &table, const QString &column, int64_t count, int64_t *first)
{
    const QString quotedTable = JetDdl::quoted(table);
    const QString quotedColumn = JetDdl::quoted(column);
    // The counter lives in sqlite_sequence, where SQLite's own AUTOINCREMENT keeps it.
    RtStatus status = execute(
        QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, (SELECT coalesce(max(%1), 0) FROM %2)) + ?2 WHERE name = ?1")
            .arg(quotedColumn, quotedTable),
        {table, qlonglong(count)});
    if (status)
        return status;
    if (m_recordsAffected == 0) {
        status = execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, coalesce(max(%1), 0) + ?2 FROM %2")
                             .arg(quotedColumn, quotedTable),
                         {table, qlonglong(count)});
        if (status)
            return status;
    }
    JetStatement s(*this, u"SELECT seq FROM sqlite_sequence WHERE name = ?");
    s.bindText(1, table);
    if (!s.next())
        return s.status() ? s.status() : RtStatus(JetError::make(JetError::ReservedError));
    *first = s.columnInt64(0) - count + 1;
    return std::nullopt;
}

void JetDatabase::setTriggersEnabled(bool enabled)
{
    if (isOpen())
        sqlite3_db_config(m_connection->db, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, nullptr);
}

bool JetDatabase::isInTransaction() const
{
    return isOpen() && !sqlite3_get_autocommit(m_connection->db);
}

bool JetDatabase::tableExists(const QString &table) const
{
    if (!isOpen())
        return false;
    JetStatement s(const_cast<JetDatabase &>(*this),
                   u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    s.bindText(1, table);
    return s.next();
}

bool JetDatabase::columnExists(const QString &table, const QString &column) const
{
    return columnNames(table).contains(column, Qt::CaseInsensitive);
}

bool JetDatabase::indexExists(const QString &table, const QString &jetIndex) const
{
    if (!isOpen())
        return false;
    JetStatement s(const_cast<JetDatabase &>(*this),
                   u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE");
    s.bindText(1, sqliteIndexName(table, jetIndex));
    return s.next();
}

QStringList JetDatabase::tableNames() const
{
    QStringList names;
    if (!isOpen())
        return names;
    JetStatement s(const_cast<JetDatabase &>(*this),
                   u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (s.next())
        names.append(s.columnText(0));
    return names;
}

QStringList JetDatabase::columnNames(const QString &table) const
{
    QStringList names;
    if (!isOpen())
        return names;
    JetStatement s(const_cast<JetDatabase &>(*this), u"SELECT name FROM pragma_table_info(?)");
    s.bindText(1, table);
    while (s.next())
        names.append(s.columnText(0));
    return names;
}

QString JetDatabase::sqliteIndexName(const QString &table, const QString &jetIndex)
{
    return table + QLatin1Char('.') + jetIndex;
}
