#pragma once

#include "charting/datasources/IRSChart.h"

#include <memory>
#include <vector>

class IDirectDataSource;
class JetDatabase;

// The own Charts rows of a portfolio that mirror the outside source, each paired with the
// chart the outside source reports for the row's key; rows it cannot pair are passed over.
class CVNRSForeignChartList : public IRSChart
{
public:
    void Initialise(std::shared_ptr<JetDatabase> db, std::shared_ptr<IDirectDataSource> outsideSource,
                    const Variant &portfolioId = {}, const Variant &chartId = {},
                    const Variant &topLevelOnly = {});

    int32_t DirectDataSource() override;
    bool IsEOF() override { return m_index >= m_rows.size(); }
    // The outside source's id (key1) or, for sources that key their charts by code, its code (key2).
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
              const Variant &key3 = {}, const Variant &key4 = {},
              const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    float GetStatus() override;
    bool IsHardRecord() override { return true; }
    void MoveFirst() override;
    void MoveNext() override;
    // Every row, paired or not.
    int32_t RecordCount() override { return static_cast<int32_t>(m_rows.size()); }
    void SetValid() override;
    std::shared_ptr<IChartInfo> GetChartInfoObject() override;

private:
    struct Row
    {
        int32_t chartId = 0;
        int32_t directDataSource = 0;
        Variant keyId, keyCode;
    };
    bool setRecord();
    void moveNextValid();

    std::shared_ptr<JetDatabase> m_db;
    std::shared_ptr<IDirectDataSource> m_outside;
    QString m_idColumn, m_codeColumn;
    std::vector<Row> m_rows;
    size_t m_index = 0;
    int32_t m_position = 1;
    std::unique_ptr<IRSChart> m_paired;
};
