/*
 * Serves charts, portfolios and price bars from vectors and maps that a test fills in, and logs
 * what callers asked for. A test sets up the Source's maps, and the code under test asks it for
 * cursors: ChartList and PortfolioList walk rows, MemoryBarSeries walks bars. Each cursor gets its
 * own copy of the data, so a later change to the maps does not reach a cursor already handed out.
 * Both lists keep their place in m_pos, where a value at or past the row count means the end.
 * Their Find and Move methods change that shared place, so a Find also moves what GetData reads
 * next.
 */
#pragma once

#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/MemoryBarSeries.h"

#include <map>
#include <vector>

// In-memory sources that answer the contract as the outside sources will, for the composite
// and the derived series.
namespace standin {

// One row of a chart list. A hardId of 0 makes IsHardRecord answer false and field 0 read as -1.
struct Chart
{
    int32_t id;
    QString code;
    QString name;
    int32_t hardId = 0;   // 0: no mirror row
};

struct Portfolio
{
    int32_t id;
    QString name;
};

// Cursor over a copied list of charts. It starts on the first row without a MoveFirst, and an
// empty list is at its end from the start.
class ChartList : public IRSChart
{
public:
    ChartList(std::vector<Chart> charts, int32_t sourceId, QString sourceName)
        : m_charts(std::move(charts)), m_sourceId(sourceId), m_sourceName(std::move(sourceName)) {}

    int32_t DirectDataSource() override { return m_sourceId; }
    bool IsEOF() override { return m_pos >= m_charts.size(); }
    // Scans from the first row and compares key1 with the chart id; the field name and the other
    // keys are ignored. A hit leaves the cursor on the first match, while a miss leaves it at the
    // end, so IsEOF is true afterwards.
    bool Find(const QString &, const Variant &key1, const Variant &, const Variant &,
              const Variant &, const Variant &) override
    {
        lastFindKey = key1;
        for (m_pos = 0; m_pos < m_charts.size(); ++m_pos)
            if (m_charts[m_pos].id == key1.toInt32())
                return true;
        return false;
    }
    Variant GetData(int32_t field) override
    {
        if (IsEOF())
            return {};
        const Chart &c = m_charts[m_pos];
        switch (field) {
        // A chart without a mirror row reads as -1 here, not as 0 or an empty value.
        case 0: return c.hardId ? Variant(c.hardId) : Variant(int32_t(-1));
        case 1: return Variant(c.id);
        case 2: return Variant(c.name);
        case 3: return Variant(c.code);
        case 6: return Variant(m_sourceName);
        default: return {};
        }
    }
    // Position as a share of the list: on the first of four rows it is 1/4 = 0.25. At the end the
    // quotient would be 5/4, so it is capped at 1. An empty list answers 0 before the division.
    float GetStatus() override
    {
        if (m_charts.empty())
            return 0.0f;
        return std::min(1.0f, float(m_pos + 1) / float(m_charts.size()));
    }
    // The end check has to come first, because m_pos is no valid index once the cursor is at the
    // end.
    bool IsHardRecord() override { return !IsEOF() && m_charts[m_pos].hardId != 0; }
    void MoveFirst() override { m_pos = 0; }
    // Moves on without a bound; IsEOF compares with >=, so further moves past the end still count
    // as the end.
    void MoveNext() override { ++m_pos; }
    int32_t RecordCount() override { return int32_t(m_charts.size()); }
    void SetValid() override {}
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return {}; }

    Variant lastFindKey;
    // Forces a status answer, to check how the composite weighs its sides.
    std::vector<Chart> m_charts;
    size_t m_pos = 0;
    int32_t m_sourceId;
    QString m_sourceName;
};

// Cursor over a copied list of portfolios, with the same movement rules as ChartList. A source id
// of 0 makes its rows editable and allows them to be composite; other ids refuse both.
class PortfolioList : public IRSPortfolio
{
public:
    PortfolioList(std::vector<Portfolio> rows, int32_t sourceId)
        : m_rows(std::move(rows)), m_sourceId(sourceId) {}

