/*
 * Wraps the data layer's facade and cursors in the link interfaces of this layer, turning their
 * values into QVariant on the way out. DataFacadeOver asks the real facade for a cursor and hands
 * it to a matching list adapter, which owns it from then on and forwards the calls. The facade
 * itself is only referenced and must outlive its adapter.
 */
#pragma once

#include "charting/database/DataFacadeLink.h"

#include <memory>
#include <utility>

// Adapters from the data layer's cursors and facade to the links of this layer. They are
// templates so that this layer never includes the data layer: the program instantiates them
// with its IRSChart, IRSPortfolio and CVNDatabase, whose values offer toQVariant().

template <typename Cursor>
class ChartListCursorOver : public ChartListCursor
{
public:
    // The cursor must not be null, because the forwarding methods use it unchecked; DataFacadeOver
    // tests for null before it builds an adapter.
    explicit ChartListCursorOver(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}
    bool IsEOF() override { return m_cursor->IsEOF(); }
    void MoveNext() override { m_cursor->MoveNext(); }
    int32_t RecordCount() override { return m_cursor->RecordCount(); }
    // The conversion happens here, so the data layer's own value type does not reach the callers.
    QVariant GetData(int32_t field) override { return m_cursor->GetData(field).toQVariant(); }
    float GetStatus() override { return m_cursor->GetStatus(); }
    int32_t DirectDataSource() override { return m_cursor->DirectDataSource(); }
    bool IsHardRecord() override { return m_cursor->IsHardRecord(); }
    void SetValid() override { m_cursor->SetValid(); }

private:
    std::unique_ptr<Cursor> m_cursor;
};

template <typename Cursor>
class PortfolioListCursorOver : public PortfolioListCursor
{
public:
    explicit PortfolioListCursorOver(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}
    bool IsEOF() override { return m_cursor->IsEOF(); }
    void MoveNext() override { m_cursor->MoveNext(); }
    int32_t RecordCount() override { return m_cursor->RecordCount(); }
    QVariant GetData(int32_t field) override { return m_cursor->GetData(field).toQVariant(); }
    bool IsPortfolio(int32_t id) override { return m_cursor->IsPortfolio(id); }
    bool IsEditable() override { return m_cursor->IsEditable(); }
    int32_t DirectDataSource() override { return m_cursor->DirectDataSource(); }
    bool IsHardRecord() override { return m_cursor->IsHardRecord(); }
    void SetValid() override { m_cursor->SetValid(); }

private:
    std::unique_ptr<Cursor> m_cursor;
};

// The data facade itself (CVNDatabase with its Variant), for DataFacade::setCurrent.
template <typename Facade, typename Value>
class DataFacadeOver : public DataFacadeLink
{
public:
    explicit DataFacadeOver(Facade &facade) : m_facade(facade) {}

    std::unique_ptr<ChartListCursor> GetChartList(std::optional<int32_t> portfolioId,
                                                  std::optional<bool> topLevelOnly) override
    {
        // The test is whether an argument was given, not what it holds: a portfolio id of 0 or a
        // topLevelOnly of false is passed on as a real value, and only nullopt becomes an empty
        // Value.
        auto cursor = m_facade.GetChartList(portfolioId ? Value(*portfolioId) : Value(),
                                            topLevelOnly ? Value(*topLevelOnly) : Value());
        if (!cursor)
            return nullptr;
        using Cursor = typename decltype(cursor)::element_type;
        // The adapter's type comes from the pointer the facade returned, so the cursor class need
        // not be named as a template parameter of DataFacadeOver.
        return std::make_unique<ChartListCursorOver<Cursor>>(std::move(cursor));
    }
    std::unique_ptr<PortfolioListCursor> GetPortfolioList(bool excludeLinked) override
    {
        auto cursor = m_facade.GetPortfolioList(excludeLinked);
        // No cursor stays no cursor: the caller gets null and must test for it before reading.
        if (!cursor)
            return nullptr;
        using Cursor = typename decltype(cursor)::element_type;
        return std::make_unique<PortfolioListCursorOver<Cursor>>(std::move(cursor));
    }
    bool HasDataSource() override { return m_facade.DirectDataSourceObject() != nullptr; }
    QString ChartCodeFieldName() override
    {
        // The const reference suits a facade that returns its source by reference as well as one
        // that returns it by value, since it keeps a temporary alive to the end of the method.
        const auto &source = m_facade.DirectDataSourceObject();
        return source ? source->ChartCodeFieldName() : QString();
    }
    int32_t DirectDataSource() override { return m_facade.DirectDataSource(); }

private:
    Facade &m_facade;
};
