#include "charting/chart/clsPattern.h"

#include "charting/chart/PatternRecog.h"

bool clsPattern::FindBreakout(const std::vector<double> &pdTP, int vnTPIndex, double vdValue,
                              double &rdPatternOccurredAt, int spreadTripleMaxCols) const
{
    const int n = vnTPIndex;
    const double s = m_isBullish ? 1.0 : -1.0;
    // T(k) for k in 1..n; callers hold the list with index 0 unused.
    auto T = [&pdTP](int k) { return pdTP[static_cast<size_t>(k)]; };
    if (n < 1 || static_cast<size_t>(n) >= pdTP.size())
        return false;

    switch (m_patternType) {
    case PatternRecog::Catapult:
        if (n >= 6 && T(n - 5) == T(n - 3) && s * T(n - 3) < s * T(n - 1)
            && s * T(n - 2) < s * T(n)) {
            rdPatternOccurredAt = T(n - 1);
            return true;
        }
        return false;
    case PatternRecog::TripleFamily:
        if (n >= 4 && T(n - 1) == T(n - 3)) {
            rdPatternOccurredAt = T(n - 1);
            return true;
        }
        return false;
    case PatternRecog::Triangle: {
        if (n < 5)
            return false;
        int run = 0;
        for (int r = 2; r <= n - 1; ++r) {
            const bool holds = (r % 2 == 0) ? s * T(n - r + 2) > s * T(n - r)
                                            : s * T(n - r + 2) < s * T(n - r);
            if (!holds)
                break;
            run = r + 2;
        }
        if (run >= 5) {
            rdPatternOccurredAt = T(n - 1);
            return true;
        }
        return false;
    }
    case PatternRecog::Signal:
        if (n >= 3 && s * T(n - 2) < s * T(n)) {
            rdPatternOccurredAt = T(n - 1);
            return true;
        }
        return false;
    case PatternRecog::DoubleFamily:
        // The scans call the tests only once a column of each kind is complete (n >= 2).
        if (n < 2)
            return false;
        rdPatternOccurredAt = T(n - 1);
        return true;
    case PatternRecog::SpreadTriple: {
        double v = s * vdValue;
        int count = 1;
        double top = 0;
        for (int r = 1; r <= spreadTripleMaxCols - 2; r += 2) {
            if (n - r < 1)
                return false;
            if (r == 1) {
                top = s * T(n - 1);
                if (v == 0)
                    v = top;
            } else if (s * T(n - r) == top) {
                ++count;
                if (count >= 2) {
                    // Two equal latest tops are an ordinary triple, not a spread one.
                    const bool present = n - 3 >= 1 && T(n - 1) != T(n - 3);
                    if (present)
                        rdPatternOccurredAt = s * top;
                    return present;
                }
            } else if (s * T(n - r) > top) {
                top = s * T(n - r);
                count = 1;
            }
            if (!(top < v))
                return false;
        }
        return false;
    }
    default:
        return false;
    }
}
