/*
 * Answers repeated reads from memory and passes the rest to the store that inner() picks on each
 * call: the shared cache if one is set, else the installed store. The public methods hold m_lock
 * for their whole run, the store call included, so two threads missing the same row cause one
 * read. A miss locks this cache first and the shared one second, so caches must not be chained in
 * a circle.
 */
#include "charting/chart/BoxScaleReadCache.h"

#include "platform/runtime/RtError.h"

namespace {

RtStatus noStore()
{
    return RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
}

} // namespace

BoxScaleStore *BoxScaleReadCache::overCurrent()
{
    std::lock_guard guard(m_lock);
    return inner() ? this : nullptr;
}

void BoxScaleReadCache::readThrough(BoxScaleReadCache *shared)
{
    std::lock_guard guard(m_lock);
    forget();
    // Reading through itself would lock m_lock twice on one thread, which std::mutex does not
    // allow, so this cache passed as its own source counts as none.
    m_shared = shared != this ? shared : nullptr;
}

// Gives nullptr when no store is installed, even with a shared cache set, so callers test the
// result.
BoxScaleStore *BoxScaleReadCache::inner()
{
    BoxScaleStore *installed = BoxScaleStore::current();
    if (installed != m_inner) {
        forget();
        m_inner = installed;
    }
    // The shared cache follows the installed store by itself.
    return m_inner && m_shared ? m_shared : m_inner;
}

void BoxScaleReadCache::forget()
{
    m_papers.clear();
    m_increments.clear();
    m_paperList.reset();
    m_options.clear();
}

RtStatus BoxScaleReadCache::readGridPaper(int32_t id, std::optional<GridPaperRecord> &row)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    if (!store)
        return noStore();
    // An id without a row is held too, as an empty optional, so a missing paper is asked for once.
    if (const auto held = m_papers.constFind(id); held != m_papers.cend()) {
        row = *held;
        return {};
    }
    RtStatus status = store->readGridPaper(id, row);
    if (!status)
        m_papers.insert(id, row);
    return status;
}

RtStatus BoxScaleReadCache::readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    if (!store)
        return noStore();
    if (const auto held = m_increments.constFind(id); held != m_increments.cend()) {
        rows = *held;
        return {};
    }
    RtStatus status = store->readIncrements(id, rows);
    if (!status)
        m_increments.insert(id, rows);
    return status;
}

RtStatus BoxScaleReadCache::readGridPapers(std::vector<GridPaperRecord> &rows)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    if (!store)
        return noStore();
    if (m_paperList) {
        rows = *m_paperList;
        return {};
    }
    RtStatus status = store->readGridPapers(rows);
    if (!status)
        m_paperList = rows;
    return status;
}

RtStatus BoxScaleReadCache::readOptions(const QStringList &columns, QVariantList &values)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    if (!store)
        return noStore();
    bool held = true;
    // One missing column sends the whole list to the store: with A and B held, B alone is answered
    // here, while B and C are both read.
    for (const QString &column : columns)
        held = held && m_options.contains(column);
    if (held) {
        values.clear();
        for (const QString &column : columns)
            values.append(m_options.value(column));
        return {};
    }
    RtStatus status = store->readOptions(columns, values);
    // Values belong to columns by position, so a result of another length is passed on but not
    // kept.
    if (!status && values.size() == columns.size()) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            m_options.insert(columns[i], values[i]);
    }
    return status;
}

RtStatus BoxScaleReadCache::gridPaperNameExists(const QString &name, int32_t excludingId, bool &exists)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    return store ? store->gridPaperNameExists(name, excludingId, exists) : noStore();
}

RtStatus BoxScaleReadCache::saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                                          const std::vector<GridIncrementRecord> &rows)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    // Forgotten before the write and whatever its outcome; a shared cache does the same when the
    // call reaches it.
    forget();
    return store ? store->saveGridPaper(id, name, logValue, rows) : noStore();
}

RtStatus BoxScaleReadCache::deleteGridPaper(int32_t id)
{
    std::lock_guard guard(m_lock);
    BoxScaleStore *store = inner();
    forget();
    return store ? store->deleteGridPaper(id) : noStore();
}
