/*
 * Turns the pattern signals of a portfolio's member charts into a percentage series, one value per
 * date, stored as rows of the bullish-percent chart. GenerateDates gives the dates, ChartStates
 * reduces a member to 1, 0 or -1 on each of them, the states go into BullishPStorage under a slot,
 * and WriteBullishValue reads them back to form the percentage. The storage is the shared state: a
 * state is found by slot and date position, not by date, so its dates and current set must stay
 * the same between storing the members and writing the series.
 */
#include "charting/analysis/BullishP.h"

#include "charting/analysis/BullishPStorage.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/chart/clsChart.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <cmath>

namespace BullishP {

namespace {

namespace DD = DBSchema::DataDaily;
namespace BW = DBSchema::BullishPercentWeightings;

// Qt counts Monday as 1 and Sunday as 7, so 6 and 7 are the weekend.
bool isWeekend(QDate d)
{
    return d.dayOfWeek() >= 6;
}

// Sunday 1 ... Saturday 7, as the stored weekday codes count.
int weekdayCode(QDate d)
{
    // Qt's Sunday, 7, gives 7 % 7 + 1 = 1; its Saturday, 6, gives 7.
    return d.dayOfWeek() % 7 + 1;
}

// Holds the busy pointer for the length of a scope, so that it is released on each return path.
// Copying is ruled out because a second destructor would release it early.
class BusyPointer
{
public:
    BusyPointer() { General::SetMouseBusy(true); }
    ~BusyPointer() { General::SetMouseBusy(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

// Gives at most one date per calendar month. A wanted day on a weekend moves forward to Monday,
// unless that leaves the month; then it moves back to the Friday before.
QList<double> monthlyDates(QDate from, QDate to, int dayOfMonth)
{
    QList<double> dates;
    QDate cursor = from;
    // When the start already lies past the wanted day, that month is skipped: from 20 May with day
    // 15, the first candidate is in June.
    if (cursor.day() > dayOfMonth)
        cursor = cursor.addMonths(1);   // clamps to the month's last day, as DateAdd does
    while (cursor <= to) {
        const int month = cursor.month();
        // Day 31 becomes 30 in June; without the limit the date would be invalid.
        QDate candidate(cursor.year(), month, std::min(dayOfMonth, cursor.daysInMonth()));
        while (isWeekend(candidate))
            candidate = candidate.addDays(1);
        // Needed when the step forward crossed into the next month. Day 31 in June 2024 starts as
        // Sunday the 30th, moves on to Monday 1 July, and comes back over the 30th and 29th to
        // Friday the 28th.
        while (candidate.month() != month || isWeekend(candidate))
            candidate = candidate.addDays(-1);
        // Compared with To only: a weekend moved back may lie before From.
        if (candidate <= to)
            dates.append(OleDate::fromDate(candidate));
        cursor = cursor.addMonths(1);
    }
    return dates;
}

} // namespace

// Daily and weekly dates come from walking the period day by day, monthly ones from monthlyDates.
// An unknown frequency, or a monthly day below 1, leaves the list empty and so ends in the same
// message as a period without dates.
QList<double> GenerateDates(double from, double to, int32_t frequency, int16_t weekday,
                            int16_t dayOfMonth, bool quiet, IBullishPWindows *windows)
{
    BusyPointer busy;
    const QDate first = OleDate::toDate(from);
    const QDate last = OleDate::toDate(to);
    QList<double> dates;
    if (frequency == Daily || frequency == Weekly) {
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // Weekends go before the weekday is compared, so a weekly run set to Saturday or
            // Sunday finds no dates.
            if (isWeekend(d))
                continue;
            if (frequency == Daily || weekdayCode(d) == weekday)
                dates.append(OleDate::fromDate(d));
        }
    } else if (frequency == Monthly && dayOfMonth >= 1) {
        dates = monthlyDates(first, last, dayOfMonth);
    }
    // Must stay ahead of the dialogs below: past this point windows is used without a further
    // check.
    if (!dates.isEmpty() || quiet || !windows)
        return dates;

    const QString title = Language::GetString(417, QStringLiteral("No Dates to be Calculated"));
    if (frequency == Daily || frequency == Weekly) {
        // Offers the last working day before the period: with a start on Monday 10 June 2024 this
        // steps over the 9th and 8th to Friday the 7th. In a weekly run the offer ignores the
        // chosen weekday. If accepted, it becomes the list's one date, although it lies before the
        // period.
        QDate offer = first.addDays(-1);
        while (isWeekend(offer))
            offer = offer.addDays(-1);
        // The C locale gives English day and month names whatever the system's language.
        const QString shown = QLocale::c().toString(offer, QStringLiteral("dddd, dd MMMM"));
        if (windows->askYesNo(Language::GetMessage(416, {shown}), title))
            dates.append(OleDate::fromDate(offer));
    } else {
        windows->showMessage(
            Language::GetString(418, QStringLiteral("There are no dates to be calculated during the "
                                                    "period specified. Please modify the period or "
                                                    "frequency values.")),
            title, IBullishPWindows::Icon::Critical);
    }
    return dates;
}

int32_t GetPortfolioField(int32_t set)
{
    return set == 1 ? 3 : 4;
}

// Works in one of two ways. A single date in set 1 asks the chart directly for its value;
// otherwise the pattern matches and the inactivity boundaries are merged along the dates in one
// pass, which needs the dates, matches and boundaries all in ascending order.
std::vector<int8_t> ChartStates(clsChart &chart, const QList<double> &dates, int32_t set,
                                const PatternArray &patterns, double loadStart, int32_t ignoreWeeks,
                                bool *inactiveAtEnd)
{
    std::vector<int8_t> states(size_t(dates.size()), -1);
    bool unused = false;
    // Bound to a local when the caller passes no pointer, so the code below can assign the flag
    // without testing for null.
    bool &inactiveAtLast = inactiveAtEnd ? *inactiveAtEnd : unused;
    inactiveAtLast = false;
    if (dates.isEmpty())
        return states;
    const double endDate = dates.last();

    if (dates.size() == 1 && set == 1) {
        chart.LoadChartForAnalysis(loadStart, endDate, false, false, true);
        const double lastBar = chart.GetLastDate();
        int32_t state = -1;
        // With ignoreWeeks at 4, a last bar 28 or more days before the end date makes the chart
        // inactive and leaves its state at -1. A value of 0 turns this test off.
        inactiveAtLast = ignoreWeeks != 0 && endDate - lastBar >= double(ignoreWeeks) * 7;
        if (!inactiveAtLast) {
            state = chart.CalculateBullishValue();
            // No signal from loadStart on may only mean that it is older, so the whole history is
            // tried before -1 is accepted.
            if (state == -1) {
                chart.LoadChartForAnalysis(0, endDate, false, false, true);
                state = chart.CalculateBullishValue();
            }
        }
        states[0] = int8_t(state);
        return states;
    }

    chart.LoadChartForAnalysis(loadStart, endDate, true, true, true);
    // The last signal before the first date decides that date's state, so the loaded window has to
    // reach back to one. The short window is tried first because it spares most of the loading
    // when it suffices.
    if (!chart.FindPattern(patterns, 0, true, dates.first())) {
        // No signal on or before the first date in the loaded window: the whole history.
        chart.LoadChartForAnalysis(0, endDate, true, true, true);
        chart.FindPattern(patterns, 0, true, 0);
    }
    // Stand in when the chart has no match or boundary list. They are constant, so calls on
    // several threads can share them.
    static const PatternInstances noMatches;
    static const QList<double> noBoundaries;
    // Taken after the last load and search, as the second load above may replace what an earlier
    // reference pointed to.
    const PatternInstances &matches = chart.PatternMatches() ? *chart.PatternMatches() : noMatches;
    const QList<double> &boundaries = chart.InactivePeriods() ? *chart.InactivePeriods() : noBoundaries;

    qsizetype match = 0;
    qsizetype boundary = 0;
    // Before the first boundary the chart counts as inactive, and each boundary flips that. With a
    // bullish match on day 90 and boundaries 100 and 200, day 95 gives -1, day 100 gives 1 and day
    // 200 gives -1 again.
    int32_t signal = -1;
    bool inactive = true;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        const double date = dates.at(i);
        // Takes in the matches up to and including the date, so the latest one decides. A match
        // without a pattern counts as bearish.
        while (match < matches.size() && matches.at(match)->InstanceDate <= date) {
            const PatternPtr &pattern = matches.at(match)->Pattern;
            signal = pattern && pattern->IsBullish() ? 1 : 0;
            ++match;
        }
        while (boundary < boundaries.size() && boundaries.at(boundary) <= date) {
            inactive = !inactive;
            ++boundary;
        }
        // Inactivity hides the signal but does not clear it: when the chart becomes active again,
        // the last signal applies once more.
        states[size_t(i)] = int8_t(inactive ? -1 : signal);
    }
    inactiveAtLast = inactive;
    return states;
}

namespace {

// Date positions in the storage start at 1, so states[0] is saved under 1. WriteBullishValue reads
// with the same offset.
int32_t saveStates(BullishPStorage &storage, int32_t slot, const std::vector<int8_t> &states,
                   int32_t &latestState)
{
    for (size_t i = 0; i < states.size(); ++i)
        storage.SaveBullishValue(slot, int32_t(i + 1), states[i]);
    latestState = states.empty() ? -1 : states.back();
    return slot;
}

} // namespace

// For states worked out beforehand, perhaps on another thread. With no slot nothing is saved, and
// latestState stays at -1.
int32_t StoreChartStates(BullishPStorage &storage, int32_t chartId, const std::vector<int8_t> &states,
                         int32_t &latestState)
{
    latestState = -1;
    const int32_t slot = storage.AddChartToStorage(chartId);
    return slot == 0 ? 0 : saveStates(storage, slot, states, latestState);
}

// Takes the slot before working out the states, so a storage failure returns without loading the
// chart.
int32_t CalculateBullishValue(BullishPStorage &storage, clsChart &chart, int32_t chartId,
                              double loadStart, int32_t ignoreWeeks, int32_t &latestState)
{
    latestState = -1;
    const int32_t slot = storage.AddChartToStorage(chartId);
    if (slot == 0)
        return 0;
    return saveStates(storage, slot,
                      ChartStates(chart, storage.dates(), storage.currentSet(), storage.patterns(),
                                  loadStart, ignoreWeeks),
                      latestState);
}

// Reads the stored rows first, then fills weights in the order of chartIds, so that weights[j]
// belongs to chartIds[j]. Without a stored row it leaves before touching weights, and the caller
// counts each chart as 1.
bool GetPortfolioChartWeightings(JetDatabase &db, int32_t portfolioId,
                                 const std::vector<int32_t> &chartIds, std::vector<float> &weights)
{
    ErrorScope err(QStringLiteral("BullishP.GetPortfolioChartWeightings"));
    // The first stored row of each chart, as a seek on the index finds it.
    QHash<int32_t, float> stored;
    bool any = false;
    err.step(10, [&]() -> RtStatus {
        JetStatement q(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND NOT %2 IS NULL "
                                          "ORDER BY %4, %1, %5")
                                   .arg(BW::nChartID, BW::sngWeighting, BW::Table, BW::nPortfolioID,
                                        BW::nWeightingID));
        q.bindInt64(1, portfolioId);
        while (q.next()) {
            any = true;
            const auto chart = int32_t(q.columnInt64(0));
            // Rows come ordered by chart and then by weighting id, so the one with the lowest id
            // is kept and later duplicates are passed over.
            if (!stored.contains(chart))
                stored.insert(chart, float(q.columnDouble(1)));
        }
        return q.status();
    });
    if (!any)
        return false;

