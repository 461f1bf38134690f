#pragma once

#include "platform/jet/JetStatement.h"
#include "platform/runtime/RtError.h"

#include <QString>
#include <QVariant>

#include <array>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class JetDatabase;
class JetLogCheckpoint;

// The database side of storing imported lines: finds or adds a chart by its code and adds or
// updates its bar in DataDaily through statements prepared once per run. Bars are queued and
// written in queue order by multi-row statements; a statement that fails is written again row
// by row, so each bar fails or is stored as it would have been alone. Bar ids are taken from
// the DataDaily counter in blocks, one per queued bar in queue order, as the bars are written.
//
// An import queues its accepted lines: in the store's turn each line's chart is found, added
// or renamed, and its bar written. A run may hand its queued lines to a writing thread of the
// store, which stores them and commits in the order handed while the run reads on. The
// connection is the thread's while it has work: members that use it wait for the thread first.
class ImportLineStore
{
public:
    struct ChartRow
    {
        bool found = false;
        int32_t id = 0;
        bool deleted = false;
        QString name;            // "" when the chart has none
    };
    // Called for a queued bar that could not be stored, with its place in the queue.
    using BarFailure = std::function<void(qsizetype queued, const RtError &error)>;
    // An accepted line of an import, code and name already cut to their lengths.
    struct Line
    {
        QString code;
        QString name;            // as on the line; "" when it has none
        bool isIndex;            // for a new chart
        bool hasPrices;
        double dayNumber;
        float open, high, low, close;
        double volume;
    };
    enum class Outcome : uint8_t { Bar, NoBar, Failed };
    // What became of the lines of one handing: a bar stored, the line accepted without one
    // (no prices, or a deleted chart), or a failure.
    struct Written
    {
        std::vector<Outcome> outcomes;
        std::vector<std::pair<qsizetype, RtError>> failures;   // places in that handing
        bool commitAsked = false;
        RtStatus commit;                                        // the commit's failure
        std::vector<Line> spent;   // the lines committed, freed on the thread that queued them
    };

    explicit ImportLineStore(JetDatabase &db);
    ~ImportLineStore();
    ImportLineStore(const ImportLineStore &) = delete;
    ImportLineStore &operator=(const ImportLineStore &) = delete;

    RtStatus prepare();
    JetDatabase &database() { return m_db; }

    RtStatus findChart(const QString &code, ChartRow &row);
    // name: Null or a text.
    RtStatus addChart(const QString &code, const QVariant &name, bool isIndex, int32_t &id);
    RtStatus renameChart(int32_t id, const QString &name);
    // A price of 0 leaves a stored price alone; the volume is always written.
    void queueBar(int32_t chartId, double dayNumber, float open, float high, float low,
                  float close, double volume);
    // Writes the queued bars on the calling thread and empties the queue.
    void flushBars(const BarFailure &failed);

    void queueLine(Line line) { m_lines.push_back(std::move(line)); }
    // Stores the queued lines on the calling thread and empties the queue.
    Written storeLines();
    // Hands the queued lines to the writing thread, which stores them and then, when asked,
    // commits and begins a new transaction; the queue is empty at once. Waits only while the
    // thread is several handings behind.
    void writeInBackground(bool commit);
    // The outcomes of the handings stored since the last call, in order; with wait, once the
    // thread has stored all it was handed. After a failed commit the thread stops until
    // resumeWriter, so wait then returns at once and the connection is the caller's.
    std::vector<Written> takeWritten(bool wait);
    void resumeWriter();
    // Forgets the handings not yet stored.
    void dropHanded();
    // Drops the queued lines unstored.
    void dropQueuedLines() { m_lines.clear(); }

    // The lines stored since the last commit are kept until a commit takes them: a commit that
    // fails loses its transaction, and they are stored again or given up. The writing thread
    // must be stopped or idle.
    // Commits on the calling thread.
    RtStatus commit(bool flush);
    bool hasUncommitted() const { return !m_uncommitted.empty(); }
    // After a failed commit: begins a transaction, stores the lines again and commits them.
    RtStatus storeAgain(bool flush);
    // Gives the lines up, with what is left of their transaction; answers the bars they had
    // stored.
    int32_t dropUncommitted();

private:
    struct Bar
    {
        int32_t chartId;
        double dayNumber;
        float open, high, low, close;
        double volume;
        int64_t id;
    };
    // Statements of 1, 2, 4 ... 64 rows, and one of a whole commit's.
    static constexpr int BatchSizes = 8;

    RtStatus lookUp(const QString &code, ChartRow &row);
    RtStatus add(const QString &code, const QVariant &name, bool isIndex, int32_t &id);
    RtStatus rename(int32_t id, const QString &name);
    void storeAll(const std::vector<Line> &lines, Written &written);
    RtStatus nextBarId(int64_t &id);
    void writeAll(std::vector<Bar> &bars, const BarFailure &failed);
    RtStatus writeBars(const std::vector<Bar> &bars, const std::vector<qsizetype> &ready,
                       int level, qsizetype first);
    QString sqlOf(const JetStatement &s) const;
    RtStatus run(JetStatement &s);
    RtStatus failedOn(JetStatement &s);
    void writerLoop();
    void idle();
    // Waits on m_done until the writing thread makes done true; the thread wakes only a
    // waiter it knows of.
    template <typename Done>
    void waitDone(std::unique_lock<std::mutex> &lock, Done done)
    {
        ++m_doneWaiters;
        m_done.wait(lock, done);
        --m_doneWaiters;
    }
    void keepUncommitted(std::vector<Line> &lines, const Written &written);
    // The commit on the thread that has the connection; the committed lines go to spent.
    RtStatus commitHere(bool flush, std::vector<Line> &spent);
    // Lookups and reserved ids taken inside a lost transaction are forgotten with it.
    void forgetTransaction();

    JetDatabase &m_db;
    JetStatement m_findChart;
    JetStatement m_addChart;
    JetStatement m_renameChart;
    std::array<JetStatement, BatchSizes> m_addBars;
    std::vector<Bar> m_bars;
    std::vector<Line> m_lines;
    std::vector<Line> m_spareLines;   // an emptied queue kept for its room
    // Lines of one code come together: the last chart found is kept.
    QString m_lastCode;
    ChartRow m_lastChart;
    int64_t m_nextBarId = 0;
    int64_t m_barIdsLeft = 0;
    bool m_triggersOff = false;
    std::optional<int64_t> m_cacheSize;   // the connection's own, given back at the end
    std::vector<Line> m_uncommitted;
    int32_t m_uncommittedBars = 0;
    std::unique_ptr<JetLogCheckpoint> m_checkpoint;

    // The writing thread, its handings and their outcomes; guarded by m_mutex.
    struct Handing
    {
        std::vector<Line> lines;
        bool commit;
    };
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Handing> m_handings;
    std::vector<Written> m_written;
    int m_doneWaiters = 0;          // waiting for the thread to finish handings
    int m_roomWaiters = 0;          // waiting for room on the list
    bool m_busy = false;            // writing a handing taken off the list
    bool m_stopped = false;         // after a failed commit, until resumed
    bool m_stop = false;
};
