#pragma once

#include <cstdint>

// Money as the system tester keeps it: a signed 64-bit count of ten-thousandths. Sums and
// differences are exact; products and conversions round to the nearest 0.0001 (halves away
// from zero). Results beyond the range throw the run-time overflow error.
namespace Money {

using Amount = int64_t;
constexpr Amount Scale = 10000;

Amount fromDouble(double value);
double toDouble(Amount amount);
Amount add(Amount a, Amount b);
// The exact product of two amounts, rounded to four decimals.
Amount multiply(Amount a, Amount b);
// A whole count times an amount.
Amount times(int64_t count, Amount amount);
// total (a double) converted to money, the amount added, and the sum stored back.
void addTo(double &total, Amount amount);

} // namespace Money
