/*
 * Serves a chart's prices, its database row and its settings to the chart model. Price and
 * chart-list requests pass straight to the facade, while rows and the default reversal come from
 * the database connection. Under OncePerRun a setting is sought first in this object's own copy,
 * then in the RunReads block that the services of a run share, and only then at its source; under
 * AtUse it is read at its source each time. shareRunReads exchanges that block without holding a
 * lock, so it belongs before the object is put to work on a thread.
 */
#include "charting/chart/ChartDataServices.h"

#include "charting/chart/ChartCodes.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/core/Errors.h"
#include "charting/database/Charts.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QHash>

namespace {

// A copy of one row: its values in column order, found by name through the index of the
// statement's columns, which the rows of a run share.
class RowCopy : public BoxSettingRow
{
public:
    // Const because rows of the same run point at one map: a new column goes to added and must not
    // be entered here, or its position would lie outside the values of the other rows.
    std::shared_ptr<const QHash<QString, int>> index;
    QVariantList values;
    QHash<QString, QVariant> added;   // columns set that the row did not have

    QVariant value(const QString &column) const override
    {
        // A column of the statement wins over added; a name found in neither gives an invalid
        // QVariant, not an error. Names must match the statement's spelling, including case.
        const auto at = index->constFind(column);
        return at != index->cend() ? values[*at] : added.value(column);
    }
    void setValue(const QString &column, const QVariant &value) override
    {
        const auto at = index->constFind(column);
        if (at != index->cend())
            values[*at] = value;
        else
            added[column] = value;
    }
};

// Day 0 means an open end of the range and goes on as an empty Variant, so day 0 itself can't be
// asked for as a date.
Variant dateOrOpen(double day)
{
    return day == 0 ? Variant() : Variant::date(day);
}

} // namespace

ChartDataServices::ChartDataServices(CVNDatabase *facade, std::shared_ptr<JetDatabase> db,
                                     SettingsReads reads)
    : m_facade(facade), m_db(std::move(db)), m_reads(reads)
{
    // m_run exists only in this mode; the methods below test m_reads before they use it.
    if (m_reads == SettingsReads::OncePerRun) {
        m_run = std::make_shared<RunReads>();
        m_boxScales.readThrough(&m_run->boxScales);
    }
}

void ChartDataServices::shareRunReads(const ChartDataServices &run)
{
    // An AtUse object has no block to give or take, and joining the block already in use would
    // only throw away good copies.
    if (m_reads != SettingsReads::OncePerRun || !run.m_run || run.m_run == m_run)
        return;
    m_run = run.m_run;
    m_boxScales.readThrough(&m_run->boxScales);
    // The copies held so far came through the former block. Clearing them sends the next request
    // to the shared one; the row index stays, as it depends on the table's columns and not on a
    // setting.
    const std::lock_guard guard(m_settingsLock);
    m_settings.clear();
    m_defaultReversal.reset();
}

std::unique_ptr<IRSChartData> ChartDataServices::GetChartDataNew(int32_t nChartID,
                                                                 const QString &sChartCode,
                                                                 double vdtStart, double vdtEnd,
                                                                 bool vbWeekly, bool vbMonthly)
{
    if (!m_facade)
        return nullptr;
    return m_facade->GetChartDataNew(nChartID, sChartCode, dateOrOpen(vdtStart), dateOrOpen(vdtEnd),
                                     vbWeekly, vbMonthly);
}

std::unique_ptr<IRSChartData> ChartDataServices::GetRSChartDataNew(
    int32_t nChartID, const QString &sChartCode, int32_t nMarketAverageChart,
    const QString &sMarketAverageChart, int32_t nRatioMultiplier, double vdtStart, double vdtEnd,
    bool vbWeekly, bool vbMonthly)
{
    if (!m_facade)
        return nullptr;
    return m_facade->GetRSChartDataNew(nChartID, sChartCode, nMarketAverageChart, sMarketAverageChart,
                                       nRatioMultiplier, dateOrOpen(vdtStart), dateOrOpen(vdtEnd),
                                       vbWeekly, vbMonthly);
}

std::unique_ptr<IRSChart> ChartDataServices::GetChartListFromHardChartID(int32_t vnChartID)
{
    return m_facade ? m_facade->GetChartListFromHardChartID(vnChartID) : nullptr;
}

