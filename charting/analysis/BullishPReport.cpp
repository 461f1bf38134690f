/*
 * Builds the tables of the bullish-percent reports from the states already stored with the member
 * charts; nothing is recalculated, and the report date serves as a label only. lastRun restores
 * the date and selection of the last run, LoadCombo turns a selection into the charts to choose
 * from, LoadReport lists one chart's members by state, and LoadSummaryReport gives one row per
 * chart. A portfolio can have two such charts, one for each set, and the set decides which state
 * field of the members is read. setOf makes that choice for LoadCombo and LoadSummaryReport, while
 * LoadReport finds the set from the chart id.
 */
#include "charting/analysis/BullishPReport.h"

#include "charting/analysis/BullishP.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace BullishPReport {

namespace {

namespace C = DBSchema::Charts;

QString shortDate(double day)
{
    return QLocale::system().toString(OleDate::toDate(day), QLocale::ShortFormat);
}

QString fixed4(double value)
{
    return QString::number(value, 'f', 4);
}

// Takes a fraction, not a percentage: 0.625 becomes 62.50%.
QString percent(double fraction)
{
    return QString::number(fraction * 100, 'f', 2) + u'%';
}

// Fifteen significant digits without trailing zeros, so an unweighted count of 12 shows as 12.
QString plain(double value)
{
    return QString::number(value, 'g', 15);
}

// The code and name of a Charts row; nullopt when the table does not hold the id.
std::optional<std::pair<QString, QString>> chartRow(JetDatabase &db, int32_t chartId)
{
    std::optional<std::pair<QString, QString>> found;
    ErrorScope err(QStringLiteral("BullishP.LoadChartRow"));
    err.step(10, [&]() -> RtStatus {
        JetStatement q(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                               .arg(C::sCode, C::sChartName, C::Table, C::nChartID));
        q.bindInt64(1, chartId);
        if (q.next())
            found = std::make_pair(q.columnText(0), q.columnText(1));
        return q.status();
    });
    return found;
}

// A bullish-percent chart id of the portfolio cursor; nullopt for Null (or none).
std::optional<int32_t> chartField(IRSPortfolio &portfolios, int32_t field)
{
    const Variant v = portfolios.GetData(field);
    // Null is told apart before the conversion, so that setOf sees a portfolio without this chart
    // and not one with some number as its id.
    if (v.isMissing())
        return std::nullopt;
    return VbNumbers::toInt32Clamped(CorvaneGen::SafeVal(v.toQVariant()));
}

// Which of the portfolio's sets the selection takes: 0 both (as present), 1, 2; -1 none.
int32_t setOf(int32_t selection, const std::optional<int32_t> &standard, const std::optional<int32_t> &rs)
{
    // The selection codes are compared before the chart ids. For a portfolio with standard chart
    // 12 and no relative-strength chart, kSelectAll gives 0, kSelectRelStrength gives -1 and
    // selection 12 gives 1. A result of 1 or 2 means that id is present; with 0 the caller still
    // has to check each one.
    if (selection == BullishP::kSelectAll)
        return standard || rs ? 0 : -1;
    if (selection == BullishP::kSelectStandard)
        return standard ? 1 : -1;
    if (selection == BullishP::kSelectRelStrength)
        return rs ? 2 : -1;
    if (standard && *standard == selection)
        return 1;
    if (rs && *rs == selection)
        return 2;
    return -1;
}

// 1 or 0 for a member's stored state; anything else (Null, -1, other values) counts nowhere.
std::optional<double> stateOf(const Variant &v)
{
    // Any number passes through, including -1 and kLeftOutState, because LoadReport groups members
    // by them. Callers that count compare with exactly 1 and 0.
    if (!v.isNumeric())
        return std::nullopt;
    return v.toDouble();
}

} // namespace

