#pragma once

#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/IRSChart.h"
#include "platform/runtime/RtError.h"

#include <deque>
#include <memory>

class JetDatabase;

// The chart list over rows of the own Charts table: all charts of a source, a portfolio with
// or without its linked portfolios, the bullish-percent charts or one chart, ordered by code.
// Every row is a hard row. The rows are read whole when the list opens.
class CVNRSChartLIst : public IRSChart
{
public:
    void Initialise(std::shared_ptr<JetDatabase> db, int32_t sourceId, const QString &sourceName,
                    const Variant &portfolioId = {}, const Variant &chartId = {},
                    const Variant &topLevelOnly = {});

    int32_t DirectDataSource() override;
    bool IsEOF() override { return m_index >= m_rows.size(); }
    // Reads the list again first, so charts added since it opened are found.
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
              const Variant &key3 = {}, const Variant &key4 = {},
              const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    float GetStatus() override;
    bool IsHardRecord() override { return true; }
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override { return static_cast<int32_t>(m_rows.size()); }
    void SetValid() override;
    std::shared_ptr<IChartInfo> GetChartInfoObject() override;

private:
    struct Row
    {
        int32_t chartId = 0;
        int32_t directDataSource = 0;   // 0 when Null
        Variant name, code, bullishValue, rsBullishValue, dataOffset;
        int32_t msSecurity = 0, msDirectory = 0;
    };
    RtStatus load();
    bool reportNoCurrentRecord(const char *member);

    std::shared_ptr<JetDatabase> m_db;
    ChartListQuery m_query;
    int32_t m_sourceId = 0;
    QString m_sourceName;
    std::deque<Row> m_rows;   // a list of thousands grows without moving its rows
    size_t m_index = 0;
    int32_t m_position = 1;
    int32_t m_countAtOpen = 0;
    bool m_oneChart = false;   // the list of one chart looked up by its id
    std::shared_ptr<IChartInfo> m_chartInfo;
    size_t m_chartInfoIndex = 0;   // the row m_chartInfo watches
};

// Compares a stored number with a key as a comparison text of a search says ("=", "<>", "<",
// "<=", ">", ">="); false for any other text. Searches compare typed values, never criteria text.
bool compareByText(double stored, const QString &comparison, double key);
