#include "charting/chart/ChartBuilder.h"

#include "charting/chart/ChartCodes.h"
#include "charting/chart/ChartGridModel.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/LadderCursor.h"
#include "charting/core/Utilities.h"
#include "charting/database/Charts.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double gapDays = 14;
constexpr int32_t progressInterval = 100;
constexpr int32_t pointGrowth = 200;

// Calendar year and month of a day number without building a QDate (the hot loop compares
// periods of every new extreme).
struct YearMonthDay
{
    int year;
    int month;
    int day;
};

YearMonthDay civilFromDayNumber(double dayNumber)
{
    // Days from 1970-01-01, then the proleptic Gregorian calendar.
    const long long z0 = static_cast<long long>(fastFloor(dayNumber)) - 25569 + 719468;
    const long long era = (z0 >= 0 ? z0 : z0 - 146096) / 146097;
    const long long doe = z0 - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

long long monthKey(double dayNumber)
{
    const YearMonthDay d = civilFromDayNumber(dayNumber);
    return static_cast<long long>(d.year) * 12 + d.month;
}

enum class Field { High, Low, Close };

double fieldValue(const PriceBar &bar, Field field)
{
    switch (field) {
    case Field::High:
        return bar.high;
    case Field::Low:
        return bar.low;
    case Field::Close:
        break;
    }
    return bar.close;
}

// The volumes of the columns summed as the bars come: the sum of the current column stays in a
// register between bars (read back from the store it would wait on its own last write) and is
// written back when the column changes and at the end; the same additions in the same order.
class ColumnVolumes
{
public:
    explicit ColumnVolumes(ChartPointStore &store)
        : m_store(store), m_max(store.maxColumnVolume), m_any(store.hasVolume)
    {
    }

    void add(int32_t curColumn, float volume)
    {
        const size_t column = static_cast<size_t>(curColumn);
        if (column != m_column)
            switchTo(column);
        m_sum += volume;
        if (m_sum > m_max)
            m_max = m_sum;
        if (volume != 0)
            m_any = true;
    }

    void flush()
    {
        if (m_column != noColumn)
            m_store.columnVolume[m_column] = m_sum;
        m_store.maxColumnVolume = m_max;
        m_store.hasVolume = m_any;
    }

private:
    static constexpr size_t noColumn = static_cast<size_t>(-1);

    void switchTo(size_t column)
    {
        if (m_column != noColumn)
            m_store.columnVolume[m_column] = m_sum;
        if (column >= m_store.columnVolume.size())
            m_store.columnVolume.resize(column + 101, 0.0);
        m_column = column;
        m_sum = m_store.columnVolume[column];
    }

    ChartPointStore &m_store;
    size_t m_column = noColumn;
    double m_sum = 0;
    double m_max;
    bool m_any;
};

} // namespace

ChartBuilder::ChartBuilder(const Settings &settings, LadderCursor &ladder, ChartGridModel &grid,
                           ChartPointStore &store)
    : m_settings(settings), m_ladder(ladder), m_grid(grid), m_store(store)
{
}

ChartPoint ChartBuilder::makePoint(double date, double value, const QString &text) const
{
    ChartPoint p;
    p.dtePoint = date;
    p.dblValue = value;
    p.sChar = text;
    p.bIsPoint = m_settings.bullishP ? text.isEmpty() : value != 0;
    return p;
}

void ChartBuilder::setPoint(const ChartPoint &point)
{
    if (m_store.points.empty())
        m_store.lastStartedColumn = 0;
    if (m_store.points.size() == m_store.points.capacity())
        m_store.points.reserve(m_store.points.size() + pointGrowth + m_store.points.size() / 2);
    m_store.points.push_back(point);
    if (point.sChar == gapMarkerText())
        return;
    if (m_store.lastStartedColumn != m_store.curColumn)
        startColumn();
}

void ChartBuilder::growColumnStarts(size_t column)
{
    m_store.columnStart.resize(column + pointGrowth, 0);
}

void ChartBuilder::checkInactivePeriod(double date)
{
    const int w = m_settings.bpIgnoreWeeks;
    if (m_store.lastTrackedDate == 0) {
        m_store.inactivePeriods.append(date);
    } else if (w != 0) {
        const double last = std::floor(m_store.lastTrackedDate);
        const double weeks = std::floor((std::floor(date - 1) - last) / 7);
        if (weeks >= w) {
            m_store.inactivePeriods.append(m_store.lastTrackedDate + 7.0 * w);
            m_store.inactivePeriods.append(date);
        }
    }
    m_store.lastTrackedDate = date;
}

