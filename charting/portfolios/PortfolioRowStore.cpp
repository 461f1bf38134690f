/*
 * Checks, saves and deletes the rows of the portfolio grid together with their bullish-percent
 * charts. A save runs the checks first, then edits the portfolio list, creates, replaces or
 * rewrites the two charts, updates the list and reads the portfolio back to see that it was
 * stored. Deletes work on connections of their own, each inside a transaction, and ask for
 * refreshes only after the commit. The list's current row is shared state: Find places it, and the
 * protection tests, GetData and SetData then act on it, so Find or AddNew has to come before them.
 */
#include "charting/portfolios/PortfolioRowStore.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/database/ChartRemoval.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/portfolios/Portfolio.h"
#include "charting/portfolios/PortfolioTexts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/jet/JetTransaction.h"
#include "platform/runtime/VbNumbers.h"

#include <algorithm>

namespace {

namespace C = DBSchema::Charts;

constexpr int32_t kIndicesPortfolioId = 2;
constexpr int32_t kBullishPPortfolioSelector = 1000000;
// Applied when an existing chart is renamed: of a name of 160 characters the first 150 are stored.
constexpr qsizetype kChartNameLength = 150;
// The prefix written into a default code, whatever the language table gives for it.
const QString kDefaultCodePrefix = QStringLiteral("B%");

QString location(const char *procedure)
{
    return QStringLiteral("frmPortfolios.") + QString::fromLatin1(procedure);
}

int32_t fieldOf(PortfolioRow::Kind kind)
{
    return kind == PortfolioRow::Kind::BullishP ? PortfolioField::BullishPChartId : PortfolioField::RSBullishPChartId;
}

// 0 stands for no id, whether the value is missing or is not a number.
int32_t idOf(const Variant &value)
{
    if (value.isMissing())
        return 0;
    bool ok = false;
    const int32_t id = value.toInt32(&ok);
    return ok ? id : 0;
}

// The order matters: it decides which chart's refusal is reported when both codes are bad, and
// which chart is saved first.
constexpr PortfolioRow::Kind kKinds[] = {PortfolioRow::Kind::BullishP, PortfolioRow::Kind::RSBullishP};

} // namespace

// The connection and the portfolio list are held by reference, so both must outlive the store.
PortfolioRowStore::PortfolioRowStore(JetDatabase &db, QString databasePath, IRSPortfolio &portfolios,
                                     std::function<void(int)> refresh)
    : m_db(db), m_databasePath(std::move(databasePath)), m_portfolios(portfolios), m_refresh(std::move(refresh))
{
}

// "tech" and "TECH" clash, while "Tech" and " Tech" are different names. Other rows without a name
// are passed over. The index must lie within rows.
PortfolioRowStore::Refusal PortfolioRowStore::ValidateName(const QList<PortfolioRow> &rows, qsizetype index)
{
    const QString name = rows.at(index).name;
    if (name.isEmpty())
        return Refusal::BlankName;
    // Blanks count: only letter case is ignored.
    const QString upper = name.toUpper();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i != index && !rows.at(i).name.isEmpty() && rows.at(i).name.toUpper() == upper)
            return Refusal::DuplicateName;
    }
    return Refusal::None;
}

// Looks the code up in upper case through the index on sCode. For a chart not made yet ownChartId
// is 0, so a chart found under the code belongs to someone else and the code is refused.
PortfolioRowStore::Refusal PortfolioRowStore::ValidateBullishPCode(const QString &code, int32_t ownChartId)
{
    if (code.isEmpty())
        return Refusal::BlankCode;
    ErrorScope err(location("ValidateBullishPCode"));
    JetTable charts(m_db);
    bool sought = false;
    if (!err.step(10, [&] { return charts.Open(C::Table); }) || !err.step(20, [&] { return charts.SetIndex(C::sCode); })
        || !err.step(30, [&] {
               const RtStatus status = charts.Seek({code.toUpper()});
               // Set from the seek's own status, so NoMatch is read only after a seek that worked.
               sought = !status;
               return status;
           })
        || !sought)
        return Refusal::DuplicateCode;   // a code that could not be checked is not taken
    if (charts.NoMatch())
        return Refusal::None;
    return charts.value(C::nChartID).toInt() == ownChartId ? Refusal::None : Refusal::DuplicateCode;
}