    weights.assign(chartIds.size(), -1.0f);
    int32_t without = 0;
    double total = 0;
    for (size_t j = 0; j < chartIds.size(); ++j) {
        const float w = stored.value(chartIds[j], -1.0f);
        weights[j] = w;
        if (w == -1.0f)
            ++without;
        else
            total += w;
    }
    if (without > 0) {
        // With stored weights 0.5 and 0.3 and two charts without one, each of those gets (1 - 0.8)
        // / 2 = 0.1. Once the stored weights reach 1 nothing is left to share, and the others get
        // 0.
        const float share = (total >= 1 || total < 0) ? 0.0f : float((1 - total) / without);
        for (float &w : weights) {
            if (w == -1.0f)
                w = share;
        }
    }
    return true;
}

// Works in three steps: percentages from the stored states, a lookup of the rows already there,
// then updates and inserts in one transaction. A failure in the last step rolls the transaction
// back, so the series is not left half written.
void WriteBullishValue(JetDatabase &db, BullishPStorage &storage, int32_t portfolioId,
                       int32_t bullishPChartId, const std::vector<int32_t> &slots)
{
    ErrorScope err(QStringLiteral("BullishP.WriteBullishValue"));
    const QList<double> &dates = storage.dates();
    const size_t n = slots.size();
    std::vector<float> weights;
    bool weighted = false;
    if (n > 0) {
        std::vector<int32_t> chartIds(n);
        // Slots of 0 stay in the list here; dropping them would shift weights[j] away from
        // slots[j].
        for (size_t j = 0; j < n; ++j)
            chartIds[j] = storage.chartIdAt(slots[j]);
        weighted = GetPortfolioChartWeightings(db, portfolioId, chartIds, weights);
    }

    // The values first: a portfolio's series is then written in one transaction.
    std::vector<std::pair<double, double>> values;   // date, percentage
    for (qsizetype i = 0; i < dates.size(); ++i) {
        double bullish = 0;
        double bearish = 0;
        for (size_t j = 0; j < n; ++j) {
            if (slots[j] == 0)
                continue;
            const int32_t state = storage.GetBullishValue(slots[j], int32_t(i + 1));
            const double weight = weighted ? double(weights[j]) : 1.0;
            if (state == 1)
                bullish += weight;
            else if (state == 0)
                bearish += weight;
        }
        // Members without a state are outside the divisor: weights of 0.5 bullish, 0.3 bearish and
        // 0.2 without a state give 0.5 / 0.8 * 100 = 62.5. A date with no counted weight gets no
        // value, which also avoids dividing by zero, and a row already stored for it is left
        // alone.
        if (bullish + bearish > 0)
            values.emplace_back(dates.at(i), bullish / (bullish + bearish) * 100);
    }
    if (values.empty())
        return;

    // The existing rows of the chart over the dates, found once instead of a seek per date.
    QHash<double, int64_t> existing;
    // The range runs from the first to the last value, so it relies on ascending dates. Rows are
    // matched by their exact date number. If the read fails, nothing is written, since existing
    // rows would be taken for new ones.
    if (!err.step(20, [&]() -> RtStatus {
            JetStatement q(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? AND %1 >= ? AND %1 <= ?")
                                       .arg(DD::dteData, DD::nDataDailyID, DD::Table, DD::nChartID));
            q.bindInt64(1, bullishPChartId);
            q.bindDouble(2, values.front().first);
            q.bindDouble(3, values.back().first);
            while (q.next()) {
                if (!existing.contains(q.columnDouble(0)))
                    existing.insert(q.columnDouble(0), q.columnInt64(1));
            }
            return q.status();
        }))
        return;

    // Counted with the same test that later chooses between update and insert, so the number of
    // ids reserved equals the number used.
    int64_t newRows = 0;
    for (const auto &v : values)
        newRows += existing.contains(v.first) ? 0 : 1;

    err.step(30, [&]() -> RtStatus {
        if (RtStatus status = db.beginTrans())
            return status;
        auto fail = [&](RtStatus status) {
            db.rollback();
            return status;
        };
        int64_t nextId = 0;
        // One reservation covers the new rows, and the inserts count up from the first id: three
        // rows starting at 501 take 501, 502 and 503.
        if (newRows > 0) {
            if (RtStatus status = db.reserveCounter(DD::Table, DD::nDataDailyID, newRows, &nextId))
                return fail(status);
        }
        JetStatement update(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                    .arg(DD::Table, DD::sngClose, DD::nDataDailyID));
        JetStatement insert(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                                    .arg(DD::Table, DD::nDataDailyID, DD::nChartID, DD::dteData,
                                         DD::sngClose));
        if (update.status())
            return fail(update.status());
        if (insert.status())
            return fail(insert.status());
        for (const auto &[date, value] : values) {
            // The field holds single precision; no rounding step of its own.
            const double stored = double(float(value));
            const auto found = existing.constFind(date);
            JetStatement &s = found != existing.constEnd() ? update : insert;
            // Both statements are reused for many rows, so each is reset before new values are
            // bound.
            s.reset();
            if (found != existing.constEnd()) {
                update.bindDouble(1, stored);
                update.bindInt64(2, found.value());
            } else {
                insert.bindInt64(1, nextId++);
                insert.bindInt64(2, bullishPChartId);
                insert.bindDouble(3, date);
                insert.bindDouble(4, stored);
            }
            if (RtStatus status = s.exec())
                return fail(status);
        }
        if (RtStatus status = db.commitTrans())
            return fail(status);
        return std::nullopt;
    });
}

// Bounds of 45292.6 and 45293.4 become 45292 and 45293, and rows on both of these are deleted.
void ClearExistingValues(JetDatabase &db, int32_t chartId, double from, double to)
{
    ErrorScope err(QStringLiteral("BullishP.ClearExistingValues"));
    // Only the calendar days count: the dates compared carry no time.
    err.step(10, [&] {
        return db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 >= ? AND %3 <= ?")
                              .arg(DD::Table, DD::nChartID, DD::dteData),
                          {chartId, std::floor(from), std::floor(to)});
    });
}

} // namespace BullishP
