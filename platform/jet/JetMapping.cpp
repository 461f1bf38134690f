#include "platform/jet/JetMapping.h"

#include "platform/jet/JetDatabase.h"

#include <sqlite3.h>

namespace JetMapping {

void releasePages(const JetDatabase &db)
{
    sqlite3 *handle = db.handle();
    if (!handle)
        return;
    // Pages past the mapped size (or of a connection that maps nothing) are read into the
    // page cache, which would fill up to its size and stay so for as long as the connection
    // lives; the pages no statement holds and no open write needs are let go.
    sqlite3_db_release_memory(handle);
    // -1 asks the size without changing it; a connection that maps nothing has nothing more to
    // release.
    sqlite3_int64 mapped = -1;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_MMAP_SIZE, &mapped) != SQLITE_OK || mapped <= 0)
        return;
    // A size of 0 unmaps the file; the former size lets the next read map it afresh.
    sqlite3_int64 size = 0;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_MMAP_SIZE, &size);
    size = mapped;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_MMAP_SIZE, &size);
}

UnmappedReads::UnmappedReads(const JetDatabase &db) : m_handle(db.handle())
{
    sqlite3_int64 mapped = -1;
    if (!m_handle || sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_MMAP_SIZE, &mapped) != SQLITE_OK
        || mapped <= 0)
        return;
    // The engine keeps the mapping while pages of it are held; giving the size back then
    // changes nothing either.
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_MMAP_SIZE, &size) == SQLITE_OK)
        m_mapped = mapped;
}

UnmappedReads::~UnmappedReads()
{
    if (m_mapped <= 0)
        return;
    sqlite3_int64 size = m_mapped;
    sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_MMAP_SIZE, &size);
}

} // namespace JetMapping