// Copies the row out of the statement, so the result outlives it. A closed database and an id
// without a row both give nullptr.
std::unique_ptr<BoxSettingRow> ChartDataServices::seekChart(int32_t nChartID)
{
    if (!m_db || !m_db->isOpen())
        return nullptr;
    ErrorScope err(QStringLiteral("clsChart.SeekChart"));
    std::unique_ptr<RowCopy> row;
    err.step(10, [&]() -> RtStatus {
        JetStatement select(*m_db, u"SELECT * FROM Charts WHERE nChartID = ?");
        if (select.status())
            return select.status();
        select.bindInt64(1, nChartID);
        if (select.next()) {
            row = std::make_unique<RowCopy>();
            const int count = select.columnCount();
            row->index = rowIndex(select);
            // Values are appended in column order because the index stores positions: the column
            // at position 3 must be values[3].
            row->values.reserve(count);
            for (int c = 0; c < count; ++c)
                row->values.append(select.column(c));
        }
        return select.status();
    });
    return row;
}

std::shared_ptr<const QHash<QString, int>> ChartDataServices::rowIndex(const JetStatement &select)
{
    // A run changes no table's columns: the names of its rows are read once.
    std::lock_guard guard(m_settingsLock);
    // The column count guards the kept index: a statement with another number of columns gets a
    // new one. Rows copied earlier hold their own pointer to the old index and stay readable.
    if (m_reads == SettingsReads::OncePerRun && m_rowIndex && m_rowIndexCount == select.columnCount())
        return m_rowIndex;
    auto index = std::make_shared<QHash<QString, int>>();
    for (int c = 0; c < select.columnCount(); ++c)
        index->insert(select.columnName(c), c);
    m_rowIndex = index;
    m_rowIndexCount = select.columnCount();
    return index;
}

int32_t ChartDataServices::GetDefaultReversalBoxes()
{
    if (!m_db || !m_db->isOpen())
        return ReversalBoxesCode::DefaultWhenNone;
    if (m_reads != SettingsReads::OncePerRun)
        return Charts::GetDefaultReversalBoxes(*m_db);
    {
        // The two locks are taken one after the other here, never nested.
        const std::lock_guard guard(m_settingsLock);
        if (m_defaultReversal)
            return *m_defaultReversal;
    }
    {
        const std::lock_guard guard(m_run->lock);
        if (m_run->defaultReversal) {
            m_defaultReversal = m_run->defaultReversal;
            return *m_defaultReversal;
        }
    }
    // Read on this services' own connection; only a read without an error is kept, so that a
    // failing one fails again for every chart, as it would without keeping.
    bool read = false;
    const int32_t value = Charts::GetDefaultReversalBoxes(*m_db, &read);
    if (read) {
        {
            const std::lock_guard guard(m_run->lock);
            m_run->defaultReversal = value;
        }
        const std::lock_guard guard(m_settingsLock);
        m_defaultReversal = value;
    }
    return value;
}

BoxScaleStore *ChartDataServices::boxScaleStore()
{
    return m_reads == SettingsReads::OncePerRun ? m_boxScales.overCurrent() : BoxScaleStore::current();
}

QString ChartDataServices::chartSetting(const QString &section, const QString &key,
                                       const QString &defaultValue)
{
    if (m_reads != SettingsReads::OncePerRun)
        return IChartRowSource::chartSetting(section, key, defaultValue);
    // The default is part of the slot, since the same key asked with another default can have
    // another answer. The line breaks keep the parts apart, so that "ab" with "c" and "a" with
    // "bc" get different slots.
    const QString slot = section + u'\n' + key + u'\n' + defaultValue;
    std::lock_guard guard(m_settingsLock);
    const auto held = m_settings.constFind(slot);
    if (held != m_settings.cend())
        return *held;
    // The run's lock is taken inside this object's lock; new code that needs both must keep that
    // order. It is held during the read, so that threads missing the same setting wait for one
    // read and then find its result.
    const std::lock_guard runGuard(m_run->lock);
    const auto shared = m_run->settings.constFind(slot);
    const QString value = shared != m_run->settings.cend()
        ? *shared
        : *m_run->settings.insert(slot, IChartRowSource::chartSetting(section, key, defaultValue));
    return *m_settings.insert(slot, value);
}
