/*
 * Turns each price gap into a download list of its own with one symbol, one folder and one date
 * range, and sets the run to fill gaps and close afterwards.
 */
#include "downloader/engine/GapFill.h"

#include "downloader/engine/CDownloadRun.h"

namespace GapFill {

void AddGapLists(CDownloadRun &run, const QList<GapFillList> &gaps)
{
    run.m_bFillGaps = true;
    run.m_bCloseWhenDone = true;
    for (const GapFillList &gap : gaps) {
        CDownloadList *list = run.AddDownloadList();
        // Without a new list the loop ends: lists added so far stay in the run, later gaps are
        // left out.
        if (!list)
            break;
        list->m_symbols.append(gap.symbol);
        list->m_storeSymbols.append(gap.symbol);
        list->m_storeNames.append(gap.symbol);
        list->m_strMetaStockFolder = gap.folder;
        list->m_strTextFolder = gap.folder;
        list->m_strFrom = gap.from;
        list->m_strTo = gap.to;
        list->m_bMetaStockByLetter = false;
        list->m_bTextByLetter = false;
    }
}

} // namespace GapFill
