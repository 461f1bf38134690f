#pragma once

#include "charting/chart/clsGridPaper.h"
#include "charting/database/Charts.h"

#include <cmath>
#include <limits>

// floor() without the library call the baseline instruction set needs; the same value for
// every finite input.
inline double fastFloor(double x)
{
    if (!(x > -4.0e18 && x < 4.0e18))
        return x;   // too large to hold a fraction (or not a number)
    const double t = static_cast<double>(static_cast<long long>(x));
    return t > x ? t - 1.0 : t;
}

// At least Charts::GetFloatAccuracy(v) for every v, by a margin far above its rounding (a
// ten-thousandth plus 1e-8 of the value): a comparison with the tolerance that clears this
// bound is settled without the division the tolerance costs.
inline double toleranceBound(double v)
{
    return 0.0002 + 1e-7 * std::fabs(v);
}

// Fast box arithmetic on one ladder for the chart's hot loops. Answers exactly what the ladder's
// own searches answer (the highest rung whose start is at or below a price), but walks from the
// rung of the previous price instead of searching the whole ladder: prices of consecutive bars
// lie in the same or a neighbouring rung. The ladder must outlive the cursor.
class LadderCursor
{
public:
    explicit LadderCursor(clsGridPaper &ladder);

    int rungOf(double price)
    {
        // Mostly the price stays in the rung of the last one or a neighbour, below the top rung.
        const int i = m_hint;
        const int count = m_ladder.rungCount();
        if (count == 1)
            return 0;   // a single rung holds every price
        if (m_ascending && i + 2 < count) {
            if (m_ladder.startPoint(i) <= price) {
                if (price < m_ladder.startPoint(i + 1))
                    return i;
                if (price < m_ladder.startPoint(i + 2)) {
                    m_hint = i + 1;
                    return i + 1;
                }
            } else if (i > 0 && m_ladder.startPoint(i - 1) <= price) {
                m_hint = i - 1;
                return i - 1;
            }
        }
        return rungOfFar(price);
    }
    clsGridPaper::Rung rung(double price);
    double lookupIncrement(double price) { return rung(price).increment; }

    // A price rounded onto the ladder: a falling price (direction 2) up, any other down.
    double roundPoint(double price, int direction)
    {
        // The rung as first looked up: where that grew a logarithmic ladder, the price is
        // rounded in the former top rung, as the ladder's own rounding does.
        const int i = rungOf(price);
        // A price well inside a box of a logarithmic ladder (a rung is one box), below the top
        // rung, rounds to the box's lines without the division: the quotient stays far from
        // every edge the general rounding draws (0.999 up, the tolerance under a
        // ten-thousandth of a box down).
        if (m_logarithmic && m_ascending && i + 1 < m_ladder.rungCount()) {
            const int count = m_ladder.rungCount();
            const double start = m_ladder.startPoint(i);
            const double increment = m_ladder.increment(i);
            if (start <= price && increment > 0) {
                const double next = m_ladder.startPoint(i + 1);
                const double a = price - start;
                if (direction == 2) {
                    if (a == 0) {
                        remember(start, i, count);
                        return start;
                    }
                    if (0.01 * increment <= a && a <= 0.99 * increment) {
                        const double up = 1.0 * increment + start;
                        if (next == up)
                            remember(up, i + 1, count);
                        return up;
                    }
                } else if (a <= 0.99 * increment) {
                    remember(start, i, count);
                    return start;
                }
            }
        }
        return roundPointAt(price, direction, i);
    }
    // Rung numbers in the even band of a logarithmic ladder (clsGridPaper::evenFrom), where a
    // box is one rung and far wider than the tolerance: a price rounds onto a rung start, a
    // count of boxes is a difference of rung numbers, and a reversal of n boxes from the start
    // of rung j is a rounded price at rung j - n or below (j + n or above). The band's last
    // rung, kept three below the top, leaves the growing top rung out of every such step.
    int evenLow() const { return m_ladder.evenFrom(); }
    int evenHigh() const { return m_ladder.rungCount() - 3; }
    // The rung whose start the value is, inside the band; -1 where it is none.
    int evenRungOf(double value)
    {
        const int low = evenLow();
        const int high = evenHigh();
        if (!(m_logarithmic && m_ascending && low <= high && m_ladder.startPoint(low) <= value
              && value < m_ladder.startPoint(high)))
            return -1;
        const int i = rungOf(value);
        return m_ladder.startPoint(i) == value ? i : -1;
    }
    // The rung of the start roundPoint(price, direction) answers, for a price inside the band;
    // -1 where the price lies outside it or close enough to a box's edge for the general
    // rounding to decide.
    int evenRoundedRung(double price, int direction)
    {
        const int low = evenLow();
        const int high = evenHigh();
        if (!(low <= high && m_ladder.startPoint(low) <= price && price < m_ladder.startPoint(high)))
            return -1;
        // Below the band's last start: the look-up stays off the top rung and never grows it.
        const int i = rungNear(price);
        const double a = price - m_ladder.startPoint(i);
        const double increment = m_ladder.increment(i);
        // The in-box cases of roundPoint; a box ends exactly on the next start in the band.
        if (direction == 2) {
            if (a == 0)
                return i;
            return 0.01 * increment <= a && a <= 0.99 * increment ? i + 1 : -1;
        }
        return a <= 0.99 * increment ? i : -1;
    }

