/*
 * Checks one grid row at a time and writes it to the Charts and BullishPercentWeightings tables. A
 * save runs in a fixed order: the unlocked code and name are checked, the target chart is found
 * from the row's id, the column values are gathered, and one transaction then inserts or updates
 * the chart together with its weighting. The ids of inserted charts are kept until the next load,
 * so that a later save of such a row finds its chart without the chart list. The SQL steps of a
 * save go through an ErrorScope, and a step that gives false ends the save before the commit.
 */
#include "charting/maintenance/ChartDetailsStore.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/IRSChart.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"
#include "platform/runtime/VbNumbers.h"

#include <QVariantMap>

#include <cmath>

namespace {

namespace C = DBSchema::Charts;
namespace W = DBSchema::BullishPercentWeightings;

// The Charts row being written, as the box settings fill it.
class ChartRowValues : public BoxSettingRow
{
public:
    // A column that was not set reads as an invalid QVariant.
    QVariant value(const QString &column) const override { return m_values.value(column); }
    void setValue(const QString &column, const QVariant &value) override
    {
        // A second write to a column replaces its value but keeps its place, so no column is named
        // twice in the SQL.
        if (!m_columns.contains(column))
            m_columns.append(column);
        m_values.insert(column, value);
    }
    const QStringList &columns() const { return m_columns; }
    // Follows the order of columns(), so that the nth value belongs to the nth place-holder of the
    // statement.
    QVariantList values() const
    {
        QVariantList list;
        for (const QString &column : m_columns)
            list.append(m_values.value(column));
        return list;
    }

private:
    // The map sorts by column name, so the order of writing needs a list of its own.
    QStringList m_columns;   // in the order written
    QVariantMap m_values;
};

double number(const QString &text)
{
    return text.isEmpty() ? 0.0 : CorvaneGen::SafeVal(text);
}

// A whole number above 0, else Null.
QVariant positiveWhole(const QString &text)
{
    // 2.5 becomes 2 and 2.6 becomes 3; 0.5 becomes 0 and therefore Null, as does a negative
    // number.
    const double value = std::nearbyint(number(text));   // halves to even, the default rounding
    return value > 0.0 ? QVariant(qlonglong(value)) : QVariant();
}

} // namespace

// Has to run before existing charts are saved: without a chart list, an id that is not among the
// new charts ends in NotFound.
void ChartDetailsStore::startLoad(IRSChart *chartList, int32_t weightingPortfolioId)
{
    m_chartList = chartList;
    m_weightingPortfolioId = weightingPortfolioId;
    m_newCharts.clear();
}

int32_t ChartDetailsStore::rowChartId(const ChartDetailsRow &row)
{
    return int32_t(std::nearbyint(number(row.softChartId)));
}

// The row's own chart, given by ownId, does not count as a duplicate, so a row can be saved again
// with its code or name unchanged.
bool ChartDetailsStore::ruleAllows(const QString &column, const QString &value, int32_t ownId) const
{
    // Column names come from our own constants only; the value is bound.
    ErrorScope err(column == C::sCode ? QStringLiteral("frmChartDetails.ValidateCode")
                                          : QStringLiteral("frmChartDetails.ValidateName"));
    bool allowed = true;
    err.step(10, [&] {
        JetStatement seek(m_db, QStringLiteral("SELECT nChartID, bDeleted FROM Charts WHERE ") + column
                                    + QStringLiteral(" = ? ORDER BY ") + column + QStringLiteral(", nChartID LIMIT 1"));
        seek.bindAll({value});
        if (seek.next())
            allowed = seek.columnInt64(1) != 0 || seek.columnInt64(0) == ownId;
        return seek.status();
    });
    return allowed;
}

ChartDetailsStore::CodeCheck ChartDetailsStore::ValidateCode(const ChartDetailsRow &row) const
{
    // Trimming serves only the test for a blank code; the search below gets the text with its
    // spaces.
    if (!row.code || row.code->trimmed().isEmpty())
        return CodeCheck::Missing;
    return ruleAllows(C::sCode, *row.code, rowChartId(row)) ? CodeCheck::Valid : CodeCheck::Duplicate;
}

bool ChartDetailsStore::ValidateName(const ChartDetailsRow &row) const
{
    if (!row.name || row.name->isEmpty())
        return true;
    return ruleAllows(C::sChartName, *row.name, rowChartId(row));
}

bool ChartDetailsStore::chartExists(int64_t chartId) const
{
    JetStatement seek(m_db, u"SELECT 1 FROM Charts WHERE nChartID = ?");
    seek.bindAll({QVariant::fromValue(chartId)});
    return seek.next();
}

