/*
 * Holds rules about charts that several callers share: the default reversal, the name a chart is
 * shown under, how far back data goes and which charts a selector covers. Functions given a path
 * open a connection of their own, while those given a JetDatabase use the caller's. Database work
 * runs in ErrorScope steps, and a failure yields a fallback such as 3 boxes or an empty text.
 * GetSQLChartsAndData runs no query; it returns SQL texts with their values in placeholder order,
 * so text and values have to change together.
 */
#include "charting/database/Charts.h"

#include "charting/core/DatePeriods.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/ComboList.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"

namespace {

// Every portfolio reachable from the bound one through one, two or three links; a fourth
// level is not followed. The bound value is the portfolio id, three times.
const QString kLinkedPortfoliosSql = QStringLiteral(
    "SELECT DISTINCT LP.nLinkedPortfolioID FROM LinkedPortfolios AS LP"
    " WHERE LP.nPortfolioID = ? OR LP.nPortfolioID IN"
    " (SELECT LP2.nLinkedPortfolioID FROM LinkedPortfolios AS LP2 WHERE LP2.nPortfolioID = ?"
    " OR LP2.nPortfolioID IN"
    " (SELECT LP3.nLinkedPortfolioID FROM LinkedPortfolios AS LP3 WHERE LP3.nPortfolioID = ?))");

// Day numbers count from a Saturday (1899-12-30), so day mod 7 is 0 on Saturdays, 1 on Sundays.
const QString kWeekdaysOnly = QStringLiteral(
    "((CAST(DataDaily.dteData AS INTEGER) % 7) + 7) % 7 BETWEEN 2 AND 6");

float g_initialStatus = 0.0f;

} // namespace

