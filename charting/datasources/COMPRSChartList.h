#pragma once

#include "charting/datasources/IRSChart.h"

#include <functional>
#include <memory>

class IDirectDataSource;

// The composite's chart list: every row of the own side, then every row of the outside side,
// the outside rows' soft ids raised by the composite offset.
class COMPRSChartList : public IRSChart
{
public:
    // Makes the outside side of an own portfolio: the outside charts that the portfolio holds.
    using ForeignListMaker =
        std::function<std::unique_ptr<IRSChart>(const Variant &portfolioId, const Variant &topLevelOnly)>;

    // With a chart id (not Empty) the list holds at most that chart and the portfolio id plays
    // no part; otherwise it lists the portfolio (Empty: no portfolio).
    void Initialise(IDirectDataSource &ownSource, IDirectDataSource &outsideSource,
                    const ForeignListMaker &foreignList, const Variant &portfolioId,
                    const Variant &chartId, const QString &chartCode, const Variant &topLevelOnly);

    int32_t DirectDataSource() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
              const Variant &key3 = {}, const Variant &key4 = {},
              const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    float GetStatus() override;
    bool IsHardRecord() override;
    void MoveFirst() override;
    void MoveNext() override;
    int32_t RecordCount() override;
    void SetValid() override;
    std::shared_ptr<IChartInfo> GetChartInfoObject() override;

private:
    bool onOutside() const { return m_current == m_outside.get(); }

    std::unique_ptr<IRSChart> m_own;
    std::unique_ptr<IRSChart> m_outside;
    IRSChart *m_current = nullptr;
    int32_t m_ownCount = 0;
    int32_t m_outsideCount = 0;
};
