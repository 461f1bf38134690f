/*
 * Selection comes first because SortRecords takes no path: it works on the security
 * FindSecurityByPath has selected in the writer.
 */
#include "downloader/quotefiles/SecuritySorter.h"

#include "downloader/quotefiles/CMetaStockWriter.h"

int32_t SecuritySorter::SortSecurity(CMetaStockWriter &writer, const QString &dataPath, bool removeDuplicates)
{
    const int32_t found = writer.FindSecurityByPath(dataPath);
    if (found < 0)
        return found;
    return writer.SortRecords(removeDuplicates);
}
