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
    explicit ChartListCursorOver(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}
    bool IsEOF() override { return m_cursor->IsEOF(); }
    void MoveNext() override { m_cursor->MoveNext(); }
    int32_t RecordCount() override { return m_cursor->RecordCount(); }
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
