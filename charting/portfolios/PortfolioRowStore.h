#pragma once

#include "charting/portfolios/PortfolioRow.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class IRSPortfolio;
class JetDatabase;

// The write side of the portfolio grid without the grid: checks rows, proposes bullish-percent
// chart codes, saves a row's portfolio with its two bullish-percent charts through the portfolio
// list, and deletes portfolios with everything that hangs on them. The window shows the refusals
// and questions, colours the rows and sends the refresh messages this store asks for.
class PortfolioRowStore
{
public:
    // Why a row or a cell was refused; the value is the id of the message the window shows.
    enum class Refusal { None = 0, BlankCode = 851, DuplicateCode = 852, BlankName = 853, DuplicateName = 855 };
    // What the Delete button may do with one row before anything is asked.
    enum class DeleteCheck {
        Proceed,       // a row never saved and without a name: no question
        NotFound,      // nothing happens
        Protected,     // "All Charts", "Indices", the bullish-percent portfolio: message 837
        NotEditable,   // a portfolio of another source: message 839
        Ask,           // ask message 840
    };
    // Refresh messages: 2 portfolios, 3 charts.
    static constexpr int RefreshPortfolios = 2;
    static constexpr int RefreshCharts = 3;

    // db: the window's own connection; databasePath: the file the chart rows are created and
    // deleted through; portfolios: the list behind the grid. refresh receives 2 or 3.
    PortfolioRowStore(JetDatabase &db, QString databasePath, IRSPortfolio &portfolios,
                      std::function<void(int)> refresh = {});

    // The name of rows[index] must not be empty nor, ignoring case, the name of another row.
    static Refusal ValidateName(const QList<PortfolioRow> &rows, qsizetype index);
    // A code is free when no Charts row has it, or the row found is the row's own chart.
    Refusal ValidateBullishPCode(const QString &code, int32_t ownChartId);
    // The whole row, name first, then each wanted chart, bullish percent first.
    Refusal checkRow(const QList<PortfolioRow> &rows, qsizetype index);
    // "B%" and one more than the highest chart id or number after "B%" among the rows' codes.
    QString SetDefaultBullishPCode(const QList<PortfolioRow> &rows);

    // Saves rows[index] when it passes its checks (false: nothing was stored). The row then
    // carries its portfolio id and its chart ids.
    bool SaveRow(QList<PortfolioRow> &rows, qsizetype index);

    DeleteCheck checkDelete(const PortfolioRow &row);
    // Deletes the portfolios of the rows given (positions in rows), last first, leaving the
    // protected ones and those of other sources; answers the positions removed from the grid
    // (rows never saved included) and sets rowStayed when one had to stay (message 842).
    QList<qsizetype> deleteRows(QList<PortfolioRow> &rows, const QList<qsizetype> &positions, bool &rowStayed);

    // One portfolio with its memberships, its links both ways and its two bullish-percent
    // charts with their price rows, in one transaction; false when nothing was deleted.
    bool DeletePortfolio(int32_t portfolioId, int32_t bullishPChartId, int32_t rsBullishPChartId);
    // A bullish-percent chart and its price rows in one transaction; true for id 0.
    bool DeleteBullishPChart(int32_t chartId);

    // Text 546 or 1066 with the portfolio's name.
    static QString chartName(PortfolioRow::Kind kind, const QString &portfolioName);

private:
    bool isProtected();
    void refresh(int message);
    // Deletes one chart's price rows and row on an open connection inside the caller's transaction.
    bool deleteChartRows(JetDatabase &db, int32_t chartId, int line);

    JetDatabase &m_db;
    QString m_databasePath;
    IRSPortfolio &m_portfolios;
    std::function<void(int)> m_refresh;
};