// Stops at the first refusal, so the window has one message to show. The code of a chart that is
// not wanted is not looked at and may be empty.
PortfolioRowStore::Refusal PortfolioRowStore::checkRow(const QList<PortfolioRow> &rows, qsizetype index)
{
    if (const Refusal refusal = ValidateName(rows, index); refusal != Refusal::None)
        return refusal;
    for (PortfolioRow::Kind kind : kKinds) {
        const PortfolioRow::BullishChart &chart = rows.at(index).chart(kind);
        if (!chart.wanted)
            continue;
        if (const Refusal refusal = ValidateBullishPCode(chart.code, chart.chartId); refusal != Refusal::None)
            return refusal;
    }
    return Refusal::None;
}

// With 41 as the highest chart id and a row code of the prefix followed by 57, the proposal is
// "B%58"; without charts or numbered codes it is "B%1". Codes in the grid count as well because
// they may not be saved yet.
QString PortfolioRowStore::SetDefaultBullishPCode(const QList<PortfolioRow> &rows)
{
    ErrorScope err(location("SetDefaultBullishPCode"));
    double highest = 0;
    err.step(10, [&]() -> RtStatus {
        JetStatement statement(m_db, u"Select Max(nChartID) As nMaxChartID From Charts");
        // Max over an empty table is Null, which leaves highest at 0.
        if (statement.next() && !statement.isNull(0))
            highest = double(statement.columnInt64(0));
        return statement.status();
    });
    const QString prefix = PortfolioTexts::text(PortfolioTexts::DefaultCodePrefix);
    for (const PortfolioRow &row : rows) {
        for (PortfolioRow::Kind kind : kKinds) {
            const QString &code = row.chart(kind).code;
            // A code that is only the prefix has no number to read. The prefix compared here comes
            // from the language table, while the one written is fixed.
            if (code.size() > 2 && code.left(2) == prefix)
                highest = std::max(highest, CorvaneGen::SafeVal(code.mid(2)));
        }
    }
    const int32_t next = VbNumbers::toInt32Clamped(highest) + 1;
    return kDefaultCodePrefix + QString::number(next);
}

QString PortfolioRowStore::chartName(PortfolioRow::Kind kind, const QString &portfolioName)
{
    return PortfolioTexts::message(kind == PortfolioRow::Kind::BullishP ? PortfolioTexts::BullishPChartName
                                                                        : PortfolioTexts::RSBullishPChartName,
                                   {portfolioName});
}

