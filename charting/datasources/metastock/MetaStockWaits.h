#pragma once

#include <QString>

// How the program's reads meet a MetaStock file that another program (the downloader) holds.
// On the window thread a read inside work waits with the window live: messages run, the status
// bar says who holds the file, and Escape ends the wait; a look outside work (the data poll's)
// does not wait at all and is made again later. Either way a read that did not get the file says so in the
// status bar, naming whoever holds the file as long as anybody does. Other reads wait as the library does. A folder on a file system without locks is
// noted once in the session log.
namespace MetaStockWaits {

// From the window thread, once the status bar is installed.
void install();
void remove();

// What a read or write of the program, on any thread, waits for now: the file another program
// holds and who holds it, in the status bar's words; empty while nothing waits.
QString waitUnderWay();
// The same for the work of one owner alone (WorkOwner): a run and the threads working for it.
QString waitUnderWay(const void *owner);

// While one lives, the window thread's reads outside work are looks: a file another program
// holds is not waited for.
class LookOnly
{
public:
    LookOnly();
    ~LookOnly();
    LookOnly(const LookOnly &) = delete;
    LookOnly &operator=(const LookOnly &) = delete;
};

} // namespace MetaStockWaits
