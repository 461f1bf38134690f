#include "charting/dataio/ImportLineStore.h"

#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"

namespace {

constexpr int64_t BarIdBlock = 512;

const char16_t FindChartSql[] =
    u"SELECT nChartID, bDeleted, sChartName FROM Charts WHERE sCode = ?1 ORDER BY nChartID LIMIT 1";
const char16_t AddChartSql[] =
    u"INSERT INTO Charts (sCode, sChartName, bPortfolio, bDeleted, bIndex) VALUES (?1, ?2, 0, 0, ?3)";
const char16_t RenameChartSql[] = u"UPDATE Charts SET sChartName = ?2 WHERE nChartID = ?1";
// Adds the bar, or updates the chart's bar of that date in the same step; a Null price (0 on
// the line, "not given") leaves the stored one. An update leaves its reserved id unused.
const char16_t AddBarSql[] =
    u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose, "
    u"sngVolume) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (nChartID, dteData) DO UPDATE SET "
    u"sngOpen = coalesce(excluded.sngOpen, sngOpen), sngLow = coalesce(excluded.sngLow, sngLow), "
    u"sngHigh = coalesce(excluded.sngHigh, sngHigh), sngClose = coalesce(excluded.sngClose, sngClose), "
    u"sngVolume = excluded.sngVolume";

} // namespace

ImportLineStore::ImportLineStore(JetDatabase &db) : m_db(db) {}

RtStatus ImportLineStore::prepare()
{
    for (JetStatement *s : {&m_findChart, &m_addChart, &m_renameChart, &m_addBar}) {
        if (RtStatus status = s->prepare(m_db, sqlOf(*s)))
            return status;
    }
    return std::nullopt;
}

QStringView ImportLineStore::sqlOf(const JetStatement &s) const
{
    if (&s == &m_findChart)
        return FindChartSql;
    if (&s == &m_addChart)
        return AddChartSql;
    if (&s == &m_renameChart)
        return RenameChartSql;
    return AddBarSql;
}

RtStatus ImportLineStore::failedOn(JetStatement &s)
{
    RtStatus status = s.status() ? s.status() : RtStatus(RtError{3000, QStringLiteral("Reserved error")});
    // A statement keeps its first error: the next line needs a fresh one.
    s.prepare(m_db, sqlOf(s));
    return status;
}

RtStatus ImportLineStore::run(JetStatement &s)
{
    if (RtStatus status = s.exec()) {
        s.prepare(m_db, sqlOf(s));
        return status;
    }
    return std::nullopt;
}

RtStatus ImportLineStore::findChart(const QString &code, ChartRow &row)
{
    if (m_lastChart.found && code == m_lastCode) {
        row = m_lastChart;
        return std::nullopt;
    }
    m_findChart.reset();
    m_findChart.bindText(1, code);
    row = ChartRow();
    if (m_findChart.next()) {
        row.found = true;
        row.id = int32_t(m_findChart.columnInt64(0));
        row.deleted = m_findChart.columnInt64(1) != 0;
        row.name = m_findChart.isNull(2) ? QString() : m_findChart.columnText(2);
    } else if (m_findChart.status()) {
        return failedOn(m_findChart);
    }
    m_findChart.reset();
    m_lastCode = code;
    m_lastChart = row;
    return std::nullopt;
}

RtStatus ImportLineStore::addChart(const QString &code, const QVariant &name, bool isIndex,
                                   int32_t &id)
{
    m_addChart.reset();
    m_addChart.bindText(1, code);
    m_addChart.bind(2, name);
    m_addChart.bindInt64(3, isIndex ? 1 : 0);
    if (RtStatus s = run(m_addChart))
        return s;
    id = int32_t(m_db.lastInsertId());
    m_lastCode = code;
    m_lastChart = ChartRow{true, id, false, name.isNull() ? QString() : name.toString()};
    return std::nullopt;
}

RtStatus ImportLineStore::renameChart(int32_t id, const QString &name)
{
    m_renameChart.reset();
    m_renameChart.bindInt64(1, id);
    m_renameChart.bindText(2, name);
    if (RtStatus s = run(m_renameChart))
        return s;
    if (m_lastChart.found && m_lastChart.id == id)
        m_lastChart.name = name;
    return std::nullopt;
}

RtStatus ImportLineStore::nextBarId(int64_t &id)
{
    if (m_barIdsLeft == 0) {
        if (RtStatus s = m_db.reserveCounter(DBSchema::DataDaily::Table,
                                             DBSchema::DataDaily::nDataDailyID, BarIdBlock,
                                             &m_nextBarId))
            return s;
        m_barIdsLeft = BarIdBlock;
    }
    id = m_nextBarId++;
    --m_barIdsLeft;
    return std::nullopt;
}

RtStatus ImportLineStore::storeBar(int32_t chartId, double dayNumber, float open, float high,
                                   float low, float close, float volume)
{
    int64_t id = 0;
    if (RtStatus s = nextBarId(id))
        return s;
    m_addBar.reset();
    m_addBar.bindInt64(1, id);
    m_addBar.bindInt64(2, chartId);
    m_addBar.bindDouble(3, dayNumber);
    const auto price = [this](int position, float value) {
        if (value != 0)
            m_addBar.bindDouble(position, value);
        else
            m_addBar.bindNull(position);
    };
    price(4, open);
    price(5, high);
    price(6, low);
    price(7, close);
    m_addBar.bindDouble(8, volume);
    return run(m_addBar);
}
