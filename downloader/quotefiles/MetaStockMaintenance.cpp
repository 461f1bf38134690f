#include "downloader/quotefiles/MetaStockMaintenance.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <vector>

bool SortColumns(MetaStockColumns &c, bool removeDuplicates, bool byDateOnly)
{
    const qsizetype n = c.dates.size();
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // A stable sort, so of equal keys the later-added row always comes last and survives.
    std::stable_sort(order.begin(), order.end(), [&c, byDateOnly](qsizetype a, qsizetype b) {
        if (c.dates[a] != c.dates[b])
            return c.dates[a] < c.dates[b];
        return !byDateOnly && c.times[a] < c.times[b];
    });
    MetaStockColumns sorted = c.reordered(order);
    if (removeDuplicates) {
        for (qsizetype i = 0; i + 1 < n; ++i) {
            const bool same = sorted.dates[i] == sorted.dates[i + 1]
                && (byDateOnly || sorted.times[i] == sorted.times[i + 1]);
            if (same)
                sorted.close[i] = -1.0f;
        }
    }
    c = std::move(sorted);
    return true;
}

bool FolderExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir() && !info.isSymLink() && info.isWritable() && !info.isHidden();
}

bool DeleteFolderFiles(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}
