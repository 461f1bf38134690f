#pragma once

#include "platform/jet/JetStatement.h"
#include "platform/runtime/RtError.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class JetDatabase;

// The database side of storing imported lines: finds or adds a chart by its code and adds or
// updates its bar in DataDaily through statements prepared once per run. Bar ids are taken
// from the DataDaily counter in blocks, so an insert never asks the engine for one. Bars are
// queued and written in order by multi-row statements when the caller flushes them; a
// statement that fails is written again row by row, so each bar fails or is stored as it would
// have been alone.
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

    explicit ImportLineStore(JetDatabase &db);
    ~ImportLineStore();
    ImportLineStore(const ImportLineStore &) = delete;
    ImportLineStore &operator=(const ImportLineStore &) = delete;

    RtStatus prepare();

    RtStatus findChart(const QString &code, ChartRow &row);
    // name: Null or a text.
    RtStatus addChart(const QString &code, const QVariant &name, bool isIndex, int32_t &id);
    RtStatus renameChart(int32_t id, const QString &name);
    // Takes the bar's id at once and queues it. A price of 0 leaves a stored price alone; the
    // volume is always written.
    RtStatus queueBar(int32_t chartId, double dayNumber, float open, float high, float low,
                      float close, float volume);
    qsizetype queuedBars() const { return qsizetype(m_bars.size()); }
    // Writes the queued bars in queue order and empties the queue.
    void flushBars(const BarFailure &failed);

private:
    struct Bar
    {
        int64_t id;
        int32_t chartId;
        double dayNumber;
        float open, high, low, close, volume;
    };
    // Statements of 1, 2, 4 ... rows.
    static constexpr int BatchSizes = 7;

    RtStatus nextBarId(int64_t &id);
    RtStatus writeBars(int level, qsizetype first);
    QString sqlOf(const JetStatement &s) const;
    RtStatus run(JetStatement &s);
    RtStatus failedOn(JetStatement &s);

    JetDatabase &m_db;
    JetStatement m_findChart;
    JetStatement m_addChart;
    JetStatement m_renameChart;
    std::array<JetStatement, BatchSizes> m_addBars;
    std::vector<Bar> m_bars;
    // Lines of one code come together: the last chart found is kept.
    QString m_lastCode;
    ChartRow m_lastChart;
    int64_t m_nextBarId = 0;
    int64_t m_barIdsLeft = 0;
    bool m_triggersOff = false;
};