    // Where a point moved in rung numbers: the next look-ups of it answer from memory.
    void noteEvenRung(double value, int rung) { remember(value, rung, m_ladder.rungCount()); }

    // The nearer of the two grid values; an equal distance answers the lower one.
    double roundNearestPoint(double price);

    // Box steps from the lower to the higher value, as the grid counts them. The first walks
    // whole rungs at once where that provably gives the box-by-box answer, else box by box.
    int countPoints(double a, double b)
    {
        // Two rung starts of a logarithmic ladder looked up before, below the top rung, whose
        // tolerances lie far inside their boxes: the count is the difference of their rungs
        // (see the general case for why).
        const double low = a < b ? a : b;
        const double high = a < b ? b : a;
        const int rl = knownRung(low);
        if (rl >= 1) {
            const int rh = knownRung(high);
            const int top = m_knownCount - 1;
            if (rh >= rl && rh + 1 < top && m_ladder.startPoint(rl) == low
                && m_ladder.startPoint(rh) == high
                && toleranceBound(low) < 0.5 * m_ladder.increment(rl)) {
                const double s = m_ladder.startPoint(rh + 1);
                if (s - toleranceBound(s) > high)
                    return rh - rl;
            }
        }
        return countPointsFar(a, b);
    }
    int countPointsStepwise(double a, double b);

    // Whether the new price lies at least reversalBoxes whole boxes beyond the point's value in
    // the direction (1 up, 2 down).
    bool threePointReversal(double pointValue, double newPoint, int movement, int reversalBoxes);

    // The reversal test's answer for every new price at once: the box-by-box walk from the point
    // does not depend on the new price, and a price reverses exactly when it reaches the
    // tolerance line beyond the last of the boxes. Not exact (valid false) when the walk
    // touched the growing top rung of a logarithmic ladder.
    struct ReversalReach
    {
        double threshold = 0;    // down: reverses when at or below; up: at or above
        double largestBox = 0;
        bool valid = false;
    };
    ReversalReach reversalReach(double pointValue, int movement, int reversalBoxes)
    {
        const int j = knownRung(pointValue);
        ReversalReach reach;
        if (j >= 0 && reachOnRungs(j, pointValue, movement, reversalBoxes, reach))
            return reach;
        return reversalReachFar(pointValue, movement, reversalBoxes);
    }

    // Prices beyond a column's extreme that round back into its box: for an X column those
    // below limit, for an O column those at or above it. valid false where that cannot be
    // told without rounding (the extreme off its rung's lines, a growing top rung, rungs far
    // from their start).
    struct ExtensionLimit
    {
        double limit = 0;
        bool valid = false;
    };
    ExtensionLimit extensionLimit(double pointValue, int direction)
    {
        // A point on a rung start of a logarithmic ladder below the top rung (see the general
        // case for the rules).
        const int j = knownRung(pointValue);
        if (j >= 1 && j + 1 < m_knownCount && m_ladder.startPoint(j) == pointValue
            && m_ladder.increment(j) > 0) {
            if (direction == 1) {
                double limit = pointValue + 0.99 * m_ladder.increment(j);
                if (m_ladder.startPoint(j + 1) < limit)
                    limit = m_ladder.startPoint(j + 1);
                return {limit, true};
            }
            const double below = m_ladder.startPoint(j - 1);
            if (below + m_ladder.increment(j - 1) == pointValue)
                return {below + 0.002 * m_ladder.increment(j - 1), true};
        }
        return extensionLimitFar(pointValue, direction);
    }

