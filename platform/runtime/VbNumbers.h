#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The programs' number conversions. Conversions and Round go half to even; Format
// patterns ("0.00") go half away from zero. Every subsystem uses these, never its own.
namespace VbNumbers {

// Half to even at the given number of decimals (Round(x, digits)).
double roundHalfEven(double value, int digits = 0);
// Half away from zero at the given number of decimals, as Format's patterns round.
double roundHalfAway(double value, int digits = 0);

// CInt and CLng: half to even, nothing on overflow (the caller raises error 6).
std::optional<int16_t> toInt16(double value);
std::optional<int32_t> toInt32(double value);
// The same rounding into 64 bits, for scaled prices that outgrow 32 bits.
std::optional<int64_t> toInt64(double value);
// CInt and CLng where overflow cannot happen or is clamped by the caller's own rule.
int32_t toInt32Clamped(double value);

// CSng: the single-precision value the programs compute with.
inline float toSingle(double value) { return static_cast<float>(value); }

// Fix and Int: toward zero and toward minus infinity.
inline double fix(double value) { return value < 0 ? -static_cast<double>(static_cast<int64_t>(-value)) : static_cast<double>(static_cast<int64_t>(value)); }

// Val: the number at the start of a text ("12abc" 12, " 1 2" 12, "&H1F" 31, "" 0), "." decimals.
double val(QStringView text);

} // namespace VbNumbers
