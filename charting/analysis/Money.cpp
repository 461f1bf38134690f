/*
 * Does fixed-point arithmetic on integers that hold a value times Scale. Sums and products are
 * formed in 128 bits, where they cannot overflow, and then narrowed by checked(), which gives
 * nullopt when the result does not fit an Amount.
 */
#include "charting/analysis/Money.h"

#include <cmath>
#include <limits>

namespace Money {

namespace {

std::optional<Amount> checked(__int128 value)
{
    if (value > std::numeric_limits<Amount>::max() || value < std::numeric_limits<Amount>::min())
        return std::nullopt;
    return static_cast<Amount>(value);
}

} // namespace

std::optional<Amount> fromDouble(double value)
{
    // 2^63: the first double beyond the range either way.
    constexpr double limit = 9223372036854775808.0;
    const double scaled = std::round(value * Scale);
    // The limits differ because -2^63 itself still fits, while 2^63 does not.
    if (!std::isfinite(scaled) || scaled >= limit || scaled < -limit)
        return std::nullopt;
    return static_cast<Amount>(scaled);
}

double toDouble(Amount amount)
{
    return static_cast<double>(amount) / Scale;
}

std::optional<Amount> add(Amount a, Amount b)
{
    return checked(static_cast<__int128>(a) + b);
}

std::optional<Amount> multiply(Amount a, Amount b)
{
    const __int128 product = static_cast<__int128>(a) * b;
    const __int128 half = Scale / 2;
    // The product carries Scale twice, so one is divided out. Division cuts toward zero, hence the
    // signed half: 2.5 becomes 3 units and -2.5 becomes -3.
    return checked(product >= 0 ? (product + half) / Scale : (product - half) / Scale);
}

std::optional<Amount> times(int64_t count, Amount amount)
{
    return checked(static_cast<__int128>(count) * amount);
}

bool addTo(double &total, Amount amount)
{
    const std::optional<Amount> current = fromDouble(total);
    if (!current)
        return false;
    const std::optional<Amount> sum = add(*current, amount);
    if (!sum)
        return false;
    // Written only after both checks, so a false return leaves total unchanged.
    total = toDouble(*sum);
    return true;
}

} // namespace Money