namespace Charts {

float initialStatus()
{
    return g_initialStatus;
}

void setInitialStatus(float fraction)
{
    g_initialStatus = fraction;
}

int16_t chartDisplayMode()
{
    // Without an options object the mode is 3, which the functions below treat like 2: the name
    // comes before the code.
    const clsCVNOptions *options = clsCVNOptions::current();
    return options ? options->nChartSearchField : int16_t(3);
}

namespace {

// The Options row's value on an open connection, reported under the caller's scope; read is
// set when the row was read without an error.
int32_t readDefaultReversalBoxes(ErrorScope &err, JetDatabase &db, bool *read = nullptr)
{
    int32_t value = kDefaultReversal;
    bool ok = false;
    err.step(20, [&]() -> RtStatus {
        JetStatement query(db, u"SELECT nReversalBoxes FROM Options LIMIT 1");
        if (query.status())
            return query.status();
        // An empty table or a NULL leaves kDefaultReversal in place. That is no error, so read
        // still becomes true.
        if (query.next() && !query.isNull(0))
            value = static_cast<int32_t>(query.columnInt64(0));
        ok = !query.status();
        return query.status();
    });
    if (read)
        *read = ok;
    // The marker for "default" must not reach callers as a box count, so it becomes 3 here, also
    // when the row itself holds it.
    return value == kDefaultReversal ? 3 : value;
}

} // namespace

int32_t GetDefaultReversalBoxes(const QString &databasePath)
{
    ErrorScope err(QStringLiteral("Charts.GetDefaultReversalBoxes"));
    JetDatabase db;
    // An unopened database gives the same 3 as a missing setting, so callers of this overload
    // cannot tell the two apart.
    if (!err.step(10, [&] { return db.open(databasePath); }) || !db.isOpen())
        return 3;
    return readDefaultReversalBoxes(err, db);
}

int32_t GetDefaultReversalBoxes(JetDatabase &db, bool *read)
{
    ErrorScope err(QStringLiteral("Charts.GetDefaultReversalBoxes"));
    return readDefaultReversalBoxes(err, db, read);
}

void SetDefaultReversalBoxes(ComboList &list, int32_t position, const QString &databasePath)
{
    ErrorScope err(QStringLiteral("Charts.SetDefaultReversalBoxes"));
    err.step(10, [&] {
        const int32_t reversal = GetDefaultReversalBoxes(databasePath);
        const QString text = reversal == kWyckoffReversal
            ? Language::GetString(444, QStringLiteral("Wyckoff"))
            : QString::number(reversal);
        // With 3 as the setting and no message text, the entry reads "Default (3)".
        QString caption = Language::GetMessage(445, {text});
        if (caption.isEmpty())
            caption = QStringLiteral("Default (%1)").arg(text);
        list.SetList(position, caption);
    });
}

const QList<int32_t> &ReversalBoxCounts()
{
    static const QList<int32_t> counts{1, 2, 3, 4, 5, 6, 7, 10, 15, 20, 25, 30, 40, 50, 75, 100, 150, 200, 250};
    return counts;
}

void LoadReversalBoxesCombo(ComboList &list, bool includeChartsOwn, bool includeDefault,
                            const QString &databasePath)
{
    list.Clear();
    if (includeChartsOwn)
        list.AddItem(Language::GetString(585, QStringLiteral("(Chart's Own Default)")), kChartsOwnReversal);
    // Stays -1 when there is no default entry; otherwise it is the position whose caption is
    // completed at the end.
    int32_t defaultPosition = -1;
    if (includeDefault)
        defaultPosition = list.AddItem(QStringLiteral("Default"), kDefaultReversal);
    list.AddItem(Language::GetString(444, QStringLiteral("Wyckoff")), kWyckoffReversal);
    for (int32_t count : ReversalBoxCounts())
        list.AddItem(QString::number(count), count);
    // Replaces the plain "Default" caption with one naming the current setting, which is read from
    // the database at this point.
    if (defaultPosition >= 0)
        SetDefaultReversalBoxes(list, defaultPosition, databasePath);
}

// Returns the position of the first entry carrying the id, or -1 when there is none.
int32_t GetComboListIndexFromID(const ComboList &list, int32_t id)
{
    const int32_t count = list.ListCount();
    for (int32_t i = 0; i < count; ++i) {
        if (list.ItemData(i) == id)
            return i;
    }
    return -1;
}

QString GetChartDescriptor(const QVariant &name, const QVariant &code, int16_t displayMode)
{
    const QString codeText = code.isValid() ? code.toString() : QString();
    // Modes 2 and 3 show the name and fall back to the code when the name is empty; other modes
    // show the code even if it is empty.
    if (displayMode == 2 || displayMode == 3) {
        const QString nameText = name.isValid() ? name.toString() : QString();
        return nameText.isEmpty() ? codeText : nameText;
    }
    return codeText;
}

QString GetChartDescriptor(const QVariant &name, const QVariant &code)
{
    return GetChartDescriptor(name, code, chartDisplayMode());
}

// Day zero of the OLE date count; the restriction functions return it to mean no restriction.
QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

QDate GetRestrictionDate(int32_t code, const QDate &today)
{
    switch (code) {
    case 0: return zeroDate();
    case 1: return today.addDays(-1);
    case 2: return today.addDays(-2);
    case 3: return today.addDays(-7);
    case 4: return today.addDays(-14);
    // QDate clamps to the target month's last day, as every date step of the program does.
    case 5: return today.addMonths(-1);
    // From 31 August this gives 30 June, since June has no 31st.
    case 6: return today.addMonths(-2);
    case 7: return today.addMonths(-6);
    // 8 to 17 are one to ten years; the last three entries of the lists read 12, 15 and 20.
    case 18: return today.addYears(-12);
    case 19: return today.addYears(-15);
    case 20: return today.addYears(-20);
    // Codes 8 to 17 go back code - 7 years, so 8 gives one year and 17 gives ten.
    default:
        // A code outside the lists (a damaged setting) restricts nothing.
        return code >= 8 && code <= 17 ? today.addYears(-(code - 7)) : zeroDate();
    }
}

// A date typed into the box wins over the chosen entry; with neither, nothing is restricted.
QDate GetRestrictionBoxDate(const QString &text, std::optional<int32_t> code, const QDate &today)
{
    if (const std::optional<QDate> typed = Data::parseDate(text))
        return *typed;
    return code ? GetRestrictionDate(*code, today) : zeroDate();
}

QDate GetRestrictionDate(int32_t code)
{
    return GetRestrictionDate(code, Clock::now().date());
}

// Builds a bracketed id list for an SQL IN: portfolio 5 linked to 8 and 12 gives "(5,8,12)", in
// whatever order the query returns the links. The portfolio's own id comes first and appears again
// if a link leads back to it. On failure the result is empty, without brackets, so callers have to
// test for that before using it.
QString GetPortfolioList(int32_t portfolioId, const QString &databasePath)
{
    ErrorScope err(QStringLiteral("Charts.GetPortfolioList"));
    QStringList ids{QString::number(portfolioId)};
    JetDatabase db;
    const bool ok = err.step(10, [&]() -> RtStatus {
        if (RtStatus error = db.open(databasePath))
            return error;
        JetStatement query(db, kLinkedPortfoliosSql);
        if (query.status())
            return query.status();
        // The same id fills all three placeholders, one for each level of links.
        query.bindAll({portfolioId, portfolioId, portfolioId});
        QStringList linked;
        while (query.next())
            linked.append(QString::number(query.columnInt64(0)));
        if (query.status())
            return query.status();
        ids.append(linked);
        return std::nullopt;
    });
    db.close();
    return ok ? u'(' + ids.join(u',') + u')' : QString();
}

ChartsAndData GetSQLChartsAndData(int32_t selector, const QDate &first, const QDate &last,
                                  bool dateFirst, int16_t displayMode)
{
    QString condition;
    QVariantList conditionValues;
    // The two reserved selectors are tested first, as any other value is read as an id: negative
    // for a portfolio, otherwise a chart.
    if (selector == kBullishPercentSelector) {
        condition = QStringLiteral("Charts.bBullishPChart <> 0");
    } else if (selector == kAllChartsSelector) {
        // no condition: every chart
    } else if (selector < 0) {
        const int32_t portfolio = -selector;
        condition = QStringLiteral("Charts.nChartID IN (SELECT PortfolioCharts.nChartID FROM PortfolioCharts"
                                   " WHERE PortfolioCharts.nPortfolioID = ? OR PortfolioCharts.nPortfolioID IN (")
            + kLinkedPortfoliosSql + QStringLiteral("))");
        // The first value is for charts held directly by the portfolio, the other three for
        // kLinkedPortfoliosSql.
        conditionValues = {portfolio, portfolio, portfolio, portfolio};
    } else {
        condition = QStringLiteral("Charts.nChartID = ?");
        conditionValues = {selector};
    }
    if (!condition.isEmpty())
        condition += QStringLiteral(" AND ");
    // Charts registered from a MetaStock folder never take part.
    condition += QStringLiteral("Charts.nMSDirID IS NULL");

    const QString chartOrder = (displayMode == 2 || displayMode == 3)
        ? QStringLiteral("Charts.sChartName, Charts.sCode")
        : QStringLiteral("Charts.sCode");
    const QString rowOrder = dateFirst ? QStringLiteral("DataDaily.dteData, ") + chartOrder
                                       : chartOrder + QStringLiteral(", DataDaily.dteData");

    ChartsAndData result;
    result.charts.sql = QStringLiteral("SELECT Charts.nChartID, Charts.sChartName, Charts.sCode FROM Charts WHERE ")
        + condition + QStringLiteral(" ORDER BY ") + chartOrder;
    result.charts.values = conditionValues;

    QString filter;
    // An invalid date leaves that end of the range open; a valid one is itself included.
    if (first.isValid()) {
        filter = QStringLiteral("DataDaily.dteData >= ? AND ");
        result.data.values.append(OleDate::fromDate(first));
    }
    if (last.isValid()) {
        filter += QStringLiteral("DataDaily.dteData <= ? AND ");
        result.data.values.append(OleDate::fromDate(last));
    }
    // The date filter stands before the condition in the SQL, so its values go first: selector -5
    // with both dates binds first, last, 5, 5, 5, 5.
    result.data.values.append(conditionValues);
    // The weekday test adds 7 before the second remainder so that days before day zero work too:
    // day -1 gives 6, a Friday, and is kept.
    result.data.sql = QStringLiteral("SELECT Charts.sChartName, Charts.sCode, DataDaily.* FROM Charts"
                                     " JOIN DataDaily ON Charts.nChartID = DataDaily.nChartID WHERE ")
        + filter + condition + QStringLiteral(" AND ") + kWeekdaysOnly
        + QStringLiteral(" ORDER BY ") + rowOrder;
    return result;
}

} // namespace Charts
