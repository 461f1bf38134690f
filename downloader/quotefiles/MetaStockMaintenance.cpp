/*
 * Sorts price columns by date and time, marking repeated rows, and checks or deletes folders. The
 * marked rows stay in the columns, so their number does not change.
 */
#include "downloader/quotefiles/MetaStockMaintenance.h"

#include "downloader/base/CShellFileTask.h"
#include "downloader/quotefiles/TextHelpers.h"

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
        // Sorted rows of equal keys are neighbours, so comparing each with the next is enough: of
        // three equal rows the first two are marked and the third stays.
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
    // A linked, hidden or read-only folder answers false although it is there.
    return info.exists() && info.isDir() && !info.isSymLink() && info.isWritable() && !info.isHidden();
}

bool DeleteFolderFiles(const QString &folderText)
{
    const QString folder = TextHelpers::StripTrailingBackslash(folderText);
    if (!CShellFileTask::MayRemove(folder))
        return false;
    const QFileInfo info(folder);
    // A folder already gone counts as deleted. A link whose target is missing does not exist for
    // QFileInfo either, so it is asked for separately and still removed.
    if (!info.exists() && !info.isSymLink())
        return true;
    CShellFileTask task;
    task.AddSource(info.isSymLink() ? folder : folder + QStringLiteral("/*.*"));
    task.SetOperation(CShellFileTask::Delete, true, false, false, true, false, false, false);
    if (!task.Execute())
        return false;
    // QFileInfo keeps what it read before the deletion, so a removed link still answers as one.
    // rmdir takes only an empty folder, so anything left inside makes the result false.
    return info.isSymLink() || QDir().rmdir(folder);
}
