#pragma once

#include <QDateTime>

#include <optional>

// The program's idea of "now", so that log stamps and date periods can be tested with a
// fixed clock.
namespace Clock {

QDateTime now();
// A fixed local date and time for tests; nullopt returns to the real clock.
void setFixed(std::optional<QDateTime> dateTime);

} // namespace Clock
