#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

// What the chart helpers and the clean-up need of the data facade and its cursors. The data
// layer sits above this one, so the program wires its facade in through DataFacadeAdapters.h.
// GetData answers an invalid QVariant for Null and for a field the cursor does not know.

class ChartListCursor
{
public:
    virtual ~ChartListCursor() = default;
    virtual bool IsEOF() = 0;
    virtual void MoveNext() = 0;
    virtual int32_t RecordCount() = 0;
    virtual QVariant GetData(int32_t field) = 0;   // 1 soft id, 2 name, 3 code
    virtual float GetStatus() = 0;
    virtual int32_t DirectDataSource() = 0;
    virtual bool IsHardRecord() = 0;
    virtual void SetValid() = 0;
};

class PortfolioListCursor
{
public:
    virtual ~PortfolioListCursor() = default;
    virtual bool IsEOF() = 0;
    virtual void MoveNext() = 0;
    virtual int32_t RecordCount() = 0;
    virtual QVariant GetData(int32_t field) = 0;   // 0 name, 2 soft id
    virtual bool IsPortfolio(int32_t portfolioId) = 0;
    virtual bool IsEditable() = 0;
    virtual int32_t DirectDataSource() = 0;
    virtual bool IsHardRecord() = 0;
    virtual void SetValid() = 0;
};

class DataFacadeLink
{
public:
    virtual ~DataFacadeLink() = default;
    // The charts of a portfolio (nullopt: all charts); nullptr when the facade has no source.
    virtual std::unique_ptr<ChartListCursor> GetChartList(std::optional<int32_t> portfolioId = {},
                                                          std::optional<bool> topLevelOnly = {}) = 0;
    virtual std::unique_ptr<PortfolioListCursor> GetPortfolioList(bool excludeLinked) = 0;
    // False when the facade has no data-source object.
    virtual bool HasDataSource() = 0;
    // Of the source in use; empty when it identifies charts by id alone or there is none.
    virtual QString ChartCodeFieldName() = 0;
    // The direct data source in use: 0 the own database.
    virtual int32_t DirectDataSource() = 0;
};

// Field numbers of the cursors that the helpers read.
namespace FacadeField {
constexpr int32_t ChartSoftId = 1;
constexpr int32_t ChartName = 2;
constexpr int32_t ChartCode = 3;
constexpr int32_t PortfolioName = 0;
constexpr int32_t PortfolioSoftId = 2;
} // namespace FacadeField

// The program's one data facade as the helpers reach it; nullptr before it exists and while
// a compaction has released it. Not owned.
namespace DataFacade {
DataFacadeLink *current();
void setCurrent(DataFacadeLink *facade);
} // namespace DataFacade
