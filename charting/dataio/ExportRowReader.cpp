/*
 * Reads an export's rows on background threads while nextBatch hands them out in part order. Each
 * thread has its own connection: readLoop claims a part, readPart fills batches, prints their
 * lines if there is a printer, and queues them in the part's PartState. nextBatch empties part
 * m_current before moving on and gives used batches back through m_spent. m_mutex guards the
 * queues, counters and m_stopping; m_parts, m_connections and m_printer are read without it, so
 * they may change only while no reader runs.
 */
#include "charting/dataio/ExportRowReader.h"

#include "charting/formats/LinePrinter.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

constexpr size_t RowsPerBatch = 1024;
// How far a part's reading may run ahead of the export, in batches (some 120 kB each).
constexpr size_t BatchesAhead = 32;
// Readers beside the export's own thread, which writes the file.
constexpr int MostThreads = 3;

} // namespace

ExportRowReader::~ExportRowReader()
{
    stop();
}

int ExportRowReader::threadsFor(size_t parts)
{
    // One core is left for the export's thread, and an unknown core count (0) still gives one
    // reader. With 8 cores, 5 parts give min(5, 7) = 5, cut to 3; no parts give 1.
    const int cores = int(std::thread::hardware_concurrency());
    return int(std::clamp<size_t>(std::min<size_t>(parts, size_t(std::max(cores - 1, 1))), 1, MostThreads));
}

RtStatus ExportRowReader::start(const QString &dbName, std::vector<Part> parts,
                                const LinePrinter *printer)
{
    // Readers of an earlier run use the parts and connections replaced below, so they must be
    // joined first.
    stop();
    m_batch.reset();
    m_at = 0;
    m_finished = false;
    m_status.reset();
    m_parts = std::move(parts);
    m_printer = printer;
    m_connections.clear();
    const int threads = threadsFor(m_parts.size());
    for (int i = 0; i < threads; ++i) {
        auto db = std::make_unique<JetDatabase>();
        if (RtStatus s = db->openReadOnly(dbName))
            return s;
        m_connections.push_back(std::move(db));
    }
    // A statement the engine refuses is refused here, before any row.
    if (!m_parts.empty()) {
        // Only the first part is tried; a later part's failure is reported when nextBatch reaches
        // that part.
        const JetStatement first(*m_connections.front(), m_parts.front().sql);
        if (first.status())
            return first.status();
    }
    launch();
    return std::nullopt;
}

void ExportRowReader::launch()
{
    // Clearing first drops batches and statuses left by an earlier walk. The size then stays fixed
    // while readers run, which keeps their PartState references valid across waits.
    m_state.clear();
    m_state.resize(m_parts.size());
    m_nextPart = 0;
    m_current = 0;
    m_stopping = false;
    for (const auto &db : m_connections)
        m_threads.emplace_back([this, connection = db.get()] { readLoop(*connection); });
}

