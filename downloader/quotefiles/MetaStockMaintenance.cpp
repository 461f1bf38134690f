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
    MetaStockColumns sorted;
    sorted.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype from = order[size_t(i)];
        sorted.dates[i] = c.dates[from];
        sorted.times[i] = c.times[from];
        sorted.open[i] = c.open[from];
        sorted.high[i] = c.high[from];
        sorted.low[i] = c.low[from];
        sorted.close[i] = c.close[from];
        sorted.volume[i] = c.volume[from];
        sorted.openInterest[i] = c.openInterest[from];
    }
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