void ChartBuilder::checkInactivePeriodsCompleted()
{
    const int w = m_settings.bpIgnoreWeeks;
    if (w != 0 && m_store.lastTrackedDate != 0)
        m_store.inactivePeriods.append(m_store.lastTrackedDate + 7.0 * w);
}

// The month of the last day looked up, with the day numbers it spans: consecutive bars mostly
// fall in the same month, so the calendar arithmetic runs about once a month.
long long ChartBuilder::monthKey(double dayNumber, MonthSpan &span)
{
    if (dayNumber >= span.first && dayNumber < span.end)
        return span.key;
    const YearMonthDay d = civilFromDayNumber(dayNumber);
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int length = d.month == 2 && leap ? 29 : lengths[d.month - 1];
    span.first = fastFloor(dayNumber) - (d.day - 1);
    span.end = span.first + length;
    span.key = static_cast<long long>(d.year) * 12 + d.month;
    return span.key;
}

QString ChartBuilder::periodString(double date) const
{
    const YearMonthDay d = civilFromDayNumber(date);
    if (m_intraday)
        return QString::number(d.day);
    static const char16_t monthChars[] = u"123456789ABC";
    return QString(QChar(monthChars[d.month - 1]));
}

// Whether the new extreme opens a new period (calendar day for intraday data, month
// otherwise), labelling the X axis where it opens a new year (intraday: a new month).
bool ChartBuilder::newPeriodFar(double previous, double date)
{
    // Within one day neither the day, the month nor the year changes.
    if (fastFloor(previous) == fastFloor(date))
        return false;
    // The previous extreme mostly lies in the month of the last new one.
    const long long keyA = previous >= m_spanB.first && previous < m_spanB.end
        ? m_spanB.key : monthKey(previous, m_spanA);
    const long long keyB = monthKey(date, m_spanB);
    if (keyA != keyB) {
        // A key is year * 12 + month, month 1 to 12.
        const long long yearA = (keyA - 1) / 12;
        const long long yearB = (keyB - 1) / 12;
        const int monthB = static_cast<int>(keyB - 1 - yearB * 12) + 1;
        if (!m_intraday) {
            if (yearA != yearB)
                m_grid.XAxisSetYear(m_store.curColumn + 1, QString::number(yearB));
        } else {
            m_grid.XAxisSetYear(m_store.curColumn + 1,
                                monthB == 1 ? QString::number(yearB)
                                            : QLocale().monthName(monthB, QLocale::ShortFormat));
        }
    }
    return m_intraday || keyA != keyB;
}

void ChartBuilder::stop(bool negative)
{
    if (negative)
        m_store.negativePrice = true;
    else
        m_store.tooManyColumns = true;
    m_store.clearPoints();
    m_store.curColumn = 0;
}