void ExportRowReader::stop()
{
    {
        // Set under the lock, so a reader between testing its condition and going to sleep cannot
        // miss the wake-up. The lock is released before the joins because readers need it to
        // finish.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

std::unique_ptr<ExportRowReader::Batch> ExportRowReader::freshBatch()
{
    std::unique_ptr<Batch> batch;
    {
        std::lock_guard lock(m_mutex);
        if (!m_spent.empty()) {
            batch = std::move(m_spent.back());
            m_spent.pop_back();
        }
    }
    if (batch) {
        batch->rows.clear();
        batch->texts.clear();
        batch->lines.resize(0);   // keeps its room
        return batch;
    }
    batch = std::make_unique<Batch>();
    batch->rows.reserve(RowsPerBatch);
    // One text at most for each row: the rows' pointers into it stay valid.
    batch->texts.reserve(RowsPerBatch);
    return batch;
}

bool ExportRowReader::handOver(size_t part, std::unique_ptr<Batch> &batch)
{
    {
        std::unique_lock lock(m_mutex);
        PartState &state = m_state[part];
        // Waiting here cannot block the export: parts are claimed in order, so the current part
        // already has a reader or has ended, and a full queue gives nextBatch something to take.
        m_changed.wait(lock, [&] { return state.batches.size() < BatchesAhead || m_stopping; });
        if (m_stopping)
            return false;
        state.batches.push_back(std::move(batch));
    }
    m_changed.notify_all();
    return true;
}

void ExportRowReader::readLoop(JetDatabase &db)
{
    pthread_setname_np(pthread_self(), "export reader");
    for (;;) {
        size_t part = 0;
        {
            std::unique_lock lock(m_mutex);
            // Parts far ahead of the one handed out wait: their rows would only be held.
            const size_t ahead = 2 * m_connections.size();
            // With 3 connections ahead is 6: while part 0 is being handed out parts 0 to 5 may
            // start, and part 6 waits until m_current is 1.
            m_changed.wait(lock, [&] {
                return m_stopping || m_nextPart >= m_parts.size() || m_nextPart < m_current + ahead;
            });
            if (m_stopping || m_nextPart >= m_parts.size())
                return;
            part = m_nextPart++;
        }
        const RtStatus status = readPart(db, part);
        {
            std::lock_guard lock(m_mutex);
            // Marked only after the last batch is queued, so nextBatch delivers the rows read
            // before a failure and then its status.
            m_state[part].ended = true;
            m_state[part].status = status;
        }
        m_changed.notify_all();
    }
}

RtStatus ExportRowReader::readPart(JetDatabase &db, size_t part)
{
    // The SQL must give its columns in this order: name, code, chart id, date, open, high, low,
    // close, volume.
    JetStatement rows(db, m_parts[part].sql);
    if (rows.status())
        return rows.status();
    rows.bindAll(m_parts[part].values);
    std::unique_ptr<Batch> batch = freshBatch();
    int32_t lastChart = 0;
    PrintBar bar;
    const ChartText *printedText = nullptr;
    // Each value is taken once from the engine: its type and number from the same cell.
    sqlite3_stmt *const stmt = rows.handle();
    const auto value = [stmt](int column) { return sqlite3_column_value(stmt, column); };
    const auto handOverFull = [&] {
        if (m_printer) {
            // A reused batch may hold a new text at an old address, so the comparison must start
            // afresh for each batch.
            printedText = nullptr;
            for (Row &row : batch->rows) {
                if (row.text != printedText) {
                    printedText = row.text;
                    bar.code = row.text->code;
                    bar.name = row.text->name;
                }
                const auto price = [&](float number, uint8_t absent) {
                    return (row.nulls & absent) ? std::nullopt : std::optional<float>(number);
                };
                bar.chartId = row.chartId;
                bar.date = row.date;
                bar.open = price(row.open, Row::NoOpen);
                bar.high = price(row.high, Row::NoHigh);
                bar.low = price(row.low, Row::NoLow);
                bar.close = price(row.close, Row::NoClose);
                bar.volume = (row.nulls & Row::NoVolume) ? std::nullopt : std::optional<double>(row.volume);
                m_printer->appendLine(batch->lines, bar, false);
                // The end offset within the batch's joined lines: lines of 40 and 42 bytes give 40
                // and 82, and each line starts where the one before ended.
                row.lineEnd = uint32_t(batch->lines.size());
            }
        }
        return handOver(part, batch);
    };
    while (rows.next()) {
        Row &row = batch->rows.emplace_back();
        row.chartId = int32_t(sqlite3_column_int64(stmt, 2));
        // A chart's bars come together and share its code and name: read once a chart and
        // once again at the start of each batch.
        if (batch->rows.size() == 1 || row.chartId != lastChart) {
            batch->texts.push_back({rows.columnText(1),
                                    rows.isNull(0) ? std::nullopt
                                                   : std::optional<QString>(rows.columnText(0))});
            lastChart = row.chartId;
        }
        row.text = &batch->texts.back();
        row.date = OleDate::toDate(sqlite3_column_double(stmt, 3));
        const auto price = [&](int column, float &number, uint8_t absent) {
            sqlite3_value *v = value(column);
            if (sqlite3_value_type(v) == SQLITE_NULL)
                row.nulls |= absent;
            else
                number = float(sqlite3_value_double(v));
        };
        price(4, row.open, Row::NoOpen);
        price(5, row.high, Row::NoHigh);
        price(6, row.low, Row::NoLow);
        price(7, row.close, Row::NoClose);
        sqlite3_value *volume = value(8);
        if (sqlite3_value_type(volume) == SQLITE_NULL)
            row.nulls |= Row::NoVolume;
        else
            row.volume = sqlite3_value_double(volume);
        if (batch->rows.size() == RowsPerBatch) {
            // False means the reader is being stopped, which is no error.
            if (!handOverFull())
                return std::nullopt;
            batch = freshBatch();
        }
    }
    // Empty batches are never queued; nextBatch relies on that when it takes the front row.
    if (!batch->rows.empty())
        handOverFull();
    return rows.status();
}

const ExportRowReader::Row *ExportRowReader::nextBatch()
{
    if (m_finished) {
        // Asked again after the end: the walk starts over, as the engine's statement does.
        stop();
        m_finished = false;
        launch();
    }
    std::unique_lock lock(m_mutex);
    // The batch goes back for reuse here, so row pointers from the previous call are no longer
    // valid.
    if (m_batch)
        m_spent.push_back(std::move(m_batch));
    for (;;) {
        if (m_current >= m_state.size()) {
            m_finished = true;
            return nullptr;
        }
        PartState &state = m_state[m_current];
        // Waits for this part even if later ones have batches ready, which keeps the rows in part
        // order.
        m_changed.wait(lock, [&] { return !state.batches.empty() || state.ended; });
        if (!state.batches.empty()) {
            m_batch = std::move(state.batches.front());
            state.batches.pop_front();
            break;
        }
        if (state.status) {
            m_finished = true;
            m_status = state.status;
            return nullptr;
        }
        // Moving on also lets readers held back in readLoop claim a further part.
        ++m_current;
        m_changed.notify_all();
    }
    lock.unlock();
    // A place in the queue is free again. All waiters are woken because readers wait on m_changed
    // for different conditions.
    m_changed.notify_all();
    m_at = 1;
    return &m_batch->rows.front();
}
