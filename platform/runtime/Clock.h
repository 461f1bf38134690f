#pragma once

#include <QDateTime>

#include <optional>

// The programs' one idea of "now": every reading of today's date or the time of day asks here,
// so that dates, stamps and file names can be tested at any moment of the calendar. Measuring
// how long something takes is not "now" and uses the steady clocks instead.
namespace Clock {

QDateTime now();
// Today and the day number (with its fraction) of now, as now() gives them, for code that reads
// the clock once a chart on many threads: each thread asks the time zone once a second.
QDate today();
double nowDay();
// A fixed local date and time for tests; nullopt returns to the real clock. Safe to call while
// worker threads read the clock, so a test can move "now" on during a run.
void setFixed(std::optional<QDateTime> dateTime);

} // namespace Clock
