#pragma once

#include "charting/datasources/Variant.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <cstdint>

class JetDatabase;
class JetTable;

// The SQL of a chart list, its values bound in order.
struct ChartListQuery
{
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// Chart-list queries and portfolio helpers of the own database, shared by the list cursors.
namespace DBGeneral {

// The chart list of a source: one chart (chartId given), all charts (portfolio missing or 1),
// the bullish-percent charts (1,000,000 or the Options value) or one portfolio with the
// portfolios linked below it (unless topLevelOnly), always ordered by code. columns are the
// Charts columns to select, qualified ("Charts.nChartID, Charts.sCode"); every value is bound.
// Empty after an error that left the procedure.
ChartListQuery GetChartListSQL(JetDatabase &db, int32_t sourceId, const Variant &portfolioId = {},
                               const Variant &chartId = {}, const Variant &topLevelOnly = {},
                               const QString &columns = QStringLiteral("Charts.*"));

// The portfolio followed by the portfolios linked into it, three levels deep and no deeper.
QList<int32_t> GetPortfolioList(JetDatabase &db, int32_t portfolioId);
// The list as it reads after "In": "(7,12,15)"; "(Null)" for an empty list.
QString portfolioListText(const QList<int32_t> &portfolios);

// Options.nBullishPPortfolioID; 1,000,000 when Options has no row.
int32_t GetBullishPPortfolioID(JetDatabase &db);

// Deletes a portfolio with its links in both directions and its memberships, in one flushed
// transaction that is rolled back when a step fails.
void DeletePortfolio(JetDatabase &db, int32_t portfolioId);

// "3/7/2004": month, day and year without leading zeros, as date literals read them.
QString GetSQLDate(double dayNumber);

// Sets the Yes/No column valid of one row (the key column equal to id) in a flushed transaction
// of its own, rolled back when a step fails; errors are reported under location.
void SetValid(JetDatabase &db, const QString &table, const QString &keyColumn, const QString &validColumn,
              const QVariant &id, const QString &location);

// Seeks the table's current index for the given keys (up to the first missing one); True when
// a row was found. A seek that failed and was ignored answers False: it says nothing of the keys.
bool SeekKeys(JetTable &table, const QString &location, const Variant &key1, const Variant &key2,
              const Variant &key3, const Variant &key4, const Variant &key5);

// The direct data source in use, which the bullish-percent chart list compares with; the data
// facade keeps it up to date.
int32_t directDataSourceInUse();
void setDirectDataSourceInUse(int32_t sourceId);

} // namespace DBGeneral