    clsGridPaper &ladder() { return m_ladder; }

private:
    int searchRung(double price) const;
    int searchBetween(double price, int low, int high) const;
    // The rung of a price found by strides doubling from a rung on its one side.
    int gallop(double price, int from, bool upwards) const;
    int rungOfFar(double price);
    // rungOf for a price a few rungs from the last, whose side is seldom foreseen: the starts
    // at or below it counted without a branch.
    int rungNear(double price)
    {
        const int i = m_hint;
        if (i >= 4 && i + 5 < m_ladder.rungCount() && m_ladder.startPoint(i - 4) <= price
            && price < m_ladder.startPoint(i + 5)) {
            const double *s = m_ladder.startPoints() + i;
            const int k = i - 4 + (s[-3] <= price) + (s[-2] <= price) + (s[-1] <= price)
                + (s[0] <= price) + (s[1] <= price) + (s[2] <= price) + (s[3] <= price)
                + (s[4] <= price);
            m_hint = k;
            return k;
        }
        // The High and Low of consecutive bars on a fine percentage ladder now and then lie
        // further apart: twice the reach still beats a walk whose end is not foreseen.
        if (i >= 8 && i + 9 < m_ladder.rungCount() && m_ladder.startPoint(i - 8) <= price
            && price < m_ladder.startPoint(i + 9)) {
            const double *s = m_ladder.startPoints() + i;
            const int k = i - 8 + (s[-7] <= price) + (s[-6] <= price) + (s[-5] <= price)
                + (s[-4] <= price) + (s[-3] <= price) + (s[-2] <= price) + (s[-1] <= price)
                + (s[0] <= price) + (s[1] <= price) + (s[2] <= price) + (s[3] <= price)
                + (s[4] <= price) + (s[5] <= price) + (s[6] <= price) + (s[7] <= price)
                + (s[8] <= price);
            m_hint = k;
            return k;
        }
        return rungOf(price);
    }
    double roundPointAt(double price, int direction, int rung);
    int countPointsFar(double a, double b);
    ReversalReach reversalReachFar(double pointValue, int movement, int reversalBoxes);
    // On a logarithmic ladder a point on a rung start (rung j) walks from start to start (each
    // box the exact difference of two starts), while the box below holds ten tolerances (the
    // walk looks five tolerances down). False where that does not hold.
    bool reachOnRungs(int j, double pointValue, int movement, int reversalBoxes,
                      ReversalReach &reach) const
    {
        if (m_ladder.startPoint(j) != pointValue)
            return false;
        const int top = m_ladder.rungCount() - 1;
        const int boxes = reversalBoxes < 1 ? 1 : reversalBoxes;
        int first = j;
        int last = j;
        if (movement == 2) {
            first = j - boxes;
            if (first < 1)
                return false;
            for (int k = j; k > first; --k) {
                const double s = m_ladder.startPoint(k);
                if (!(10 * toleranceBound(s) <= m_ladder.increment(k - 1)
                      || 10 * Charts::GetFloatAccuracy(s) <= m_ladder.increment(k - 1)))
                    return false;
            }
        } else {
            last = j + boxes;
            if (last >= top)
                return false;
        }
        const double v = m_ladder.startPoint(movement == 2 ? first : last);
        reach.threshold = movement == 2 ? v + Charts::GetFloatAccuracy(v)
                                        : v - Charts::GetFloatAccuracy(v);
        reach.largestBox = 0;
        for (int i = first; i <= last; ++i) {
            if (m_ladder.increment(i) > reach.largestBox)
                reach.largestBox = m_ladder.increment(i);
        }
        reach.valid = true;
        return true;
    }
    ExtensionLimit extensionLimitFar(double pointValue, int direction);
    // The remembered rung of a value on an ascending logarithmic ladder, or -1.
    int knownRung(double price) const
    {
        if (!m_logarithmic || !m_ascending || m_ladder.rungCount() != m_knownCount)
            return -1;
        if (price == m_known[0].price)
            return m_known[0].rung;
        if (price == m_known[1].price)
            return m_known[1].rung;
        return -1;
    }
    // The rung of a price walked to from the last one, without growing the ladder.
    int findRung(double price) const
    {
        const int known = knownRung(price);
        return known >= 0 ? known : walkToRung(price);
    }
    int walkToRung(double price) const;
    void remember(double price, int rung, int count) const
    {
        if (count != m_knownCount) {
            m_known[1] = Known();
            m_knownCount = count;
        } else {
            m_known[1] = m_known[0];
        }
        m_known[0] = {price, rung};
    }

    clsGridPaper &m_ladder;
    int m_hint = 0;
    bool m_ascending = true;
    bool m_logarithmic = false;
    // The rungs of the last two values looked up or rounded to on a logarithmic ladder, while
    // the ladder keeps its size: after a column moves, each test of the next price looks up
    // the new point again (on other ladders the walk to it is as short as the look-up).
    struct Known
    {
        double price = std::numeric_limits<double>::quiet_NaN();
        int rung = 0;
    };
    mutable Known m_known[2];
    mutable int m_knownCount = -1;
};
