#include "charting/analysis/Money.h"

#include "platform/runtime/RtError.h"

#include <cmath>
#include <limits>

namespace Money {

namespace {

[[noreturn]] void overflow()
{
    throw RtException(RtError::fromNumber(RtErrorNumber::Overflow));
}

Amount checked(__int128 value)
{
    if (value > std::numeric_limits<Amount>::max() || value < std::numeric_limits<Amount>::min())
        overflow();
    return static_cast<Amount>(value);
}

} // namespace

Amount fromDouble(double value)
{
    const double scaled = std::round(value * Scale);
    if (!std::isfinite(scaled) || scaled >= 9.2233720368547758e18 || scaled < -9.2233720368547758e18)
        overflow();
    return static_cast<Amount>(scaled);
}

double toDouble(Amount amount)
{
    return static_cast<double>(amount) / Scale;
}

Amount add(Amount a, Amount b)
{
    return checked(static_cast<__int128>(a) + b);
}

Amount multiply(Amount a, Amount b)
{
    const __int128 product = static_cast<__int128>(a) * b;
    const __int128 half = Scale / 2;
    const __int128 rounded = product >= 0 ? (product + half) / Scale : (product - half) / Scale;
    return checked(rounded);
}

Amount times(int64_t count, Amount amount)
{
    return checked(static_cast<__int128>(count) * amount);
}

void addTo(double &total, Amount amount)
{
    total = toDouble(add(fromDouble(total), amount));
}

} // namespace Money