ChartDetailsStore::SaveOutcome ChartDetailsStore::AttemptSaveRow(ChartDetailsRow &row)
{
    bool valid = true;
    // A locked code or name comes from an outside source and is not checked. The name is looked up
    // only once the code has passed.
    if (!row.codeLocked)
        valid = ValidateCode(row) == CodeCheck::Valid;
    if (!row.nameLocked && valid)
        valid = ValidateName(row);
    if (!valid)
        return SaveOutcome::Refused;

    ErrorScope err(QStringLiteral("frmChartDetails.AttemptSaveRow"));
    const int32_t id = rowChartId(row);
    int64_t chartId = 0;
    // A new row counts as an own chart; for an existing one the data source column decides, where
    // Null and 0 both mean own.
    bool ownChart = true;
    if (id != 0) {
        if (m_newCharts.contains(id)) {
            chartId = id;
        } else if (m_chartList && m_chartList->Find(QStringLiteral("="), Variant(id))) {
            // An outside list creates the chart's Charts row now when it has none.
            chartId = m_chartList->GetData(0).toInt32();
        }
        bool found = false;
        // With no chart resolved, the query is skipped and found stays false, which leads to
        // NotFound below.
        if (chartId != 0
            && !err.step(10, [&] {
                   JetStatement seek(m_db, u"SELECT nDirectDataSourceID FROM Charts WHERE nChartID = ?");
                   seek.bindAll({QVariant::fromValue(chartId)});
                   if (seek.next()) {
                       found = true;
                       ownChart = seek.isNull(0) || seek.columnInt64(0) == 0;
                   }
                   return seek.status();
               }))
            return SaveOutcome::NotFound;
        if (!found)
            return SaveOutcome::NotFound;
    }

    // In an update, a column left unset here keeps its stored value, while one set to Null is
    // emptied.
    ChartRowValues values;
    if (id == 0)
        values.setValue(C::nDirectDataSourceID, 0);
    // Code and name of a chart from an outside data source are left as they are stored.
    if (ownChart) {
        if (row.code && !row.code->isEmpty())
            values.setValue(C::sCode, *row.code);
        values.setValue(C::sChartName, row.name && !row.name->isEmpty() ? QVariant(*row.name) : QVariant());
    }
    // An empty cell is stored as Null, which keeps it apart from a real 0.
    values.setValue(C::nReversalBoxes, row.reversalBoxes ? QVariant(*row.reversalBoxes) : QVariant());
    if (row.boxSetting)
        row.boxSetting->Save(values);
    if (row.rsBoxSetting)
        row.rsBoxSetting->Save(values);
    values.setValue(C::nRSMarketAverage, positiveWhole(row.rsMarketAverage));
    values.setValue(C::nRSRatioMultiplier, positiveWhole(row.rsRatioMultiplier));
    if (row.rs2BoxSetting)
        row.rs2BoxSetting->Save(values);
    values.setValue(C::nRS2MarketAverage, positiveWhole(row.rs2MarketAverage));
    values.setValue(C::nRS2RatioMultiplier, positiveWhole(row.rs2RatioMultiplier));
    if (!row.notes.isEmpty())
        values.setValue(C::sNotes, row.notes);
    const double offset = number(row.dataOffset);
    values.setValue(C::dblDataOffset, offset > 0.0 ? QVariant(offset) : QVariant());

    // The chart row and its weighting belong together.
    JetTransaction transaction(m_db);
    // The step's result alone does not prove that a transaction is open, so isActive is asked as
    // well.
    if (!err.step(20, [&] { return transaction.beginStatus(); }) || !transaction.isActive())
        return SaveOutcome::NotFound;
    QVariantList bound = values.values();
    if (id == 0) {
        QString sql = QStringLiteral("INSERT INTO Charts (") + values.columns().join(u", ")
            + QStringLiteral(") VALUES (");
        for (qsizetype i = 0; i < bound.size(); ++i)
            sql += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
        sql += u')';
        if (!err.step(30, [&] { return m_db.execute(sql, bound); }))
            return SaveOutcome::NotFound;
        // Needed at this point because the weighting row below is keyed by the new id.
        chartId = m_db.lastInsertId();
    } else {
        QStringList assignments;
        for (const QString &column : values.columns())
            assignments.append(column + QStringLiteral(" = ?"));
        // The id goes last, matching the place-holder of the WHERE clause behind those of the
        // assignments.
        bound.append(QVariant::fromValue(chartId));
        const QString sql = QStringLiteral("UPDATE Charts SET ") + assignments.join(u", ")
            + QStringLiteral(" WHERE nChartID = ?");
        if (!err.step(40, [&] { return m_db.execute(sql, bound); }))
            return SaveOutcome::NotFound;
    }

    // The grid's percent becomes a fraction in single precision: 12.5 is stored as 0.125. An
    // entered 0 is stored as 0, and only an empty cell gives Null.
    const QVariant weighting = row.bullishPWeighting.isEmpty()
        ? QVariant()
        : QVariant(double(float(number(row.bullishPWeighting) / 100.0)));
    // Portfolio first, then chart, as all three statements below expect. The weighting is bound
    // before the keys in the update and after them in the insert.
    const QVariantList keys{m_weightingPortfolioId, QVariant::fromValue(chartId)};
    bool hasWeightingRow = false;
    if (!err.step(50, [&] {
            JetStatement seek(m_db, u"SELECT 1 FROM BullishPercentWeightings WHERE nPortfolioID = ? AND nChartID = ?");
            seek.bindAll(keys);
            hasWeightingRow = seek.next();
            return seek.status();
        }))
        return SaveOutcome::NotFound;
    if (hasWeightingRow) {
        // An emptied weighting keeps its row, with Null.
        if (!err.step(60, [&] {
                return m_db.execute(u"UPDATE BullishPercentWeightings SET sngWeighting = ?"
                                    u" WHERE nPortfolioID = ? AND nChartID = ?",
                                    QVariantList{weighting} + keys);
            }))
            return SaveOutcome::NotFound;
    } else if (!weighting.isNull()) {
        if (!err.step(70, [&] {
                return m_db.execute(u"INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID, sngWeighting)"
                                    u" VALUES (?, ?, ?)",
                                    keys + QVariantList{weighting});
            }))
            return SaveOutcome::NotFound;
    }
    if (!err.step(80, [&] { return transaction.commit(); }))
        return SaveOutcome::NotFound;

    // Done only after the commit step, so that a row whose insert was given up keeps its empty id
    // and is inserted afresh on the next try.
    if (id == 0) {
        m_newCharts.append(int32_t(chartId));
        row.softChartId = QString::number(chartId);
    }
    return SaveOutcome::Saved;
}