    // Counts the call and adds no row, so RecordCount stays the same and a test checks addNewCalls
    // instead.
    void AddNew() override { ++addNewCalls; }
    Variant CanBeComposite() override { return Variant(m_sourceId == 0); }
    int32_t DirectDataSource() override { return m_sourceId; }
    void Edit() override {}
    bool IsEOF() override { return m_pos >= m_rows.size(); }
    bool Find(const QString &, const Variant &key1, const Variant &, const Variant &,
              const Variant &, const Variant &) override
    {
        lastFindKey = key1;
        for (m_pos = 0; m_pos < m_rows.size(); ++m_pos)
            if (m_rows[m_pos].id == key1.toInt32())
                return true;
        return false;
    }
    Variant GetData(int32_t field) override
    {
        if (IsEOF())
            return {};
        switch (field) {
        case 0: return Variant(m_rows[m_pos].name);
        // Fields 1 and 2 both answer the portfolio id.
        case 1:
        case 2: return Variant(m_rows[m_pos].id);
        default: return {};
        }
    }
    bool IsEditable() override { return m_sourceId == 0; }
    bool IsHardRecord() override { return true; }
    bool IsNameEditable() override { return m_sourceId == 0; }
    // Compares with the current row alone and does not search. The id asked for is kept even when
    // the cursor is at the end and the answer is false.
    bool IsPortfolio(int32_t id) override
    {
        lastIsPortfolio = id;
        return !IsEOF() && m_rows[m_pos].id == id;
    }
    void MoveFirst() override { m_pos = 0; }
    void MoveNext() override { ++m_pos; }
    int32_t RecordCount() override { return int32_t(m_rows.size()); }
    void SetData(int32_t, const Variant &) override {}
    void SetValid() override {}
    void Update() override {}

    int addNewCalls = 0;
    int32_t lastIsPortfolio = 0;
    Variant lastFindKey;
    std::vector<Portfolio> m_rows;
    size_t m_pos = 0;
    int32_t m_sourceId;
};

// A source whose charts, portfolios and bars are given by the test; it records what it was asked.
class Source : public IDirectDataSource
{
public:
    Source(int32_t id, QString name) : m_id(id), m_name(std::move(name)) {}

    // Looks the bars up by chart id alone; the code goes into the log. Start and end are kept for
    // the test to check but do not narrow the series. An unknown chart gives an empty series, not
    // a null pointer.
    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &code,
                                               const Variant &start, const Variant &end) override
    {
        asked.push_back(QStringLiteral("data %1 %2").arg(chartId).arg(code));
        lastStart = start;
        lastEnd = end;
        ++dataRequests;
        auto it = bars.find(chartId);
        auto shared = std::make_shared<const PriceBars>(it == bars.end() ? PriceBars() : it->second);
        return std::make_unique<MemoryBarSeries>(shared);
    }
    // Answers the charts of one portfolio, or an empty list for an unknown one. The topLevelOnly
    // value is logged but does not filter the rows.
    std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId, const Variant &topLevelOnly) override
    {
        // An argument left out is logged as "missing", so a test can tell it from a passed value:
        // no portfolio with a topLevelOnly value left out gives "charts missing missing".
        asked.push_back(QStringLiteral("charts %1 %2")
                            .arg(portfolioId.isEmpty() ? QStringLiteral("missing") : portfolioId.toString(),
                                 topLevelOnly.isEmpty() ? QStringLiteral("missing") : topLevelOnly.toString()));
        // Without a portfolio id the charts stored under key 1 are the answer.
        const int32_t pid = portfolioId.isEmpty() ? 1 : portfolioId.toInt32();
        auto it = portfolioCharts.find(pid);
        return std::make_unique<ChartList>(it == portfolioCharts.end() ? std::vector<Chart>() : it->second,
                                           m_id, m_name);
    }
    // Gives a list of at most one row. Portfolios are searched in ascending id, as the map orders
    // them, and the first match wins when a chart is a member of several. A chart id of 0 finds
    // nothing, whatever the code says.
    std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &code) override
    {
        asked.push_back(QStringLiteral("chart %1 %2").arg(chartId).arg(code));
        std::vector<Chart> found;
        for (const auto &[pid, charts] : portfolioCharts)
            for (const Chart &c : charts)
                if (chartId != 0 && c.id == chartId && found.empty())
                    found.push_back(c);
        return std::make_unique<ChartList>(found, m_id, m_name);
    }
    std::unique_ptr<IRSPortfolio> GetPortfolios() override
    {
        return std::make_unique<PortfolioList>(portfolios, m_id);
    }
    QString ChartCodeFieldName() override { return codeField; }
    QString ChartIDFieldName() override { return idField; }
    int32_t SourceID() override { return m_id; }
    QString SourceName() override { return m_name; }

    // Charts by portfolio id; the entry under 1 also answers requests without a portfolio.
    std::map<int32_t, std::vector<Chart>> portfolioCharts;
    std::vector<Portfolio> portfolios;
    std::map<int32_t, PriceBars> bars;
    QString idField = QStringLiteral("nChartID");
    QString codeField;
    // One entry for each chart list, single chart or data request, in the order of the calls.
    // GetPortfolios leaves no entry.
    QStringList asked;
    Variant lastStart, lastEnd;
    int dataRequests = 0;

private:
    int32_t m_id;
    QString m_name;
};

} // namespace standin
