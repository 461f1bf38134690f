#pragma once

#include <cstdint>

class JetDatabase;
struct sqlite3;

// How a connection maps the database file into memory. Price bars are read in long ranges, so
// the program's own connections read through a mapping of the file (readers beside it on other
// threads do not); but mapped pages count as the process's own memory for as long as they stay
// mapped, so a run that reads every chart lets go of them as it goes.
namespace JetMapping {

// The most of the file a connection maps.
constexpr int64_t Bytes = 1073741824;

// Lets go of the pages the connection has read through its mapping, and of those its page
// cache holds that no statement uses and no open write needs; the file is mapped again at the
// next read. Keeps the mapping while a statement still holds mapped pages; does nothing on a
// closed connection.
void releasePages(const JetDatabase &db);

// While one lives, the connection reads through its page cache instead of its mapping: rows
// found one by one lie on scattered pages, and a page met first through the mapping costs a
// fault, several times the read of it. The mapping comes back when it goes; does nothing while
// a statement holds mapped pages, or on a connection that maps nothing.
class UnmappedReads
{
public:
    explicit UnmappedReads(const JetDatabase &db);
    ~UnmappedReads();
    UnmappedReads(const UnmappedReads &) = delete;
    UnmappedReads &operator=(const UnmappedReads &) = delete;

private:
    sqlite3 *m_handle = nullptr;
    int64_t m_mapped = 0;   // the size to map again; 0 when nothing was changed
};

} // namespace JetMapping
