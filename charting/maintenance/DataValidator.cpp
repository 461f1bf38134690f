/*
 * Walks a chart query and a bar query side by side and collects warnings for price jumps,
 * contradicting prices and gaps in the dates. Run builds the caption, opens the database and
 * prepares both statements, then hands them to Walk, which takes the charts one after another and
 * uses up the bars carrying the same code. Neither statement is rewound, so both must deliver the
 * charts in the same order. Between bars, Walk remembers the previous bar's chart, date and
 * prices. CorvaneGen::gbAbort is looked at during and after the walk and turns the run into an
 * aborted result without warnings.
 */
#include "charting/maintenance/DataValidator.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/Charts.h"
#include "charting/database/DBSchema.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/maintenance/MaintenanceTexts.h"
#include "charting/maintenance/ValidatorProgress.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

#include <cmath>

namespace DataValidator {

namespace {

const QString kLocation = QStringLiteral("DataValidator.Run");

// Values go into the jump messages as the "0.00" format writes them.
QString twoDecimals(const QVariant &value)
{
    return QString::number(CorvaneGen::SafeVal(value), 'f', 2);
}

// The message function's own number text: a single-precision value written plainly.
QString plainNumber(float value)
{
    // Seven significant digits hide the noise of widening to double: a single 0.1 prints as 0.1,
    // not as 0.100000001.
    return QString::number(double(value), 'g', 7);
}

// Null becomes 0, which DoHighLowCheck treats as a price that is not there.
float asSingle(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? 0.0f : float(CorvaneGen::SafeVal(value));
}

struct BarColumns
{
    // Positions in the bar query, found by name so that the order of its columns does not matter;
    // -1 means not found.
    int code = -1, name = -1, chartId = -1, date = -1, open = -1, high = -1, low = -1, close = -1;

    bool read(const JetStatement &bars)
    {
        for (int i = 0; i < bars.columnCount(); ++i) {
            const QString name = bars.columnName(i);
            if (name == u"sCode")
                code = i;
            else if (name == u"sChartName")
                this->name = i;
            else if (name == u"nChartID")
                chartId = i;
            else if (name == u"dteData")
                date = i;
            else if (name == u"sngOpen")
                open = i;
            else if (name == u"sngHigh")
                high = i;
            else if (name == u"sngLow")
                low = i;
            else if (name == u"sngClose")
                close = i;
        }
        // Outside the loop, name is the member again. A single missing column fails the read, so
        // checkBar can use the positions unchecked.
        return code >= 0 && name >= 0 && chartId >= 0 && date >= 0 && open >= 0 && high >= 0 && low >= 0 && close >= 0;
    }
};

// The walk over one chart query and one bar query, both in the chart sort order.
class Walk
{
public:
    // The lead-in day lies gapDays + 1 days before the range: with from on 10 March and 5 gap days
    // it is 4 March. Without a lower bound it stays invalid.
    Walk(ValidatorResult &result, const QDate &from, const QDate &to, int16_t gapDays)
        : m_result(result), m_from(from), m_to(to), m_gapDays(gapDays),
          m_leadIn(from.isValid() ? from.addDays(-gapDays - 1) : QDate())
    {
    }

    // False when the bar columns could not be read.
    bool run(JetStatement &charts, qsizetype total, JetStatement &bars, ValidatorProgress &progress);

private:
    // Every warning is listed, however many there are.
    void report(const QString &code, const QString &name, const QDate &date, int32_t number,
                const QString &text);
    bool checkBar(const JetStatement &bars);

    ValidatorResult &m_result;
    const QDate m_from;
    const QDate m_to;
    const int16_t m_gapDays;
    const QDate m_leadIn;
    BarColumns m_columns;
    // True while the bar statement stands on a row that no chart has used yet.
    bool m_barsLeft = false;

