#include "charting/dataio/ImportLineStore.h"

#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetLogCheckpoint.h"

#include <pthread.h>

namespace {

constexpr int64_t BarIdBlock = 4096;

const char16_t FindChartSql[] =
    u"SELECT nChartID, bDeleted, sChartName FROM Charts WHERE sCode = ?1 ORDER BY nChartID LIMIT 1";
const char16_t AddChartSql[] =
    u"INSERT INTO Charts (sCode, sChartName, bPortfolio, bDeleted, bIndex) VALUES (?1, ?2, 0, 0, ?3)";
const char16_t RenameChartSql[] = u"UPDATE Charts SET sChartName = ?2 WHERE nChartID = ?1";
// Adds the bar, or updates the chart's bar of that date in the same step; a Null price (0 on
// the line, "not given") leaves the stored one. An update leaves its reserved id unused. Rows
// of one statement are taken in order, so a later row of the same day updates an earlier one.
const char16_t AddBarsSql[] =
    u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose, "
    u"sngVolume) VALUES %1 ON CONFLICT (nChartID, dteData) DO UPDATE SET "
    u"sngOpen = coalesce(excluded.sngOpen, sngOpen), sngLow = coalesce(excluded.sngLow, sngLow), "
    u"sngHigh = coalesce(excluded.sngHigh, sngHigh), sngClose = coalesce(excluded.sngClose, sngClose), "
    u"sngVolume = excluded.sngVolume";
constexpr int BarValues = 8;
// Rows of each statement that adds bars: an import commits every 200 lines, and the bars of a
// clean commit go in one statement.
constexpr std::array<qsizetype, 8> BatchRows = {1, 2, 4, 8, 16, 32, 64, 200};
// How far the writing thread may fall behind, in handings of a commit's bars. A reading thread
// that finds the list full sleeps until half of it is written: woken for every handing, it
// would cost the writing thread a wake-up per commit.
constexpr size_t MaxHandings = 16;
constexpr size_t RoomAgain = MaxHandings / 2;
// Log pages gathered before a copy back into the file starts on a thread of its own, and the
// log's length at which it starts over: a short tail is left to copy when the import ends.
constexpr int CheckpointPages = 2048;
constexpr int RestartPages = 16384;
// The page cache of an import's connection, in KiB.
constexpr int64_t CacheKiB = 2048;

const char16_t OtherTriggersSql[] =
    u"SELECT count(*) FROM sqlite_master WHERE type = 'trigger' "
    u"AND lower(tbl_name) IN ('charts', 'datadaily') AND name <> ?1";

// A whole number goes to the engine as one: a date or a price column would turn it into one
// anyway, on every row, before storing it as the same bytes. Within the six-byte integers a
// price column keeps as such.
void bindNumber(JetStatement &s, int position, double value)
{
    constexpr double Largest = 140737488355327.0;
    if (value >= -Largest && value <= Largest) {
        const auto whole = static_cast<int64_t>(value);
        if (static_cast<double>(whole) == value) {
            s.bindInt64(position, whole);
            return;
        }
    }
    s.bindDouble(position, value);
}

// The lines of one chart share their texts: the same text is known without reading it.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

ImportLineStore::ImportLineStore(JetDatabase &db) : m_db(db) {}

ImportLineStore::~ImportLineStore()
{
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_writer.join();
    }
    m_checkpoint.reset();
    if (m_triggersOff)
        m_db.setTriggersEnabled(true);
    if (m_cacheSize && m_db.isOpen())
        m_db.executeScript(QStringLiteral("PRAGMA cache_size=%1").arg(*m_cacheSize));
}

void ImportLineStore::idle()
{
    std::unique_lock lock(m_mutex);
    waitDone(lock, [this] { return !m_busy && (m_handings.empty() || m_stopped); });
}

