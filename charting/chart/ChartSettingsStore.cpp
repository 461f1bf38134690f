/*
 * Writes a chart's toolbox settings and notes into its row of the Charts table and reads the notes
 * back. Save first looks the row up, then lets the box settings and the other values fill a row
 * held in memory, which becomes a single parameterised UPDATE. Both writers run their statement
 * inside a transaction and commit as the last step, so an earlier failure returns before the
 * commit. Chart id 0 stands for no chart: the writers answer false and the reader an empty text
 * without touching the database.
 */
#include "charting/chart/ChartSettingsStore.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"

#include <QStringList>
#include <QVariantList>

namespace ChartSettingsStore {

namespace {

namespace C = DBSchema::Charts;

// The columns the box settings write, in the order written.
class Assignments : public BoxSettingRow
{
public:
    // A column not set yet answers an invalid QVariant, just like one set to Null.
    QVariant value(const QString &column) const override
    {
        const qsizetype at = m_columns.indexOf(column);
        return at < 0 ? QVariant() : m_values.at(at);
    }
    void setValue(const QString &column, const QVariant &value) override
    {
        // Setting a column again replaces its value in place, so the UPDATE names no column twice.
        const qsizetype at = m_columns.indexOf(column);
        if (at >= 0) {
            m_values[at] = value;
            return;
        }
        m_columns.append(column);
        m_values.append(value);
    }
    // With nReversalBoxes alone set, this gives "UPDATE Charts SET nReversalBoxes = ? WHERE
    // nChartID = ?". The caller must append the chart id after values() to fill the last
    // placeholder.
    QString sql() const
    {
        QStringList parts;
        for (const QString &column : m_columns)
            parts.append(column + QStringLiteral(" = ?"));
        return QStringLiteral("UPDATE Charts SET ") + parts.join(QStringLiteral(", "))
            + QStringLiteral(" WHERE nChartID = ?");
    }
    QVariantList values() const { return m_values; }

private:
    // Parallel lists: a value belongs to the column at the same position, and the placeholders
    // rely on that order.
    QStringList m_columns;
    QVariantList m_values;
};

const QString kBullishRowSql = QStringLiteral("SELECT bBullishPChart FROM Charts WHERE nChartID = ?");
const QString kNotesSql = QStringLiteral("UPDATE Charts SET sNotes = ? WHERE nChartID = ?");
const QString kReadNotesSql = QStringLiteral("SELECT sNotes FROM Charts WHERE nChartID = ?");

} // namespace

bool Save(JetDatabase &db, int32_t chartId, const Settings &settings)
{
    ErrorScope err(QStringLiteral("frmChartToolbox.SaveChartSettings"));
    if (chartId == 0)
        return false;
    // Tells a missing row from a row whose flag is 0; both leave bullishP false.
    bool found = false;
    bool bullishP = false;
    if (!err.step(10, [&]() -> RtStatus {
            JetStatement query(db, kBullishRowSql);
            if (query.status())
                return query.status();
            query.bindAll({chartId});
            if (query.next()) {
                found = true;
                bullishP = query.columnInt64(0) != 0;
            }
            return query.status();
        })
        || !found)
        return false;

    Assignments row;
    if (settings.boxSetting)
        settings.boxSetting->Save(row);
    // Columns left out here are absent from the UPDATE and so keep their stored values. The market
    // averages and multipliers below do not depend on this flag.
    if (!bullishP) {
        for (const clsBoxSetting *rs : settings.rsBoxSetting)
            if (rs)
                rs->Save(row);
    }
    // Set on each save, so the SET list is never empty. Negative counts become Null, while 0 is
    // stored as 0.
    row.setValue(C::nReversalBoxes, settings.reversalBoxes < 0 ? QVariant() : QVariant(settings.reversalBoxes));
    if (settings.rsMarketAverage[0])
        row.setValue(C::nRSMarketAverage, *settings.rsMarketAverage[0]);
    if (settings.rsMarketAverage[1])
        row.setValue(C::nRS2MarketAverage, *settings.rsMarketAverage[1]);
    if (settings.rsRatioMultiplier[0])
        row.setValue(C::nRSRatioMultiplier, *settings.rsRatioMultiplier[0]);
    if (settings.rsRatioMultiplier[1])
        row.setValue(C::nRS2RatioMultiplier, *settings.rsRatioMultiplier[1]);

    JetTransaction transaction(db);
    if (!err.step(20, [&] { return transaction.beginStatus(); }) || !transaction.isActive())
        return false;
    QVariantList values = row.values();
    values.append(chartId);
    if (!err.step(30, [&] { return db.execute(row.sql(), values); }))
        return false;
    return err.step(40, [&] { return transaction.commit(true); });
}

bool SaveNotes(JetDatabase &db, int32_t chartId, const QString &notes)
{
    ErrorScope err(QStringLiteral("frmChartToolbox.SaveNote"));
    if (chartId == 0)
        return false;
    JetTransaction transaction(db);
    if (!err.step(10, [&] { return transaction.beginStatus(); }) || !transaction.isActive())
        return false;
    if (!err.step(20, [&] { return db.execute(kNotesSql, {notes, chartId}); }))
        return false;
    return err.step(30, [&] { return transaction.commit(true); });
}

QString ReadNotes(JetDatabase &db, int32_t chartId)
{
    ErrorScope err(QStringLiteral("frmViewCharts.DisplayChartNotes"));
    QString notes;
    if (chartId == 0)
        return notes;
    // A failed read also ends in an empty text, so the result alone does not tell an error from a
    // chart without notes.
    err.step(10, [&]() -> RtStatus {
        JetStatement query(db, kReadNotesSql);
        if (query.status())
            return query.status();
        query.bindAll({chartId});
        if (query.next())
            notes = query.columnText(0);
        return query.status();
    });
    return notes;
}

} // namespace ChartSettingsStore
