#include "charting/datasources/CVNRSChartData.h"

#include "charting/core/Errors.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// One text for every request, so the connection keeps a single prepared statement; missing
// bounds are the widest day numbers instead of a different text.
constexpr char16_t barsSql[] =
    u"SELECT dteData, sngOpen, sngHigh, sngLow, sngClose, sngVolume, nDataDailyID FROM DataDaily"
    u" WHERE nChartID = ?1 AND dteData >= ?2 AND dteData <= ?3 ORDER BY dteData";
constexpr double noLowerBound = -1.0e9;
constexpr double noUpperBound = 1.0e9;

// One look-up of the column serves both the Null test and the value.
double nullable(sqlite3_stmt *stmt, int column)
{
    sqlite3_value *value = sqlite3_column_value(stmt, column);
    return sqlite3_value_type(value) == SQLITE_NULL ? PriceBar::Null : sqlite3_value_double(value);
}

} // namespace

void CVNRSChartData::Initialise(JetDatabase &db, int32_t chartId, const Variant &start, const Variant &end)
{
    ErrorScope err(QStringLiteral("CVNRSChartData.Initialise"));
    double bounds[2] = {noLowerBound, noUpperBound};
    const Variant *given[2] = {&start, &end};
    for (int i = 0; i < 2; ++i) {
        const Variant &bound = *given[i];
        if (bound.isMissing())
            continue;
        bool ok = false;
        double day = 0.0;
        // A bound that is no date is reported; ignored, it is left out of the query.
        if (!err.step(10 + i, [&]() -> RtStatus {
                day = bound.toDate(&ok);
                return ok ? RtStatus() : RtError::fromNumber(RtErrorNumber::TypeMismatch);
            }))
            return;
        if (ok && day != 0.0)
            bounds[i] = OleDate::fromDate(OleDate::toDate(day));
    }

    auto bars = std::make_shared<PriceBars>();
    // Charts read whole in a run hold similar numbers of bars: the last whole count saves the
    // regrowth; the short reads between them (the last bar, a window) must not shrink it. A range
    // bounded at both ends holds at most a bar a day, but a typed range may span thousands of
    // years: what is stored, not the calendar, sizes it.
    static thread_local size_t lastOpenCount = 0;
    const size_t storedGuess = lastOpenCount + lastOpenCount / 8;
    const bool bounded = bounds[0] != noLowerBound && bounds[1] != noUpperBound;
    if (bounded && bounds[1] >= bounds[0])
        bars->reserve(std::min(static_cast<size_t>(bounds[1] - bounds[0]) + 1, storedGuess));
    else if (!bounded)
        bars->reserve(storedGuess);
    JetStatement s;
    if (!err.step(20, [&] { return s.prepare(db, barsSql); }))
        return;
    s.bindInt64(1, chartId);
    s.bindDouble(2, bounds[0]);
    s.bindDouble(3, bounds[1]);
    sqlite3_stmt *stmt = s.handle();
    while (s.next()) {
        PriceBar bar;
        bar.date = nullable(stmt, 0);
        bar.open = nullable(stmt, 1);
        bar.high = nullable(stmt, 2);
        bar.low = nullable(stmt, 3);
        bar.close = nullable(stmt, 4);
        bar.volume = nullable(stmt, 5);
        bar.rowId = static_cast<int32_t>(sqlite3_column_int64(stmt, 6));
        bars->push_back(bar);
    }
    if (!err.step(30, [&] { return s.status(); }))
        return;
    if (!bounded)
        lastOpenCount = bars->size();
    setBars(std::move(bars), true);
}

Variant CVNRSChartData::GetData(int32_t field)
{
    if (IsEOF()) {
        ErrorScope err(QStringLiteral("CVNRSChartData.IRSChartData_GetData"));
        err.report(10, JetError::make(JetError::NoCurrentRecord));
        return {};
    }
    return MemoryBarSeries::GetData(field);
}

void CVNRSChartData::MoveNext()
{
    if (IsEOF()) {
        ErrorScope err(QStringLiteral("CVNRSChartData.IRSChartData_MoveNext"));
        err.report(10, JetError::make(JetError::NoCurrentRecord));
        return;
    }
    MemoryBarSeries::MoveNext();
}
