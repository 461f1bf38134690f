#include "charting/datasources/DBGeneral.h"

#include "charting/core/Errors.h"
#include "charting/datasources/DataSourceIds.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/jet/JetTransaction.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

namespace DBGeneral {

namespace {

int32_t ddsInUse = 0;

// The source filter of the chart lists: rows of the own database may hold 0 or Null.
QString sourceFilter(int32_t sourceId, QVariantList &values)
{
    if (sourceId != DataSourceIds::OwnDatabase) {
        values.append(sourceId);
        return QStringLiteral("Charts.nDirectDataSourceID = ?");
    }
    return QStringLiteral("(Charts.nDirectDataSourceID = 0 Or Charts.nDirectDataSourceID Is Null)");
}

} // namespace

ChartListQuery GetChartListSQL(JetDatabase &db, int32_t sourceId, const Variant &portfolioId,
                               const Variant &chartId, const Variant &topLevelOnly, const QString &columns)
{
    ErrorScope err(QStringLiteral("DBGeneral.GetChartListSQL"));
    ChartListQuery query;
    const bool topLevel = topLevelOnly.isEmpty() ? false : topLevelOnly.toBool();
    const QString select = QStringLiteral("SELECT ") + columns;
    const QString orderBy = QStringLiteral(" Order By Charts.sCode");

    if (!chartId.isEmpty()) {
        bool ok = true;
        const int32_t id = chartId.toInt32(&ok);
        if (!err.step(10, [&]() -> RtStatus {
                return ok ? RtStatus() : RtError::fromNumber(RtErrorNumber::TypeMismatch);
            }))
            return {};
        const QString filter = sourceFilter(sourceId, query.values);
        query.values.append(id);
        query.sql = select + QStringLiteral(" FROM Charts Where ") + filter
                    + QStringLiteral(" And Charts.nChartID = ?") + orderBy;
        return query;
    }

    const int32_t portfolio = portfolioId.isMissing() ? DataSourceIds::AllChartsPortfolio
                                                      : portfolioId.toInt32();
    if (portfolio == DataSourceIds::AllChartsPortfolio) {
        const QString filter = sourceFilter(sourceId, query.values);
        query.sql = select + QStringLiteral(" FROM Charts WHERE ") + filter + orderBy;
        return query;
    }

    if (portfolio == DataSourceIds::BullishPPortfolio || portfolio == GetBullishPPortfolioID(db)) {
        // Always the own database's bullish-percent charts, of the portfolios of the own
        // database or of the source in use, whatever source was asked for.
        query.values.append(directDataSourceInUse());
        query.sql = select
                    + QStringLiteral(" FROM Portfolio, Charts Where Charts.bBullishPChart <> 0"
                                     " And (Portfolio.nBullishPChartID = Charts.nChartID"
                                     " Or Portfolio.nRSBullishPChartID = Charts.nChartID)"
                                     " And (Charts.nDirectDataSourceID = 0 Or Charts.nDirectDataSourceID Is Null)"
                                     " And (Portfolio.nDirectDataSourceID = 0 Or Portfolio.nDirectDataSourceID Is Null"
                                     " Or Portfolio.nDirectDataSourceID = ?)")
                    + orderBy;
        return query;
    }

    const QList<int32_t> portfolios = topLevel ? QList<int32_t>{portfolio} : GetPortfolioList(db, portfolio);
    const QString filter = sourceFilter(sourceId, query.values);
    QStringList marks;
    for (int32_t p : portfolios) {
        marks.append(QStringLiteral("?"));
        query.values.append(p);
    }
    // An empty list matches nothing, as "In (Null)" did.
    const QString list = marks.isEmpty() ? QStringLiteral("Null") : marks.join(u',');
    query.sql = select + QStringLiteral(" FROM Charts Where ") + filter
                + QStringLiteral(" And Charts.nChartID In (Select PortfolioCharts.nChartID From PortfolioCharts"
                                 " Where PortfolioCharts.nPortfolioID In (")
                + list + QStringLiteral("))") + orderBy;
    return query;
}

QList<int32_t> GetPortfolioList(JetDatabase &db, int32_t portfolioId)
{
    ErrorScope err(QStringLiteral("DBGeneral.GetPortfolioList"));
    QList<int32_t> result{portfolioId};
    JetStatement s;
    if (!err.step(10, [&] {
            return s.prepare(db, u"SELECT DISTINCT LP.nLinkedPortfolioID FROM LinkedPortfolios AS LP"
                                 u" WHERE LP.nPortfolioID = ?1 Or LP.nPortfolioID In"
                                 u" (Select LP2.nLinkedPortfolioID From LinkedPortfolios As LP2"
                                 u" Where LP2.nPortfolioID = ?1 Or LP2.nPortfolioID In"
                                 u" (Select LP3.nLinkedPortfolioID From LinkedPortfolios As LP3"
                                 u" Where LP3.nPortfolioID = ?1))");
        }))
        return {};
    s.bindInt64(1, portfolioId);
    while (s.next()) {
        if (!s.isNull(0))
            result.append(static_cast<int32_t>(s.columnInt64(0)));
    }
    if (!err.step(20, [&] { return s.status(); }))
        return {};
    return result;
}

QString portfolioListText(const QList<int32_t> &portfolios)
{
    QStringList parts;
    for (int32_t p : portfolios)
        parts.append(QString::number(p));
    return QLatin1Char('(') + (parts.isEmpty() ? QStringLiteral("Null") : parts.join(u',')) + QLatin1Char(')');
}

int32_t GetBullishPPortfolioID(JetDatabase &db)
{
    ErrorScope err(QStringLiteral("DBGeneral.GetBullishPPortfolioID"));
    int32_t answer = DataSourceIds::BullishPPortfolio;
    JetStatement s;
    if (!err.step(10, [&] { return s.prepare(db, u"Select nBullishPPortfolioID From Options LIMIT 1"); }))
        return 0;
    if (s.next()) {
        if (!err.step(20, [&]() -> RtStatus {
                if (s.isNull(0))
                    return RtError::fromNumber(RtErrorNumber::InvalidUseOfNull);
                answer = static_cast<int32_t>(s.columnInt64(0));
                return std::nullopt;
            }))
            return 0;
    } else if (!err.step(30, [&] { return s.status(); })) {
        return 0;
    }
    return answer;
}

void DeletePortfolio(JetDatabase &db, int32_t portfolioId)
{
    ErrorScope err(QStringLiteral("DBGeneral.DeletePortfolio"));
    // Rolled back unless every step went through and the commit was made.
    JetTransaction transaction(db);
    if (!err.step(10, [&] { return transaction.beginStatus(); }))
        return;
    const QVariantList id{portfolioId};
    if (!err.step(20, [&] {
            return db.execute(u"Delete From LinkedPortfolios Where nPortfolioID = ?1 Or nLinkedPortfolioID = ?1", id);
        }))
        return;
    if (!err.step(30, [&] { return db.execute(u"Delete From PortfolioCharts Where nPortfolioID = ?", id); }))
        return;
    if (!err.step(40, [&] { return db.execute(u"Delete From Portfolio Where nPortfolioID = ?", id); }))
        return;
    err.step(50, [&] { return transaction.commit(true); });
}

void SetValid(JetDatabase &db, const QString &table, const QString &keyColumn, const QString &validColumn,
              const QVariant &id, const QString &location)
{
    ErrorScope err(location);
    JetTransaction transaction(db);
    if (!err.step(10, [&] { return transaction.beginStatus(); }))
        return;
    // The names are the schema's constants, never outside input.
    if (!err.step(20, [&] {
            return db.execute(QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %3 = ?").arg(table, validColumn, keyColumn),
                              {id});
        }))
        return;
    err.step(30, [&] { return transaction.commit(true); });
}

bool SeekKeys(JetTable &table, const QString &location, const Variant &key1, const Variant &key2,
              const Variant &key3, const Variant &key4, const Variant &key5)
{
    ErrorScope err(location);
    QVariantList keys;
    for (const Variant *k : {&key1, &key2, &key3, &key4, &key5}) {
        if (k->isEmpty())
            break;
        keys.append(k->type() == Variant::Type::Date ? QVariant(k->toDate()) : k->toQVariant());
    }
    bool sought = false;
    err.step(10, [&]() -> RtStatus {
        if (RtStatus status = table.Seek(keys))
            return status;
        sought = true;
        return std::nullopt;
    });
    return sought && !table.NoMatch();
}

QString GetSQLDate(double dayNumber)
{
    const QDate d = OleDate::toDate(dayNumber);
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

int32_t directDataSourceInUse()
{
    return ddsInUse;
}

void setDirectDataSourceInUse(int32_t sourceId)
{
    ddsInUse = sourceId;
}

} // namespace DBGeneral
