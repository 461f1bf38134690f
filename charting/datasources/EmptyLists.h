#pragma once

#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"

// Lists without rows, standing in for a side that its source failed to hand out, so that a
// composite never works on a missing list.
class EmptyChartList : public IRSChart
{
public:
    int32_t DirectDataSource() override { return 0; }
    bool IsEOF() override { return true; }
    bool Find(const QString &, const Variant &, const Variant &, const Variant &,
              const Variant &, const Variant &) override { return false; }
    Variant GetData(int32_t) override { return {}; }
    float GetStatus() override { return 0.0f; }
    bool IsHardRecord() override { return false; }
    void MoveFirst() override {}
    void MoveNext() override {}
    int32_t RecordCount() override { return 0; }
    void SetValid() override {}
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return {}; }
};

class EmptyPortfolioList : public IRSPortfolio
{
public:
    void AddNew() override {}
    Variant CanBeComposite() override { return Variant(false); }
    int32_t DirectDataSource() override { return 0; }
    void Edit() override {}
    bool IsEOF() override { return true; }
    bool Find(const QString &, const Variant &, const Variant &, const Variant &,
              const Variant &, const Variant &) override { return false; }
    Variant GetData(int32_t) override { return {}; }
    bool IsEditable() override { return false; }
    bool IsHardRecord() override { return false; }
    bool IsNameEditable() override { return false; }
    bool IsPortfolio(int32_t) override { return false; }
    void MoveFirst() override {}
    void MoveNext() override {}
    int32_t RecordCount() override { return 0; }
    void SetData(int32_t, const Variant &) override {}
    void SetValid() override {}
    void Update() override {}
};
