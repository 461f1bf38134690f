#pragma once

#include <cstdint>

class JetDatabase;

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

} // namespace JetMapping
