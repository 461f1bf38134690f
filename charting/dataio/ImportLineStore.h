#pragma once

#include "platform/jet/JetStatement.h"
#include "platform/runtime/RtError.h"

#include <QString>
#include <QVariant>

#include <cstdint>

class JetDatabase;

// The database side of storing imported lines: finds or adds a chart by its code and adds or
// updates its bar in DataDaily through statements prepared once per run. Bar ids are taken
// from the DataDaily counter in blocks, so an insert never asks the engine for one.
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

    explicit ImportLineStore(JetDatabase &db);

    RtStatus prepare();

    RtStatus findChart(const QString &code, ChartRow &row);
    // name: Null or a text.
    RtStatus addChart(const QString &code, const QVariant &name, bool isIndex, int32_t &id);
    RtStatus renameChart(int32_t id, const QString &name);
    // A price of 0 leaves a stored price alone; the volume is always written.
    RtStatus storeBar(int32_t chartId, double dayNumber, float open, float high, float low,
                      float close, float volume);

private:
    RtStatus nextBarId(int64_t &id);
    QStringView sqlOf(const JetStatement &s) const;
    RtStatus run(JetStatement &s);
    RtStatus failedOn(JetStatement &s);

    JetDatabase &m_db;
    JetStatement m_findChart;
    JetStatement m_addChart;
    JetStatement m_renameChart;
    JetStatement m_addBar;
    // Lines of one code come together: the last chart found is kept.
    QString m_lastCode;
    ChartRow m_lastChart;
    int64_t m_nextBarId = 0;
    int64_t m_barIdsLeft = 0;
};