RtStatus ImportLineStore::prepare()
{
    idle();
    // Every bar is written with its id, so the counter trigger would only test it row by row;
    // any other trigger on the two tables keeps triggers on.
    JetStatement others(m_db, OtherTriggersSql);
    others.bindText(1, DBSchema::DataDaily::CounterTrigger);
    if (others.next() && others.columnInt64(0) == 0) {
        m_db.setTriggersEnabled(false);
        m_triggersOff = true;
    }
    if (others.status())
        return others.status();
    // An import writes near the ends of the tables' indexes and changes few pages a commit: a
    // small page cache holds them, while each page a large one adds costs the system more
    // than the cache saves.
    if (!m_cacheSize) {
        JetStatement cache(m_db, u"PRAGMA cache_size");
        m_cacheSize = cache.next() ? cache.columnInt64(0) : 0;
        cache.reset();
        if (RtStatus status = m_db.executeScript(QStringLiteral("PRAGMA cache_size=-%1").arg(CacheKiB)))
            return status;
    }
    // An import commits every few hundred lines; the engine would copy its log back into the
    // file, and wait for the disk twice, on the committing thread every thousand pages.
    if (!m_checkpoint)
        m_checkpoint = std::make_unique<JetLogCheckpoint>(m_db, CheckpointPages, RestartPages);
    for (JetStatement *s : {&m_findChart, &m_addChart, &m_renameChart, &m_addBars[0]}) {
        if (RtStatus status = s->prepare(m_db, sqlOf(*s)))
            return status;
    }
    return std::nullopt;
}

QString ImportLineStore::sqlOf(const JetStatement &s) const
{
    if (&s == &m_findChart)
        return QString::fromUtf16(FindChartSql);
    if (&s == &m_addChart)
        return QString::fromUtf16(AddChartSql);
    if (&s == &m_renameChart)
        return QString::fromUtf16(RenameChartSql);
    static_assert(BatchRows.size() == BatchSizes);
    const qsizetype rows = BatchRows[size_t(&s - m_addBars.data())];
    QString values;
    values.reserve(rows * 18);
    for (qsizetype r = 0; r < rows; ++r)
        values += QStringView(u",(?,?,?,?,?,?,?,?)").mid(r == 0 ? 1 : 0);
    return QString::fromUtf16(AddBarsSql).arg(values);
}

RtStatus ImportLineStore::failedOn(JetStatement &s)
{
    RtStatus status = s.status() ? s.status() : RtStatus(RtError{3000, QStringLiteral("Reserved error")});
    // A statement keeps its first error: the next line needs a fresh one.
    s.prepare(m_db, sqlOf(s));
    return status;
}

RtStatus ImportLineStore::run(JetStatement &s)
{
    if (RtStatus status = s.exec()) {
        s.prepare(m_db, sqlOf(s));
        return status;
    }
    return std::nullopt;
}

RtStatus ImportLineStore::findChart(const QString &code, ChartRow &row)
{
    idle();
    return lookUp(code, row);
}

RtStatus ImportLineStore::addChart(const QString &code, const QVariant &name, bool isIndex,
                                   int32_t &id)
{
    idle();
    return add(code, name, isIndex, id);
}

RtStatus ImportLineStore::renameChart(int32_t id, const QString &name)
{
    idle();
    return rename(id, name);
}

RtStatus ImportLineStore::lookUp(const QString &code, ChartRow &row)
{
    if (m_lastChart.found && sameText(code, m_lastCode)) {
        row = m_lastChart;
        return std::nullopt;
    }
    m_findChart.reset();
    m_findChart.bindText(1, code);
    row = ChartRow();
    if (m_findChart.next()) {
        row.found = true;
        row.id = int32_t(m_findChart.columnInt64(0));
        row.deleted = m_findChart.columnInt64(1) != 0;
        row.name = m_findChart.isNull(2) ? QString() : m_findChart.columnText(2);
    } else if (m_findChart.status()) {
        return failedOn(m_findChart);
    }
    m_findChart.reset();
    m_lastCode = code;
    m_lastChart = row;
    return std::nullopt;
}

