#include "platform/runtime/VbNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace VbNumbers {

namespace {

double scaleFor(int digits)
{
    // Powers of ten up to 10^22 are exact doubles, the same values pow gives, without its cost.
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits >= 0 && digits < int(std::size(exact)))
        return exact[digits];
    return std::pow(10.0, digits);
}

} // namespace

double roundHalfEven(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    const double scale = scaleFor(digits);
    const double scaled = value * scale;
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(scaled);
    // Values that cannot hold a fraction at this scale stay as they are.
    if (std::fabs(scaled) >= 4503599627370496.0)
        return value;
    return rounded / scale;
}

double roundHalfAway(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    const double scale = scaleFor(digits);
    const double scaled = value * scale;
    if (std::fabs(scaled) >= 4503599627370496.0)
        return value;
    // Format rounds the number's decimal form of 15 significant digits, not its binary value:
    // 2.675 shows as 2.68 and 1.005 as 1.01, though neither is held exactly. Below 10^11 that
    // form lies within 10^-4 of the value, so a fraction clear of the half rounds alike either
    // way and needs no text.
    const double magnitude = std::fabs(scaled);
    if (magnitude < 1e11 && std::fabs(magnitude - std::floor(magnitude) - 0.5) > 1e-3)
        return std::round(scaled) / scale;
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", scaled);
    return std::round(std::strtod(text, nullptr)) / scale;
}

std::optional<int16_t> toInt16(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max()))
        return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<int32_t> toInt32(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(r);
}

std::optional<int64_t> toInt64(double value)
{
    const double r = std::nearbyint(value);
    // 2^63 itself is not representable in int64_t.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<int64_t>(r);
}

int32_t toInt32Clamped(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);
    if (r <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (r >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

double val(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
            ++i;
    };
    skipBlanks();
    if (i + 1 < n && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base) {
            i += 2;
            int64_t result = 0;
            for (; i < n; ++i) {
                const int digit = text[i].isDigit() ? text[i].digitValue()
                    : (base == 16 && text[i].toUpper() >= u'A' && text[i].toUpper() <= u'F')
                    ? text[i].toUpper().unicode() - u'A' + 10 : -1;
                if (digit < 0 || digit >= base)
                    break;
                result = result * base + digit;
            }
            return static_cast<double>(result);
        }
    }
    // Val ignores blanks anywhere in the number.
    QString digits;
    bool seenDigit = false, seenPoint = false, seenExponent = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        digits += text[i];
        ++i;
    }
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t')
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            seenDigit = true;
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && seenDigit && !seenExponent) {
            qsizetype j = i + 1;
            if (j < n && (text[j] == u'-' || text[j] == u'+'))
                ++j;
            if (j < n && text[j].isDigit()) {
                digits += u'e';
                seenExponent = true;
                if (text[i + 1] == u'-' || text[i + 1] == u'+') {
                    digits += text[i + 1];
                    ++i;
                }
            } else {
                break;
            }
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double result = digits.toDouble(&ok);
    return ok ? result : 0.0;
}

} // namespace VbNumbers
