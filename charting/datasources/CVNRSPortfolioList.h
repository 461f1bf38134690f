#pragma once

#include "charting/datasources/IRSPortfolio.h"

#include <memory>
#include <vector>

class JetDatabase;
class JetTable;

// The portfolio list over the own Portfolio table: the visible portfolios of one source in
// name order, plus the table itself, which Find, AddNew and Edit switch to until MoveFirst.
class CVNRSPortfolioList : public IRSPortfolio
{
public:
    CVNRSPortfolioList();
    ~CVNRSPortfolioList() override;

    void Initialise(std::shared_ptr<JetDatabase> db, const QString &sourceName, int32_t sourceId,
                    bool canBeComposite);

    void AddNew() override;
    Variant CanBeComposite() override { return Variant(m_canBeComposite); }
    int32_t DirectDataSource() override;
    void Edit() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
              const Variant &key3 = {}, const Variant &key4 = {},
              const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return m_sourceId == 0; }
    bool IsHardRecord() override { return true; }
    bool IsNameEditable() override { return m_sourceId == 0 || m_sourceId == 1 || m_sourceId == 5; }
    bool IsPortfolio(int32_t portfolioId) override;
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override;
    void SetData(int32_t field, const Variant &value) override;
    void SetValid() override;
    void Update() override;

private:
    struct Row
    {
        int32_t portfolioId = 0;
        int32_t directDataSource = 0;
        Variant name, bullishPChartId, rsBullishPChartId;
    };
    // The current row's column, from the list or the table; false when there is no row.
    bool currentValue(const QString &column, Variant &value, const char *member);
    bool onTable() const { return m_onTable; }

    std::shared_ptr<JetDatabase> m_db;
    std::vector<Row> m_rows;
    size_t m_index = 0;
    int32_t m_bullishPPortfolioId = 0;
    std::unique_ptr<JetTable> m_table;
    bool m_onTable = false;
    QString m_sourceName;
    int32_t m_sourceId = 0;
    bool m_canBeComposite = false;
};