// The charts are written before the list's Update, because the portfolio row stores their ids. On
// success the ids in rows[index] match what was stored, so the same row can be saved again.
bool PortfolioRowStore::SaveRow(QList<PortfolioRow> &rows, qsizetype index)
{
    // Checked before Edit or AddNew, so a refused row leaves the list and the database untouched.
    if (checkRow(rows, index) != Refusal::None)
        return false;
    ErrorScope err(location("AttemptSaveRow"));
    PortfolioRow &row = rows[index];

    // A row whose id is no longer in the list is added as a new portfolio and gets a new id.
    const bool found = row.portfolioId != 0 && m_portfolios.Find(QStringLiteral("="), Variant(row.portfolioId));
    bool added = false;
    if (found) {
        m_portfolios.Edit();
    } else {
        m_portfolios.AddNew();
        // The new id is read straight after AddNew; the read-back below looks for the portfolio by
        // it.
        row.portfolioId = idOf(m_portfolios.GetData(PortfolioField::HardId));
        added = true;
    }
    m_portfolios.SetData(PortfolioField::Name, Variant(row.name));

    for (PortfolioRow::Kind kind : kKinds) {
        PortfolioRow::BullishChart &chart = row.chart(kind);
        const int32_t field = fieldOf(kind);
        // oldId is the chart the portfolio has in the list, chart.chartId the one the grid row
        // carries; comparing the two tells a kept chart from a replaced one.
        const int32_t oldId = idOf(m_portfolios.GetData(field));
        if (!chart.wanted) {
            // The field is cleared only when the chart is really gone; otherwise the portfolio
            // goes on pointing to it.
            if (oldId != 0 && DeleteBullishPChart(oldId))
                m_portfolios.SetData(field, Variant::null());
            chart.chartId = 0;
            continue;
        }
        const QString name = chartName(kind, row.name);
        int32_t newId = chart.chartId;
        if (newId == 0) {
            newId = Portfolio::CreateBullishPChart(m_databasePath, chart.code, name);
            // A chart that could not be made must not cost the portfolio the chart it has.
            if (newId == 0)
                continue;
            // Noted in the row at once, so a later save of the row takes this chart instead of
            // creating a second one.
            chart.chartId = newId;
            refresh(RefreshCharts);
        }
        // With old id 12 and new id 30, chart 12 is deleted and the field becomes 30. A chart just
        // created already has its code and name and needs no rewrite.
        if (newId != oldId) {
            if (oldId != 0)
                DeleteBullishPChart(oldId);
            m_portfolios.SetData(field, Variant(newId));
            continue;
        }
        // The chart stays the same, so only its name and code are brought up to date, for instance
        // after the portfolio was renamed.
        JetTable charts(m_db);
        bool sought = false;
        if (!err.step(10, [&] { return charts.Open(C::Table); })
            || !err.step(20, [&] { return charts.SetIndex(DBSchema::PrimaryKey); })
            || !err.step(30, [&] {
                   const RtStatus status = charts.Seek({newId});
                   sought = !status;
                   return status;
               }))
            return false;
        // When no Charts row has this id there is nothing to rewrite, and the save goes on.
        if (sought && !charts.NoMatch()) {
            const bool stored = err.step(40, [&]() -> RtStatus {
                if (RtStatus s = charts.Edit())
                    return s;
                // The chain stops at the first error, and CancelUpdate then drops the edit that
                // was begun, so name and code change together.
                RtStatus s = charts.setValue(C::sChartName, name.left(kChartNameLength));
                if (!s)
                    s = charts.setValue(C::sCode, chart.code);
                if (!s)
                    s = charts.Update();
                if (s)
                    charts.CancelUpdate();
                return s;
            });
            if (!stored)
                return false;
            refresh(RefreshCharts);
        }
    }

    m_portfolios.Update();
    // The list reports its own failures; a row it did not store is not passed off as saved.
    QVariant stored;
    err.step(50, [&]() -> RtStatus {
        JetStatement statement(m_db, u"Select nPortfolioID From Portfolio Where nPortfolioID = ?");
        statement.bindInt64(1, row.portfolioId);
        if (statement.next())
            stored = statement.column(0);
        return statement.status();
    });
    // No row read back means the portfolio was not stored. A row that was being added gets id 0
    // again, the mark of one never saved.
    if (!stored.isValid()) {
        if (added)
            row.portfolioId = 0;
        return false;
    }
    refresh(RefreshPortfolios);
    return true;
}

// Takes no id: the answer is about the list's current row, so a successful Find has to come first.
bool PortfolioRowStore::isProtected()
{
    return m_portfolios.IsPortfolio(DBSchema::Portfolio::AllChartsID) || m_portfolios.IsPortfolio(kIndicesPortfolioId)
        || m_portfolios.IsPortfolio(kBullishPPortfolioSelector);
}

// An empty name alone is enough to proceed, whatever the row's id; deleteRows makes the protection
// tests again before it deletes. A row that is both protected and not editable is reported as
// protected.
PortfolioRowStore::DeleteCheck PortfolioRowStore::checkDelete(const PortfolioRow &row)
{
    if (row.name.isEmpty())
        return DeleteCheck::Proceed;
    if (!m_portfolios.Find(QStringLiteral("="), Variant(row.portfolioId)))
        return DeleteCheck::NotFound;
    if (isProtected())
        return DeleteCheck::Protected;
    if (!m_portfolios.IsEditable())
        return DeleteCheck::NotEditable;
    return DeleteCheck::Ask;
}

