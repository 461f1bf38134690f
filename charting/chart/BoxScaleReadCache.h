#pragma once

#include "charting/chart/BoxScaleStore.h"

#include <QHash>

#include <mutex>

// The box scale store of one analysis run: it answers the reads of every chart after the first
// from memory, so the Options row and the grid papers are read once per run, not once per
// chart. It reads through the store the program has installed at the moment of each call and
// forgets what it holds when that store changes or anything is written through it. Only
// successful reads are kept: a failing read fails again for every chart, as without the cache.
// Safe to share between threads.
class BoxScaleReadCache : public BoxScaleStore
{
public:
    BoxScaleReadCache() = default;

    // This cache over the installed store; nullptr when none is installed.
    BoxScaleStore *overCurrent();
    // What this cache does not hold yet it asks of shared (the run's cache, which outlives this
    // one) rather than of the installed store itself: the threads of one run read each row once
    // between them, each keeping its own copy to answer later reads without the shared lock.
    void readThrough(BoxScaleReadCache *shared);

    RtStatus readGridPaper(int32_t id, std::optional<GridPaperRecord> &row) override;
    RtStatus readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows) override;
    RtStatus readGridPapers(std::vector<GridPaperRecord> &rows) override;
    RtStatus readOptions(const QStringList &columns, QVariantList &values) override;
    RtStatus gridPaperNameExists(const QString &name, int32_t excludingId, bool &exists) override;
    RtStatus saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                           const std::vector<GridIncrementRecord> &rows) override;
    RtStatus deleteGridPaper(int32_t id) override;

private:
    // The installed store, with what was held over another one dropped; call under the lock.
    BoxScaleStore *inner();
    void forget();

    std::mutex m_lock;
    BoxScaleStore *m_inner = nullptr;
    BoxScaleReadCache *m_shared = nullptr;
    QHash<int32_t, std::optional<GridPaperRecord>> m_papers;
    QHash<int32_t, std::vector<GridIncrementRecord>> m_increments;
    std::optional<std::vector<GridPaperRecord>> m_paperList;
    QHash<QString, QVariant> m_options;   // by column
};