RtStatus ImportLineStore::add(const QString &code, const QVariant &name, bool isIndex, int32_t &id)
{
    m_addChart.reset();
    m_addChart.bindText(1, code);
    m_addChart.bind(2, name);
    m_addChart.bindInt64(3, isIndex ? 1 : 0);
    if (RtStatus s = run(m_addChart))
        return s;
    id = int32_t(m_db.lastInsertId());
    m_lastCode = code;
    m_lastChart = ChartRow{true, id, false, name.isNull() ? QString() : name.toString()};
    return std::nullopt;
}

RtStatus ImportLineStore::rename(int32_t id, const QString &name)
{
    m_renameChart.reset();
    m_renameChart.bindInt64(1, id);
    m_renameChart.bindText(2, name);
    if (RtStatus s = run(m_renameChart))
        return s;
    if (m_lastChart.found && m_lastChart.id == id)
        m_lastChart.name = name;
    return std::nullopt;
}

void ImportLineStore::storeAll(const std::vector<Line> &lines, Written &written)
{
    written.outcomes.assign(lines.size(), Outcome::NoBar);
    const auto fail = [&](qsizetype k, const RtError &error) {
        written.outcomes[size_t(k)] = Outcome::Failed;
        written.failures.emplace_back(k, error);
    };
    // The charts line by line; the bars after them, many to a statement. Charts and bars take
    // their ids from counters of their own, so the order between the two does not show.
    std::vector<Bar> bars;
    std::vector<qsizetype> barLines;
    bars.reserve(lines.size());
    barLines.reserve(lines.size());
    for (qsizetype k = 0; k < qsizetype(lines.size()); ++k) {
        const Line &line = lines[size_t(k)];
        // The chart found last is read where it is kept: its texts are shared with the lines
        // the reading thread still holds, and copying them would take turns with that thread.
        if (!(m_lastChart.found && sameText(line.code, m_lastCode))) {
            ChartRow looked;
            if (RtStatus s = lookUp(line.code, looked)) {
                fail(k, *s);
                continue;
            }
        }
        const ChartRow &chart = m_lastChart;
        int32_t chartId = 0;
        if (!chart.found) {
            const QString trimmedName = line.name.trimmed();
            const QVariant storedName = trimmedName.isEmpty() ? QVariant() : QVariant(trimmedName);
            if (RtStatus s = add(line.code, storedName, line.isIndex, chartId)) {
                fail(k, *s);
                continue;
            }
        } else if (!chart.deleted) {
            chartId = chart.id;
            if (!line.name.isEmpty() && !sameText(line.name, chart.name)) {
                if (RtStatus s = rename(chartId, line.name)) {
                    fail(k, *s);
                    continue;
                }
            } else if (!line.name.isEmpty()) {
                // The same name: kept as the line's text, the chart's next lines match it
                // without reading it.
                m_lastChart.name = line.name;
            }
        }
        if (chartId != 0 && line.hasPrices) {
            bars.push_back(Bar{chartId, line.dayNumber, line.open, line.high, line.low, line.close,
                               line.volume, 0});
            barLines.push_back(k);
            written.outcomes[size_t(k)] = Outcome::Bar;
        }
    }
    writeAll(bars, [&](qsizetype bar, const RtError &error) { fail(barLines[size_t(bar)], error); });
}

ImportLineStore::Written ImportLineStore::storeLines()
{
    idle();
    Written written;
    storeAll(m_lines, written);
    keepUncommitted(m_lines, written);
    m_lines.clear();
    return written;
}

