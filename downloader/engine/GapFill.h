#pragma once

#include "downloader/quotefiles/TestResultRows.h"

#include <QList>

class CDownloadRun;

// The gap-filling download of the price-data test's results: one gap list per security with
// its missing date range, run by a download window that closes when done.
namespace GapFill {

void AddGapLists(CDownloadRun &run, const QList<GapFillList> &gaps);

} // namespace GapFill
