#pragma once

#include "charting/datasources/IRSChart.h"
#include "platform/runtime/RtError.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IBrokerApplication;
class IBrokerStock;
class IBrokerStocks;
class JetDatabase;
class JetTable;

// The charts of the AmiBroker source: every stock of AmiBroker's database, those of one
// mirrored grouping (filtered while walking), or the one stock of a ticker. A stock's
// Charts row (its hard record, keyed by source 3 and ticker) is added when first needed.
class ABRSChartList : public IRSChart
{
public:
    ABRSChartList();
    ~ABRSChartList() override;

    // Errors are left to the caller.
    RtStatus Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<IBrokerApplication> &app,
                        const QString &sourceName, const Variant &portfolioId, const QString &chartCode);

    int32_t DirectDataSource() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {}, const Variant &key3 = {},
              const Variant &key4 = {}, const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    float GetStatus() override;
    bool IsHardRecord() override;
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override;
    void SetValid() override;
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return nullptr; }

private:
    RtStatus SetupPortfolioInfo(int32_t id);
    bool IsStockValid();
    void MoveNextValid();
    bool findHardRecord(const QString &location);
    bool CreateHardRecord();
    int32_t collectionCount();
    std::shared_ptr<IBrokerStock> itemAt(int32_t position);

    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<JetTable> m_charts;
    std::shared_ptr<IBrokerApplication> m_app;
    std::shared_ptr<IBrokerStocks> m_stocks;                 // the server's collection
    std::vector<std::shared_ptr<IBrokerStock>> m_ownStocks;  // the one-stock collection
    bool m_ownCollection = false;
    std::shared_ptr<IBrokerStock> m_current;
    int32_t m_position = 0;
    int32_t m_base = 0;
    int32_t m_portfolioId = 0;
    int32_t m_kind = 0;
    int32_t m_number = 0;
    QString m_industries;
    int32_t m_count = 0;
    QString m_sourceName;
};
