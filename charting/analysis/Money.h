#pragma once

#include <cstdint>
#include <optional>

// Money as the system tester keeps it: a signed 64-bit count of ten-thousandths. Sums and
// differences are exact; products and conversions round to the nearest 0.0001 (halves away
// from zero). nullopt (false for addTo) stands for the run-time overflow error: a result
// beyond the range.
namespace Money {

using Amount = int64_t;
constexpr Amount Scale = 10000;

std::optional<Amount> fromDouble(double value);
double toDouble(Amount amount);
std::optional<Amount> add(Amount a, Amount b);
// The exact product of two amounts, rounded to four decimals.
std::optional<Amount> multiply(Amount a, Amount b);
// A whole count times an amount.
std::optional<Amount> times(int64_t count, Amount amount);
// total (a double) converted to money, the amount added, and the sum stored back; false (and
// the total unchanged) on overflow.
bool addTo(double &total, Amount amount);

} // namespace Money