void ImportLineStore::keepUncommitted(std::vector<Line> &lines, const Written &written)
{
    for (const Outcome outcome : written.outcomes)
        if (outcome == Outcome::Bar)
            ++m_uncommittedBars;
    if (m_uncommitted.empty())
        m_uncommitted.swap(lines);
    else
        m_uncommitted.insert(m_uncommitted.end(), std::make_move_iterator(lines.begin()),
                             std::make_move_iterator(lines.end()));
    lines.clear();
}

void ImportLineStore::forgetTransaction()
{
    m_lastCode.clear();
    m_lastChart = ChartRow();
    m_barIdsLeft = 0;
}

RtStatus ImportLineStore::commit(bool flush)
{
    idle();
    std::vector<Line> spent;
    return commitHere(flush, spent);
}

RtStatus ImportLineStore::commitHere(bool flush, std::vector<Line> &spent)
{
    if (RtStatus s = m_db.commitTrans(flush))
        return s;
    spent.swap(m_uncommitted);
    m_uncommitted.clear();
    m_uncommittedBars = 0;
    return std::nullopt;
}

RtStatus ImportLineStore::storeAgain(bool flush)
{
    idle();
    // Whatever the failure left of the transaction goes first: the lines are stored whole.
    while (m_db.transactionDepth() > 0)
        m_db.rollback();
    forgetTransaction();
    if (RtStatus s = m_db.beginTrans())
        return s;
    std::vector<Line> lines = std::move(m_uncommitted);
    m_uncommitted.clear();
    m_uncommittedBars = 0;
    Written written;
    storeAll(lines, written);
    keepUncommitted(lines, written);
    return commit(flush);
}

int32_t ImportLineStore::dropUncommitted()
{
    idle();
    while (m_db.transactionDepth() > 0)
        m_db.rollback();
    forgetTransaction();
    m_uncommitted.clear();
    return std::exchange(m_uncommittedBars, 0);
}

RtStatus ImportLineStore::nextBarId(int64_t &id)
{
    if (m_barIdsLeft == 0) {
        if (RtStatus s = m_db.reserveCounter(DBSchema::DataDaily::Table,
                                             DBSchema::DataDaily::nDataDailyID, BarIdBlock,
                                             &m_nextBarId))
            return s;
        m_barIdsLeft = BarIdBlock;
    }
    id = m_nextBarId++;
    --m_barIdsLeft;
    return std::nullopt;
}

void ImportLineStore::queueBar(int32_t chartId, double dayNumber, float open, float high,
                               float low, float close, double volume)
{
    m_bars.push_back(Bar{chartId, dayNumber, open, high, low, close, volume, 0});
}

RtStatus ImportLineStore::writeBars(const std::vector<Bar> &bars, const std::vector<qsizetype> &ready,
                                    int level, qsizetype first)
{
    JetStatement &s = m_addBars[size_t(level)];
    if (!s.isValid()) {
        if (RtStatus status = s.prepare(m_db, sqlOf(s)))
            return status;
    }
    const qsizetype rows = BatchRows[size_t(level)];
    for (qsizetype r = 0; r < rows; ++r) {
        const Bar &bar = bars[size_t(ready[size_t(first + r)])];
        const int base = int(r) * BarValues;
        s.bindInt64(base + 1, bar.id);
        s.bindInt64(base + 2, bar.chartId);
        bindNumber(s, base + 3, bar.dayNumber);
        const auto price = [&](int position, float value) {
            if (value != 0)
                bindNumber(s, base + position, value);
            else
                s.bindNull(base + position);
        };
        price(4, bar.open);
        price(5, bar.high);
        price(6, bar.low);
        price(7, bar.close);
        bindNumber(s, base + 8, bar.volume);
    }
    return run(s);
}