ChartBuilder::Result ChartBuilder::run(const PriceBar *bars, size_t count, bool intraday)
{
    Result result;
    const Settings &s = m_settings;
    // The settings the loop tests on every bar, in locals the compiler can keep in registers
    // (the stores into the point store could otherwise alias them).
    const bool boxByBox = s.boxByBox;
    const bool allPoints = s.allPoints;
    const bool bullishP = s.bullishP;
    const bool relStrength = s.relStrength;
    const bool oneBox = s.oneBox;
    const bool debugLogging = s.debugLogging;
    const bool trackInactivePeriods = s.trackInactivePeriods;
    const bool setLastValuesDifferently = s.setLastValuesDifferently;
    const bool showProgress = static_cast<bool>(s.progress);
    const int64_t dataOffset = s.dataOffset;
    m_intraday = intraday;
    m_store.intradayData = intraday;
    m_store.boxesInColumn = 0;
    // Room for a point per bar at once: a store that grows copies every point it holds, while
    // room never filled costs no memory pages (the loaders trim the store afterwards).
    m_store.points.reserve(count + 64);
    if (m_store.columnStart.size() < 21)
        m_store.columnStart.assign(21, 0);
    else
        std::fill(m_store.columnStart.begin(), m_store.columnStart.end(), 0);
    m_store.noData = count == 0;
    m_store.invalidDates = s.dteStart != 0 && s.dteEnd != 0 && s.dteStart > s.dteEnd;
    m_store.negativePrice = false;
    m_store.tooManyColumns = false;

    const int32_t ds = s.dataSeries;
    const bool closeOnly = ds == DataSeriesCode::Weekly || ds == DataSeriesCode::Monthly
        || relStrength || (ds != DataSeriesCode::WhateverAvailable && ds != DataSeriesCode::DailyHighLow);
    const int n = s.reversalBoxes;

    // Start phase: two candidates follow the highest and lowest value until a move of the
    // reversal distance fixes the first column.
    size_t index = 0;
    bool haveCandidates = false;
    ChartPoint high, low, first, point;
    int direction = 0;
    bool found = false;
    bool stopped = false;
    auto startFields = [&](const PriceBar &bar, Field *fields) -> int {
        if (closeOnly) {
            fields[0] = Field::Close;
            return 1;
        }
        if (ds == DataSeriesCode::WhateverAvailable) {
            if (PriceBar::isNull(bar.high) || PriceBar::isNull(bar.low)) {
                fields[0] = Field::Close;
                return 1;
            }
            fields[0] = Field::High;
            fields[1] = Field::Low;
            fields[2] = Field::Close;
            return 3;
        }
        fields[0] = Field::High;
        fields[1] = Field::Low;
        return 2;
    };
    for (; index < count && !found && !stopped; ++index) {
        const PriceBar &bar = bars[index];
        const double date = bar.date;
        if (trackInactivePeriods)
            checkInactivePeriod(date);
        if (!haveCandidates) {
            // Both candidates start at the first of the series' fields that holds a price
            // (High, Low, Close for the "whatever is available" series). A bar without one
            // starts nothing, where a box at 0 would otherwise appear.
            const double first = closeOnly ? bar.close
                : !PriceBar::isNull(bar.high) ? bar.high
                : !PriceBar::isNull(bar.low) ? bar.low
                : ds == DataSeriesCode::WhateverAvailable ? bar.close : PriceBar::Null;
            if (PriceBar::isNull(first)) {
                result.lastDataBar = static_cast<int64_t>(index);
                continue;
            }
            const double v = convertPrice(first, dataOffset);
            if (v < 0) {
                stopped = true;
                break;
            }
            high = makePoint(date, m_ladder.roundPoint(v, 1), QString());
            low = high;
            haveCandidates = true;
        }
        Field fields[3];
        const int fieldCount = startFields(bar, fields);
        for (int f = 0; f < fieldCount && !found; ++f) {
            const double raw = fieldValue(bar, fields[f]);
            if (PriceBar::isNull(raw))
                continue;
            const double v = convertPrice(raw, dataOffset);
            // A negative price stops the start phase as it stops the pass.
            if (v < 0) {
                stopped = true;
                break;
            }
            if (v > high.dblValue) {
                const double r = m_ladder.roundPoint(v, 1);
                if (m_ladder.threePointReversal(low.dblValue, r, 1, n)) {
                    first = low;
                    point = makePoint(date, r, QString());
                    found = true;
                } else {
                    high.dtePoint = date;
                    high.dblValue = r;
                }
            } else if (v < low.dblValue) {
                const double r = m_ladder.roundPoint(v, 2);
                if (m_ladder.threePointReversal(high.dblValue, r, 2, n)) {
                    first = high;
                    point = makePoint(date, r, QString());
                    found = true;
                } else {
                    low.dtePoint = date;
                    low.dblValue = r;
                }
            }
        }
        if (!stopped)
            result.lastDataBar = static_cast<int64_t>(index);
    }

    int32_t records = static_cast<int32_t>(index);
    const int32_t total = static_cast<int32_t>(count);
    double lastDate = 0;
    double lastBarDate = 0;
    if (stopped) {
        stop(true);
    } else if (found) {
        // The first point carries the period text of its date.
        first = makePoint(first.dtePoint, first.dblValue, periodString(first.dtePoint));
        direction = point.dblValue <= first.dblValue ? 2 : 1;
        m_store.boxesInColumn = m_ladder.countPoints(first.dblValue, point.dblValue) + 1;
        m_store.curColumn = ChartColumns::FirstDataColumn;
        setPoint(first);
        m_grid.XAxisSetYear(ChartColumns::FirstDataColumn + 1,
                            QString::number(civilFromDayNumber(first.dtePoint).year));
        bool pending = true;
        m_store.chartMin = std::fmin(first.dblValue, point.dblValue);
        m_store.chartMax = std::fmax(first.dblValue, point.dblValue);
        lastDate = point.dtePoint;
        long long lastLoggedMonth = -1;
        LadderCursor::ReversalReach reach;
        double reachValue = -1;
        int reachMovement = 0;
        LadderCursor::ExtensionLimit limit;
        double limitValue = -1;
        int limitDirection = 0;
        auto reachFor = [&](int movement) -> const LadderCursor::ReversalReach & {
            if (reachValue != point.dblValue || reachMovement != movement) {
                reach = m_ladder.reversalReach(point.dblValue, movement, n);
                reachValue = point.dblValue;
                reachMovement = movement;
            }
            return reach;
        };
        auto limitFor = [&]() -> const LadderCursor::ExtensionLimit & {
            if (limitValue != point.dblValue || limitDirection != direction) {
                limit = m_ladder.extensionLimit(point.dblValue, direction);
                limitValue = point.dblValue;
                limitDirection = direction;
            }
            return limit;
        };
        // Most bars change nothing: while the column stays as it is, the prices it ignores form
        // one open range, kept here as bounds on the prices before conversion. A bar whose
        // prices all lie inside skips conversion, rounding and the tests of each price. Worked
        // out once a bar has changed nothing (a column that moves on every bar gains nothing).
        const double offsetValue = static_cast<double>(dataOffset) / 10000.0;
        double quietLow = 0;
        double quietHigh = 0;
        bool quietReady = false;
        bool previousBarChanged = true;
        // The rung of the point in the even band of a logarithmic ladder: -1 not looked up
        // since the point moved, -2 none.
        const bool evenSteps = !boxByBox && n >= 1 && m_ladder.ladder().isLogarithmic();
        int pointRung = -1;
        auto quietBetween = [&](double low, double high) {
            // A negative price stops the pass: never inside. Conversion moves a price by at most
            // half a ten-thousandth plus the offset, and floating point by far less than the
            // relative part of the slack.
            low = low > 0 ? low : 0.0;   // fmax's answer, NaN included, without its call
            const double slack = 0.0001 + 1e-12 * (std::fabs(low) + std::fabs(high) + std::fabs(offsetValue));
            quietLow = low - offsetValue + slack;
            quietHigh = high - offsetValue - slack;
            quietReady = true;
        };
        // In the even band the range follows from the rungs at once, so it pays even after a
        // bar that moved the column: an X column at rung j ignores prices that round up above
        // rung j - n and down to j, an O column those that round up to j and down below
        // j + n (the in-box roundings; a price past 99 % of its box is left outside).
        // The ladder holds those in-box edges drawn in by the conversion's slack, leaving only
        // the offset's part to the chart: the range is ready a load after the point moves.
        const double offsetSlack = 1e-12 * std::fabs(offsetValue);
        const double evenShiftLow = offsetValue - offsetSlack;
        const double evenShiftHigh = offsetValue + offsetSlack;
        auto setEvenQuietRange = [&](int j) {
            const clsGridPaper &l = m_ladder.ladder();
            const int a = direction == 1 ? j - n : j - 1;
            const int b = direction == 1 ? j : j + n - 1;
            quietLow = l.innerLow(a) - evenShiftLow;
            quietHigh = l.innerHigh(b) - evenShiftHigh;
            quietReady = true;
        };
        auto setQuietRange = [&] {
            const double v = point.dblValue;
            if (pointRung >= 0)
                m_ladder.noteEvenRung(v, pointRung);
            double low = v;
            double high = v;
            // The bounds repeat the tests of one price below with the price at the bound: the
            // tests' margins grow with the price, so every price inside passes them too.
            if (direction == 1) {
                const LadderCursor::ReversalReach &r = reachFor(2);
                if (r.valid)
                    low = r.threshold + (0.0015 * r.largestBox + 1e-7 * v);
                const LadderCursor::ExtensionLimit &l = limitFor();
                if (l.valid)
                    high = l.limit;
            } else {
                const LadderCursor::ExtensionLimit &l = limitFor();
                if (l.valid)
                    low = l.limit;
                const LadderCursor::ReversalReach &r = reachFor(1);
                if (r.valid)
                    high = std::fmin(r.threshold,
                                     r.threshold - (0.0015 * r.largestBox + 1e-7 * r.threshold));
            }
            quietBetween(low, high);
        };
        const ChartPoint gapMarker = makePoint(0, 0, gapMarkerText());
        ColumnVolumes volumes(m_store);

        for (; index < count; ++index) {
            const PriceBar &bar = bars[index];
            const double date = bar.date;
            if (debugLogging) {
                const long long key = ::monthKey(date);
                if (key != lastLoggedMonth) {
                    lastLoggedMonth = key;
                    Utilities::PrintLogFileMessage(
                        s.chartCode + QStringLiteral(" ")
                        + (relStrength ? QStringLiteral("RS") : QString()) + QStringLiteral(",")
                        + QString::number(date, 'f', 5));
                }
            }
            if (trackInactivePeriods)
                checkInactivePeriod(date);
            if (ds != DataSeriesCode::Monthly && lastDate != 0 && date - lastDate >= gapDays)
                setPoint(gapMarker);

            if (!quietReady && !boxByBox) {
                if (pointRung >= 0 && pointRung - n >= m_ladder.evenLow()
                    && pointRung + n <= m_ladder.evenHigh())
                    setEvenQuietRange(pointRung);
                else if (!previousBarChanged)
                    setQuietRange();
            }
            // A Null price is no number and never lies inside.
            const bool quiet = quietReady
                && (closeOnly ? quietLow < bar.close && bar.close < quietHigh
                              : quietLow < bar.high && bar.high < quietHigh && quietLow < bar.low
                                  && bar.low < quietHigh);

            // The prices of the bar: in an X column the High first, in an O column the Low.
            const int d0 = direction;
            bool highRead = false;
            bool lowRead = false;
            bool done = quiet;
            bool barChanged = false;
            const bool useClose = closeOnly
                || (ds == DataSeriesCode::WhateverAvailable
                    && (PriceBar::isNull(bar.high) || PriceBar::isNull(bar.low)));
            for (int j = 1; j <= 2 && !done; ++j) {
                Field field;
                if (useClose)
                    field = Field::Close;
                else if (d0 == 1)
                    field = j == 1 ? Field::High : Field::Low;
                else
                    field = j == 1 ? Field::Low : Field::High;
                const double raw = fieldValue(bar, field);
                bool extended = false;
                const bool present = !PriceBar::isNull(raw);
                if (present) {
                    if (field == Field::High)
                        highRead = true;
                    else if (field == Field::Low)
                        lowRead = true;
                }
                // A price inside the quiet range changes nothing, whatever the bar's other one.
                if (present && !(quietReady && quietLow < raw && raw < quietHigh)) {
                    double p = convertPrice(raw, dataOffset);
                    if (p < 0) {
                        stopped = true;
                        break;
                    }
                    const int m = p > point.dblValue ? 1 : (p < point.dblValue ? 2 : 0);
                    // Inside the even band of a logarithmic ladder the price's fate is told in
                    // rung numbers: the rung it rounds to against the point's.
                    int rounded = -1;
                    if (evenSteps && m != 0) {
                        if (pointRung == -1) {
                            const int k = m_ladder.evenRungOf(point.dblValue);
                            pointRung = k >= 0 ? k : -2;
                        }
                        const int r = pointRung;
                        if (r >= 0 && r - n >= m_ladder.evenLow() && r + n <= m_ladder.evenHigh())
                            rounded = m_ladder.evenRoundedRung(p, m);
                    }
                    bool changesNothing = false;   // provably, without rounding the price
                    if (rounded >= 0) {
                        changesNothing = rounded == pointRung
                            || (m != direction && (m == 2 ? rounded > pointRung - n : rounded < pointRung + n));
                    } else if (m != 0 && m != direction && !boxByBox) {
                        // Most prices against the column come nowhere near a reversal: test
                        // them against the reach of the point before rounding them.
                        reachFor(m);
                        if (reach.valid) {
                            // Rounding moves a price by less than a thousandth of its box
                            // (plus the rounding tolerance, under 1e-7 of the price).
                            const double margin = 0.0015 * reach.largestBox + 1e-7 * p;
                            changesNothing = m == 2 ? p > reach.threshold + margin
                                                    : p < reach.threshold - margin;
                        }
                    }
                    if (rounded < 0 && !changesNothing && m != 0 && m == direction && !boxByBox) {
                        // A price that rounds back into the column's top box changes nothing.
                        limitFor();
                        changesNothing = limit.valid && (m == 1 ? p < limit.limit : p >= limit.limit);
                    }
                    if (m != 0 && !changesNothing) {
                        if (rounded >= 0)
                            p = m_ladder.ladder().startPoint(rounded);
                        else
                            p = boxByBox ? GridPaper::RoundPointOn(m_ladder.ladder(), p, m)
                                         : m_ladder.roundPoint(p, m);
                        const int rungsMoved = rounded >= 0 ? std::abs(rounded - pointRung) : 0;
                        bool changed = false;
                        double previousDate = 0;
                        if (m != direction) {
                            const bool reverses = rounded >= 0
                                || (!boxByBox && reach.valid && reachValue == point.dblValue
                                            && reachMovement == m
                                        ? (m == 2 ? p <= reach.threshold : p >= reach.threshold)
                                        : m_ladder.threePointReversal(point.dblValue, p, m, n));
                            if (reverses) {
                                previousDate = point.dtePoint;
                                if (pending)
                                    setBox(point);
                                pending = false;
                                if (!(oneBox && m_store.boxesInColumn == 1)) {
                                    ++m_store.curColumn;
                                    m_store.boxesInColumn = 0;
                                }
                                if (m_store.curColumn >= ChartColumns::ColumnLimit) {
                                    stopped = true;
                                    break;
                                }
                                m_store.boxesInColumn += rounded >= 0 ? rungsMoved
                                    : boxByBox ? m_ladder.countPointsStepwise(p, point.dblValue)
                                               : m_ladder.countPoints(p, point.dblValue);
                                direction = m;
                                changed = true;
                            }
                        } else {
                            previousDate = point.dtePoint;
                            // Mostly a box or more away: beyond the tolerance's bound.
                            const bool beyond = rounded >= 0 || std::fabs(p - point.dblValue) > toleranceBound(p);
                            const double t = beyond ? 0 : Charts::GetFloatAccuracy(p);
                            if (beyond || !(point.dblValue - t <= p && p <= point.dblValue + t)) {
                                extended = true;
                                m_store.boxesInColumn += rounded >= 0 ? rungsMoved
                                    : boxByBox ? m_ladder.countPointsStepwise(point.dblValue, p)
                                               : m_ladder.countPoints(point.dblValue, p);
                                changed = true;
                            }
                        }
                        if (changed) {
                            barChanged = true;
                            quietReady = false;
                            point.dtePoint = date;
                            point.dblValue = p;
                            pointRung = rounded >= 0 ? rounded : -1;
                            point.bIsPoint = bullishP ? true : p != 0;
                            if (newPeriod(previousDate, date)) {
                                setBox(point);
                                pending = false;
                            } else {
                                pending = true;
                            }
                            if (p < m_store.chartMin)
                                m_store.chartMin = p;
                            if (p > m_store.chartMax)
                                m_store.chartMax = p;
                            if (allPoints && pending) {
                                setBox(point);
                                pending = false;
                            }
                        }
                    }
                }
                done = (highRead && lowRead) || (ds == DataSeriesCode::DailyHighLow && j == 2)
                    || field == Field::Close || relStrength || extended;
            }
            if (stopped)
                break;
            previousBarChanged = barChanged;
            lastDate = date;
            if (!PriceBar::isNull(bar.volume))
                volumes.add(m_store.curColumn, static_cast<float>(bar.volume));
            if (setLastValuesDifferently && !relStrength)
                result.lastDataBar = static_cast<int64_t>(index);
            lastBarDate = date;
            ++records;
            if (showProgress && records % progressInterval == 0) {
                volumes.flush();
                if (!s.progress(records, total)) {
                    ++index;
                    break;
                }
            }
        }
        volumes.flush();
        if (stopped) {
            stop(m_store.curColumn < ChartColumns::ColumnLimit);
        } else {
            result.lastBarDate = lastBarDate;
            if (pending)
                setPoint(point);
            if (ds != DataSeriesCode::Monthly && s.now - lastDate >= gapDays)
                setPoint(gapMarker);
        }
    }

    if (!stopped) {
        if (trackInactivePeriods)
            checkInactivePeriodsCompleted();
        m_store.lastBoxValue = 0;
        m_store.lastBoxSize = 0;
        for (auto it = m_store.points.rbegin(); it != m_store.points.rend(); ++it) {
            if (it->dblValue != 0) {
                m_store.lastBoxSize = static_cast<float>(m_ladder.lookupIncrement(it->dblValue));
                m_store.lastBoxValue = static_cast<float>(it->dblValue);
                break;
            }
        }
    }
    result.found = found && !stopped;
    result.stopped = stopped;
    return result;
}