// Answers a run only when both settings are present and the date can be parsed. The selection may
// be one of the negative selection codes as well as a chart id.
std::optional<LastRun> lastRun()
{
    const QString date = General::ReadIni(QStringLiteral("BullishP"), QStringLiteral("LastDate"));
    const QString selection = General::ReadIni(QStringLiteral("BullishP"), QStringLiteral("LastPortfolioID"));
    if (date.isEmpty() || selection.isEmpty())
        return std::nullopt;
    const std::optional<QDate> parsed = Data::parseDate(date);
    if (!parsed)
        return std::nullopt;
    LastRun run;
    run.date = OleDate::fromDate(*parsed);
    run.selection = VbNumbers::toInt32Clamped(CorvaneGen::SafeVal(selection));
    return run;
}

// Goes through the portfolios once and adds an entry for each chart the selection takes, then
// sorts by name. Without a database or a portfolio list the result is empty.
QList<ChartEntry> LoadCombo(CVNDatabase &facade, int32_t selection)
{
    QList<ChartEntry> entries;
    const std::shared_ptr<JetDatabase> db = facade.Database();
    std::unique_ptr<IRSPortfolio> portfolios = facade.GetPortfolioList(false);
    for (; db && portfolios && !portfolios->IsEOF(); portfolios->MoveNext()) {
        if (!portfolios->IsHardRecord())
            continue;
        const std::optional<int32_t> ids[2] = {chartField(*portfolios, PortfolioField::BullishPChartId),
                                               chartField(*portfolios, PortfolioField::RSBullishPChartId)};
        const int32_t set = setOf(selection, ids[0], ids[1]);
        for (int i = 1; i <= 2; ++i) {
            // The missing id is tested first, so the dereference below holds. A set of -1 equals
            // neither 1 nor 2 and takes nothing, while 0 lets both through.
            if (!ids[i - 1] || (set != 0 && set != i))
                continue;
            // An id that no longer has a Charts row is left out, as there is no name to show for
            // it.
            if (const auto row = chartRow(*db, *ids[i - 1]))
                entries.append({row->second, *ids[i - 1]});
        }
    }
    // A stable sort keeps entries whose names differ only in case, or not at all, in portfolio
    // order, with the standard chart ahead of the relative-strength one.
    std::stable_sort(entries.begin(), entries.end(), [](const ChartEntry &a, const ChartEntry &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

// Finds the portfolio that owns the chart, collects its members with their stored states, then
// appends a block of rows per state and fills the totals at the top. When an early step finds
// nothing, the table still has its caption and four total rows.
Table LoadReport(CVNDatabase &facade, const ChartEntry &chart, double reportDate)
{
    Table table;
    table.caption = Language::GetMessage(419, {chart.name, shortDate(reportDate)});
    table.rightAlignedColumns = {2};
    // These four rows must stay first and in this order: the code below fills them by index, with
    // 0 for bullish, 1 for bearish, 2 for the sum and 3 for the percentage. The member rows are
    // appended after them.
    table.rows = {{Language::GetString(420, QStringLiteral("Total Bullish Charts")), {}, {}},
                  {Language::GetString(421, QStringLiteral("Total Bearish Charts")), {}, {}},
                  {Language::GetString(422, QStringLiteral("Bullish % Value")), {}, {}},
                  QStringList(3)};
    const std::shared_ptr<JetDatabase> db = facade.Database();
    if (!db)
        return table;

    // The portfolio owning the chart, and so the set whose states the members carry.
    int32_t portfolioId = 0;
    int32_t set = 0;
    ErrorScope err(QStringLiteral("BullishP.LoadReport"));
    const QString columns[2] = {DBSchema::Portfolio::nBullishPChartID, DBSchema::Portfolio::nRSBullishPChartID};
    // The standard column is searched first, and the loop stops at the first hit. If several
    // portfolios name the chart, the ordering makes the one with the lowest id the owner.
    for (int i = 0; i < 2 && set == 0; ++i) {
        err.step(10, [&]() -> RtStatus {
            JetStatement q(*db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1")
                                    .arg(DBSchema::Portfolio::nPortfolioID, DBSchema::Portfolio::Table,
                                         columns[i]));
            q.bindInt64(1, chart.chartId);
            if (q.next()) {
                portfolioId = int32_t(q.columnInt64(0));
                set = i + 1;
            }
            return q.status();
        });
    }

    struct Member
    {
        QString code, name;
        std::optional<double> state;
        int32_t chartId = 0;
    };
    QList<Member> members;
    // A chart no portfolio owns has no members: the report shows its empty totals.
    if (set != 0) {
        // The member list is opened by the row id, unless a direct data source is in use; then the
        // portfolio is looked up in the cursor by its HardId and its SoftId is used. If the cursor
        // has no such portfolio, the row id stays. The weights further down are still looked up by
        // the row id.
        Variant listId(portfolioId);
        if (facade.DirectDataSource() != 0) {
            std::unique_ptr<IRSPortfolio> portfolios = facade.GetPortfolioList(false);
            for (; portfolios && !portfolios->IsEOF(); portfolios->MoveNext()) {
                if (portfolios->IsHardRecord()
                    && portfolios->GetData(PortfolioField::HardId).toInt32() == portfolioId) {
                    listId = portfolios->GetData(PortfolioField::SoftId);
                    break;
                }
            }
        }
        std::unique_ptr<IRSChart> charts = facade.GetChartList(listId);
        for (; charts && !charts->IsEOF(); charts->MoveNext()) {
            if (!charts->IsHardRecord())
                continue;
            Variant name = charts->GetData(ChartField::Name);
            // A missing name becomes empty text, so the member still gets its row.
            members.append({charts->GetData(ChartField::Code).toString(),
                            name.isMissing() ? QString() : name.toString(),
                            stateOf(charts->GetData(set == 1 ? ChartField::BullishValue : ChartField::RSBullishValue)),
                            charts->GetData(ChartField::HardId).toInt32()});
        }
    }

    bool weighted = false;
    std::vector<float> weights;
    double totals[2] = {0, 0};
    if (!members.isEmpty()) {
        std::vector<int32_t> ids;
        // Same order as members, which is what lets weights[j] be used for members[j] below.
        // Members without a state are included, so they take part in sharing out the weight that
        // is left.
        for (const Member &m : members)
            ids.push_back(m.chartId);
        // Weights are kept under the portfolio's own row id.
        weighted = BullishP::GetPortfolioChartWeightings(*db, portfolioId, ids, weights);
        struct Group { double state; int word; const char16_t *text; };
        // The charts the run left out follow the invalid ones, when there are any.
        const Group groups[4] = {{1, 423, u"bullish"},
                                 {0, 424, u"bearish"},
                                 {-1, 425, u"invalid"},
                                 {BullishP::kLeftOutState, 9871,
                                  u"left out (their data or market average could not be read)"}};
        for (int g = 0; g < 4; ++g) {
            // A member whose state is not a number belongs to no group and so does not appear in
            // the table.
            const auto inGroup = [&](const Member &m) { return m.state && *m.state == groups[g].state; };
            if (g == 3 && std::none_of(members.cbegin(), members.cend(), inGroup))
                break;
            // A blank row sets the block apart, and the heading row is added empty because its
            // count is known only after the members are listed. Its index is kept and not a
            // reference, since appending may move the rows.
            table.rows.append(QStringList(3));
            const int heading = int(table.rows.size());
            table.rows.append(QStringList(3));
            double total = 0;
            int count = 0;
            for (qsizetype j = 0; j < members.size(); ++j) {
                const Member &m = members[j];
                if (!inGroup(m))
                    continue;
                // Without stored weightings each member counts as 1, so the total equals the count
                // and the weight column stays empty.
                const double weight = weighted ? double(weights[size_t(j)]) : 1.0;
                table.rows.append({m.code, m.name, weighted ? fixed4(weight * 100) : QString()});
                total += weight;
                ++count;
            }
            table.headingRows.append(heading);
            table.rows[heading][0] = Language::GetMessage(
                426, {Language::GetString(groups[g].word, QString::fromUtf16(groups[g].text)), QString::number(count)});
            // Invalid and left-out members have a block of their own but enter neither total, and
            // so do not affect the percentage.
            if (g < 2) {
                totals[g] = total;
                table.rows[g][2] = weighted ? fixed4(total) : plain(total);
            }
        }
    }
    table.totalRows = {0, 1, 2, 3};
    const auto number = [&](double v) { return weighted ? fixed4(v) : plain(v); };
    // Spells out the division: 12 bullish and 8 bearish members without weights show as 12 / (12 +
    // 8), and the row below as 60.00%.
    table.rows[2][2] = number(totals[0]) + QStringLiteral(" / (") + number(totals[0]) + QStringLiteral(" + ")
        + number(totals[1]) + u')';
    // Without any bullish or bearish weight there is nothing to divide by, so a word takes the
    // place of the percentage. This also covers a chart with no members.
    table.rows[3][2] = totals[0] + totals[1] > 0 ? percent(totals[0] / (totals[0] + totals[1]))
                                                 : Language::GetString(427, QStringLiteral("Invalid"));
    return table;
}

// Counts members instead of weighing them, so for a portfolio with stored weightings the
// percentage can differ from the one in LoadReport. Rows keep the portfolio order, and a portfolio
// with both charts selected gives two, the standard one first.
Table LoadSummaryReport(CVNDatabase &facade, double reportDate, int32_t selection)
{
    Table table;
    table.caption = Language::GetMessage(1199, {shortDate(reportDate)});
    // The order has to match the cells appended below: date, code, name, percentage, bullish
    // count, bearish count. The last three are the right-aligned columns.
    table.headers = {Language::GetString(483), Language::GetString(481), Language::GetString(482),
                     Language::GetString(422), Language::GetString(420), Language::GetString(421)};
    table.rightAlignedColumns = {3, 4, 5};
    const std::shared_ptr<JetDatabase> db = facade.Database();
    std::unique_ptr<IRSPortfolio> portfolios = facade.GetPortfolioList(false);
    for (; db && portfolios && !portfolios->IsEOF(); portfolios->MoveNext()) {
        if (!portfolios->IsHardRecord())
            continue;
        const std::optional<int32_t> ids[2] = {chartField(*portfolios, PortfolioField::BullishPChartId),
                                               chartField(*portfolios, PortfolioField::RSBullishPChartId)};
        const int32_t set = setOf(selection, ids[0], ids[1]);
        if (set < 0)
            continue;
        for (int i = 1; i <= 2; ++i) {
            // When set is 1 or 2, setOf has already found that id present; when it is 0, the test
            // here does so. Either way the id can be dereferenced below.
            if (!(i == set || (set == 0 && ids[i - 1])))
                continue;
            const auto row = chartRow(*db, *ids[i - 1]);
            if (!row)
                continue;
            int64_t bullish = 0;
            int64_t bearish = 0;
            // The member list is opened anew for each set, because the counting loop runs the
            // cursor to its end.
            std::unique_ptr<IRSChart> charts = facade.GetChartList(portfolios->GetData(PortfolioField::SoftId));
            for (; charts && !charts->IsEOF(); charts->MoveNext()) {
                if (!charts->IsHardRecord())
                    continue;
                const std::optional<double> state =
                    stateOf(charts->GetData(i == 1 ? ChartField::BullishValue : ChartField::RSBullishValue));
                // Members that are invalid, left out or without a state raise neither count.
                if (state && *state == 1)
                    ++bullish;
                else if (state && *state == 0)
                    ++bearish;
            }
            // Three bullish and one bearish member give 75.00%. With neither kind the row is kept
            // and says N/A, so the chart does not vanish from the summary.
            table.rows.append({shortDate(reportDate), row->first, row->second,
                               bullish + bearish > 0 ? percent(double(bullish) / double(bullish + bearish))
                                                     : Language::GetString(100, QStringLiteral("N/A")),
                               QString::number(bullish), QString::number(bearish)});
        }
    }
    return table;
}

} // namespace BullishPReport