QList<qsizetype> PortfolioRowStore::deleteRows(QList<PortfolioRow> &rows, const QList<qsizetype> &positions,
                                               bool &rowStayed)
{
    QList<qsizetype> order = positions;
    // Going from the highest position down keeps the lower ones valid: for 1, 3, 3 the order is 3,
    // 1, and removing row 3 does not move row 1. Without unique, which needs sorted input, the
    // second 3 would remove the row that had moved up into that place.
    std::sort(order.begin(), order.end(), std::greater<>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QList<qsizetype> removed;
    rowStayed = false;
    for (qsizetype position : order) {
        if (position < 0 || position >= rows.size())
            continue;
        const PortfolioRow &row = rows.at(position);
        // A row without an id, or whose portfolio the list no longer has, skips the database and
        // only leaves the grid.
        const bool found = row.portfolioId != 0 && m_portfolios.Find(QStringLiteral("="), Variant(row.portfolioId));
        if (found && (isProtected() || !m_portfolios.IsEditable())) {
            rowStayed = true;
            continue;
        }
        // A portfolio still in the database keeps its row, so the grid never hides what stays.
        if (found && !DeletePortfolio(row.portfolioId, row.bullishP.chartId, row.rsBullishP.chartId)) {
            rowStayed = true;
            continue;
        }
        // The reference row ends with this call and must not be used after it. The positions
        // answered are those from before the deletion, highest first.
        rows.removeAt(position);
        removed << position;
    }
    return removed;
}

// Commits nothing itself. Both the step's answer and the scope's failed state must be good, or the
// caller gives up before its commit. line is the step number that an error is reported under.
bool PortfolioRowStore::deleteChartRows(JetDatabase &db, int32_t chartId, int line)
{
    ErrorScope err(location("DeleteBullishPChart"));
    return err.step(line, [&] { return ChartRemoval::DeleteChart(db, chartId); }) && !err.failed();
}

// Each return before the commit leaves the work uncommitted. The transaction is declared after the
// connection and so is destroyed before it.
bool PortfolioRowStore::DeletePortfolio(int32_t portfolioId, int32_t bullishPChartId, int32_t rsBullishPChartId)
{
    ErrorScope err(location("DeletePortfolio"));
    JetDatabase db;
    if (!err.step(10, [&] { return db.open(m_databasePath); }) || !db.isOpen())
        return false;
    // The portfolio, its memberships, its links both ways and its charts go together or not at all.
    JetTransaction transaction(db);
    if (!err.step(20, [&] { return transaction.beginStatus(); }) || !transaction.isActive())
        return false;
    DBGeneral::DeletePortfolio(db, portfolioId);
    bool gone = false;
    // The call above hands back no result that is used here, so the count, taken on the same
    // connection, shows whether the portfolio is gone.
    if (!err.step(30, [&]() -> RtStatus {
            JetStatement statement(db, u"Select Count(*) From Portfolio Where nPortfolioID = ?");
            statement.bindInt64(1, portfolioId);
            gone = statement.next() && statement.columnInt64(0) == 0;
            return statement.status();
        })
        || !gone)
        return false;
    bool chartsDeleted = false;
    // The charts go through deleteChartRows on this connection; DeleteBullishPChart would open
    // another one with a transaction of its own, outside this one.
    for (int32_t chartId : {bullishPChartId, rsBullishPChartId}) {
        if (chartId == 0)
            continue;
        if (!deleteChartRows(db, chartId, 40))
            return false;
        chartsDeleted = true;
    }
    bool committed = false;
    err.step(50, [&] {
        const RtStatus status = transaction.commit(true);
        committed = !status;
        return status;
    });
    if (!committed)
        return false;
    // Sent only after the commit, so a window that reads again finds the new state.
    if (chartsDeleted)
        refresh(RefreshCharts);
    refresh(RefreshPortfolios);
    return true;
}

// Asks for the chart refresh itself, so SaveRow sends none after calling it. On false no refresh
// is sent, and SaveRow keeps the field of an unwanted chart as it was.
bool PortfolioRowStore::DeleteBullishPChart(int32_t chartId)
{
    if (chartId == 0)
        return true;
    ErrorScope err(location("DeleteBullishPChart"));
    JetDatabase db;
    if (!err.step(10, [&] { return db.open(m_databasePath); }) || !db.isOpen())
        return false;
    JetTransaction transaction(db);
    if (!err.step(20, [&] { return transaction.beginStatus(); }) || !transaction.isActive())
        return false;
    if (!deleteChartRows(db, chartId, 30))
        return false;
    bool committed = false;
    err.step(40, [&] {
        const RtStatus status = transaction.commit(true);
        committed = !status;
        return status;
    });
    if (!committed)
        return false;
    refresh(RefreshCharts);
    return true;
}

void PortfolioRowStore::refresh(int message)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (m_refresh)
        m_refresh(message);
}