    int64_t m_previousChart = 0;    // not reset between charts
    QDate m_previousDate;           // invalid: the chart has no previous bar
    QVariant m_previousHigh, m_previousLow, m_previousClose;
};

void Walk::report(const QString &code, const QString &name, const QDate &date, int32_t number,
                  const QString &text)
{
    m_result.warnings.append(ValidatorWarning{code, name, date, number, text});
}

// Tests one bar against the one before it and against itself, then makes it the previous bar. Bars
// before the range get no price checks, but they are still remembered, so that the first bar
// inside the range has something to be compared with.
bool Walk::checkBar(const JetStatement &bars)
{
    const QString code = bars.columnText(m_columns.code);
    const QString name = bars.columnText(m_columns.name);
    const int64_t chartId = bars.columnInt64(m_columns.chartId);
    const QDate date = OleDate::toDate(bars.columnDouble(m_columns.date));
    const QVariant high = bars.column(m_columns.high);
    const QVariant low = bars.column(m_columns.low);
    const QVariant close = bars.column(m_columns.close);

    if (!m_from.isValid() || date >= m_from) {
        if (chartId == m_previousChart) {
            // The entries are references, so the previous prices must not be overwritten before
            // this loop is done.
            const struct { const QVariant &previous, &current; int id; const char16_t *english; } jumps[] = {
                {m_previousHigh, high, 473, u"The high changed from [!Previous] to [!Current]."},
                {m_previousLow, low, 474, u"The low changed from [!Previous] to [!Current]."},
                {m_previousClose, close, 475, u"The close changed from [!Previous] to [!Current]."},
            };
            for (const auto &jump : jumps) {
                if (CheckData(jump.previous, jump.current))
                    continue;
                const QString text = MaintenanceTexts::message(
                    jump.id, QString::fromUtf16(jump.english),
                    {twoDecimals(jump.previous), twoDecimals(jump.current)});
                report(code, name, date, kJumpWarning, text);
            }
        }
        // Needs no previous bar, so it also covers the first bar of a chart.
        const QString contradiction = DoHighLowCheck(bars.column(m_columns.open), high, low, close);
        if (!contradiction.isEmpty())
            report(code, name, date, kContradictionWarning, contradiction);
    }

    if (m_gapDays > 0) {
        // With 5 gap days, bars on 1 and 6 March pass, while 1 and 7 March give a warning. A
        // chart's first bar is measured from the lead-in day: for a range from 10 March that is 4
        // March, so a first bar on 9 March passes and one on 10 March is reported. Without a lower
        // bound, the first bar is not tested.
        const bool gap = m_previousDate.isValid()
            ? m_previousDate.daysTo(date) > m_gapDays
            : (m_leadIn.isValid() && m_leadIn.daysTo(date) > m_gapDays);
        if (gap) {
            const QString text = MaintenanceTexts::message(
                476, QStringLiteral("No data for more than [!Days] days."), {QString::number(m_gapDays)});
            report(code, name, date, kMissingDataWarning, text);
        }
    }

    m_previousChart = chartId;
    m_previousDate = date;
    m_previousHigh = high;
    m_previousLow = low;
    m_previousClose = close;
    return true;
}

bool Walk::run(JetStatement &charts, qsizetype total, JetStatement &bars, ValidatorProgress &progress)
{
    // The bar statement is kept one row ahead of the charts. When it has no rows, the columns are
    // never looked up, and the charts are still walked for missing data.
    m_barsLeft = bars.next();
    if (m_barsLeft && !m_columns.read(bars))
        return false;
    qsizetype counter = 0;
    while (charts.next()) {
        ++counter;
        m_result.checked = counter;
        // Keeps a gap from being measured between the last bar of one chart and the first bar of
        // the next.
        m_previousDate = QDate();
        const QString chartName = charts.columnText(1);
        const QString chartCode = charts.columnText(2);
        // A bar waits here until the chart with its code comes up, so a chart without bars uses
        // none. This relies on the bars being grouped by code in the order of the charts.
        while (m_barsLeft && bars.columnText(m_columns.code) == chartCode) {
            if (!checkBar(bars))
                return false;
            m_barsLeft = bars.next();
        }
        // Covers the stretch from the last bar to the end of the range. With 5 gap days and an end
        // on 20 March, a last bar on 15 March passes and one on 14 March is reported. A chart
        // without a single bar is reported too.
        if (m_gapDays > 0 && (!m_previousDate.isValid() || m_previousDate.daysTo(m_to) > m_gapDays)) {
            const QString text = MaintenanceTexts::message(
                476, QStringLiteral("No data for more than [!Days] days."), {QString::number(m_gapDays)});
            report(chartCode, chartName, m_to, kMissingDataWarning, text);
        }
        // Cancel and progress every fifth chart only: the walk itself is cheap.
        if (counter % 5 == 0) {
            progress.pumpMessages();
            // Cancelling is not a failure, so the result is true; Run looks at the flag itself.
            if (CorvaneGen::gbAbort)
                return true;
            if (total != 0)
                progress.SetStatus(float(counter) / float(total));
        }
    }
    // The loops end in the same way at the last row and on an error, and only the statements'
    // status tells the two apart.
    return charts.status() ? false : !bars.status();
}

// Wraps the chart query in a count and binds the same values. On an error the count stays 0 and
// status carries the error.
qsizetype countRows(JetDatabase &db, const Charts::BoundQuery &query, RtStatus &status)
{
    JetStatement count(db, QStringLiteral("SELECT COUNT(*) FROM (") + query.sql + u')');
    count.bindAll(query.values);
    qsizetype rows = 0;
    if (count.next())
        rows = qsizetype(count.columnInt64(0));
    status = count.status();
    return rows;
}

} // namespace

// From 20 to 24.5 is a change of 0.225, above the limit of 0.2, and so a jump. Below 10 the limit
// comes to a move of 2 in price: from 5 it is 0.4, so 6.9 passes and 7.1 does not.
bool CheckData(const QVariant &previous, const QVariant &current)
{
    if (!previous.isValid() || previous.isNull() || !current.isValid() || current.isNull())
        return true;
    const float before = float(CorvaneGen::SafeVal(previous));
    const float now = float(CorvaneGen::SafeVal(current));
    // Both divisions below need a previous price other than 0.
    if (before == 0.0f)
        return true;
    // Cheap stocks may move further: 20 % from 10 up, proportionally more below.
    const float threshold = before >= 10.0f ? 0.2f : float(0.2 * 10.0 / double(before));
    const float ratio = float(std::fabs(double(now) - double(before)) / double(before));
    return !(ratio > threshold);
}

QString DoHighLowCheck(const QVariant &open, const QVariant &high, const QVariant &low, const QVariant &close)
{
    const float o = asSingle(open);
    const float h = asSingle(high);
    const float l = asSingle(low);
    const float c = asSingle(close);
    // Without both a high and a low there is no range to hold the other prices against.
    if (h == 0.0f || l == 0.0f)
        return {};
    if (h < l)
        return MaintenanceTexts::message(478, QStringLiteral("The high [!High] is below the low [!Low]."),
                                         {plainNumber(h), plainNumber(l)});
    // The tests stop at the first hit: with high 10, low 8, open 11 and close 7, only the open is
    // reported. An open or close of 0 is passed over.
    if (o != 0.0f && (o > h || o < l))
        return MaintenanceTexts::message(
            479, QStringLiteral("The open [!Open] is outside the high [!High] and the low [!Low]."),
            {plainNumber(o), plainNumber(h), plainNumber(l)});
    if (c != 0.0f && (c > h || c < l))
        return MaintenanceTexts::message(
            480, QStringLiteral("The close [!Close] is outside the high [!High] and the low [!Low]."),
            {plainNumber(c), plainNumber(h), plainNumber(l)});
    return {};
}

QString noWarningsText()
{
    return Language::GetString(477, QStringLiteral("There are no warning messages to report."));
}

// In the order of the fields of ValidatorWarning.
QStringList columnHeadings()
{
    return {Language::GetString(481, QStringLiteral("Code")), Language::GetString(482, QStringLiteral("Name")),
            Language::GetString(483, QStringLiteral("Date")),
            Language::GetString(484, QStringLiteral("Warning No")),
            Language::GetString(485, QStringLiteral("Description"))};
}

ValidatorResult Run(const QString &databasePath, int32_t selector, const QDate &from, const QDate &to,
                    int16_t gapDays, ValidatorProgress &progress)
{
    ValidatorResult result;
    const QDate lastDay = to.isValid() ? to : Clock::now().date();
    progress.SetStatusText(Language::GetString(
        469, QStringLiteral("Initializing data validator (this may take a while)...")));
    progress.SetStatus(0.0f);

    const QString title = Language::GetString(470, QStringLiteral("Data Validator Report "));
    result.caption = title;
    // Without a lower bound the caption is the bare title, even when an end date was given.
    if (from.isValid()) {
        const QLocale locale;
        result.caption = MaintenanceTexts::message(
            471, QStringLiteral("[!Title](From [!From] to [!To])"),
            {title, locale.toString(from, QLocale::ShortFormat), locale.toString(lastDay, QLocale::ShortFormat)});
    }

    // Walk works out the same day for itself. The two formulas must stay alike, because the test
    // of a chart's first bar assumes that the query starts on this day.
    const QDate leadIn = from.isValid() ? from.addDays(-gapDays - 1) : QDate();
    progress.pumpMessages();

    ErrorScope err(kLocation);
    JetDatabase db;
    if (!err.step(10, [&] { return db.open(databasePath); }))
        return result;
    const clsCVNOptions *options = clsCVNOptions::current();
    const Charts::ChartsAndData queries = Charts::GetSQLChartsAndData(
        selector, leadIn, lastDay, false, options ? options->nChartSearchField : int16_t(3));

    // Declared after db, so that they are destroyed before the database they were prepared on, and
    // outside the step because the walk still needs them.
    JetStatement bars;
    JetStatement charts;
    qsizetype total = 0;
    if (!err.step(20, [&] {
            RtStatus status;
            total = countRows(db, queries.charts, status);
            if (status)
                return status;
            if (RtStatus e = bars.prepare(db, queries.data.sql))
                return e;
            bars.bindAll(queries.data.values);
            if (RtStatus e = charts.prepare(db, queries.charts.sql))
                return e;
            charts.bindAll(queries.charts.values);
            return RtStatus();
        }))
        return result;

    result.total = total;
    progress.SetStatusText(Language::GetString(472, QStringLiteral("Testing data...")));
    Walk walk(result, from, lastDay, gapDays);
    if (!walk.run(charts, total, bars, progress)) {
        // Warnings gathered before the failure stay in the result.
        const RtStatus failure = charts.status() ? charts.status() : bars.status();
        if (failure)
            err.report(30, *failure);
    }

    if (CorvaneGen::gbAbort) {
        result.aborted = true;
        result.warnings.clear();
    }
    progress.SetStatus(1.0f);
    return result;
}

} // namespace DataValidator
