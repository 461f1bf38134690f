#pragma once

#include <QDateTime>

#include <optional>

// The program's idea of "now", so that log stamps and date periods can be tested with a
// fixed clock.
namespace Clock {

QDateTime now();
// Today and the day number (with its fraction) of now, as now() gives them, for code that reads
// the clock once a chart on many threads: each thread asks the time zone once a second.
QDate today();
double nowDay();
// A fixed local date and time for tests; nullopt returns to the real clock.
void setFixed(std::optional<QDateTime> dateTime);

} // namespace Clock