void ImportLineStore::writeAll(std::vector<Bar> &bars, const BarFailure &failed)
{
    // Ids first, one per bar in queue order; a bar without one is not written.
    std::vector<qsizetype> ready;
    ready.reserve(bars.size());
    for (qsizetype k = 0; k < qsizetype(bars.size()); ++k) {
        if (RtStatus s = nextBarId(bars[size_t(k)].id))
            failed(k, *s);
        else
            ready.push_back(k);
    }
    const qsizetype total = qsizetype(ready.size());
    qsizetype done = 0;
    while (done < total) {
        int level = BatchSizes - 1;
        while (BatchRows[size_t(level)] > total - done)
            --level;
        const qsizetype rows = BatchRows[size_t(level)];
        if (RtStatus s = writeBars(bars, ready, level, done)) {
            if (level == 0) {
                failed(ready[size_t(done)], *s);
            } else {
                // The failed statement stored none of its rows: each alone shows which fail.
                for (qsizetype k = done; k < done + rows; ++k) {
                    if (RtStatus one = writeBars(bars, ready, 0, k))
                        failed(ready[size_t(k)], *one);
                }
            }
        }
        done += rows;
    }
    bars.clear();
}

void ImportLineStore::flushBars(const BarFailure &failed)
{
    idle();
    writeAll(m_bars, failed);
}

void ImportLineStore::writeInBackground(bool commit)
{
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writerLoop(); });
    {
        std::unique_lock lock(m_mutex);
        if (m_handings.size() >= MaxHandings && !m_stopped) {
            ++m_roomWaiters;
            m_done.wait(lock, [this] { return m_handings.size() <= RoomAgain || m_stopped; });
            --m_roomWaiters;
        }
        m_handings.push_back(Handing{std::move(m_lines), commit});
    }
    m_lines.clear();
    m_lines.swap(m_spareLines);
    m_wake.notify_one();
}

std::vector<ImportLineStore::Written> ImportLineStore::takeWritten(bool wait)
{
    std::vector<Written> written;
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            waitDone(lock, [this] { return !m_busy && (m_handings.empty() || m_stopped); });
        written = std::exchange(m_written, {});
    }
    // Freed here rather than on the writing thread, which has the database to keep busy; one
    // emptied queue is kept for the lines to come.
    for (Written &w : written) {
        w.spent.clear();
        if (w.spent.capacity() > m_spareLines.capacity())
            m_spareLines.swap(w.spent);
        w.spent = {};
    }
    return written;
}

void ImportLineStore::resumeWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = false;
    }
    m_wake.notify_one();
}

void ImportLineStore::dropHanded()
{
    std::unique_lock lock(m_mutex);
    waitDone(lock, [this] { return !m_busy; });
    m_handings.clear();
    m_stopped = false;
}

void ImportLineStore::writerLoop()
{
    pthread_setname_np(pthread_self(), "import writer");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (!m_handings.empty() && !m_stopped); });
        if (m_handings.empty() || m_stopped)
            return;
        Handing handing = std::move(m_handings.front());
        m_handings.pop_front();
        m_busy = true;
        lock.unlock();
        Written written;
        written.commitAsked = handing.commit;
        try {
            storeAll(handing.lines, written);
            keepUncommitted(handing.lines, written);
            if (handing.commit) {
                written.commit = commitHere(false, written.spent);
                if (!written.commit) {
                    m_checkpoint->betweenTransactions();
                    written.commit = m_db.beginTrans();
                }
            }
        } catch (const std::bad_alloc &) {
            // The lines stay to be stored again in a transaction of their own.
            try {
                m_uncommitted.insert(m_uncommitted.end(), handing.lines.begin(), handing.lines.end());
            } catch (const std::bad_alloc &) {
            }
            written.commitAsked = true;
            written.commit = RtError::fromNumber(RtErrorNumber::OutOfMemory);
        }
        lock.lock();
        // The handings after a failed commit wait for the run's answer to it.
        if (written.commit)
            m_stopped = true;
        m_written.push_back(std::move(written));
        m_busy = false;
        if (m_doneWaiters > 0 || (m_roomWaiters > 0 && (m_handings.size() <= RoomAgain || m_stopped)))
            m_done.notify_all();
    }
}
