#include "charting/chart/LadderCursor.h"

#include "charting/database/Charts.h"

#include <cmath>
#include <limits>

LadderCursor::LadderCursor(clsGridPaper &ladder)
    : m_ladder(ladder), m_logarithmic(ladder.isLogarithmic())
{
    // A table whose ranges are narrower than the box before them can give a stretched rung
    // below its predecessor; such a ladder is left to its own search.
    for (int i = 1; i < m_ladder.rungCount(); ++i) {
        if (!(m_ladder.startPoint(i) > m_ladder.startPoint(i - 1))) {
            m_ascending = false;
            break;
        }
    }
}

int LadderCursor::searchRung(double price) const
{
    int low = 0;
    int high = m_ladder.rungCount() - 1;
    if (high < 0 || !(m_ladder.startPoint(0) <= price))
        return 0;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (m_ladder.startPoint(mid) <= price)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

int LadderCursor::gallop(double price, int from, bool upwards) const
{
    const int count = m_ladder.rungCount();
    int stride = 1;
    if (upwards) {
        // startPoint(from) <= price.
        int low = from;
        int high = count;
        while (low + stride < count) {
            if (m_ladder.startPoint(low + stride) > price) {
                high = low + stride;
                break;
            }
            low += stride;
            stride *= 2;
        }
        return searchBetween(price, low, high);
    }
    // startPoint(from) > price.
    int high = from;
    while (high - stride >= 0) {
        if (m_ladder.startPoint(high - stride) <= price)
            return searchBetween(price, high - stride, high);
        high -= stride;
        stride *= 2;
    }
    // The strides overshot the bottom rung.
    return m_ladder.startPoint(0) <= price ? searchBetween(price, 0, high) : 0;
}

int LadderCursor::searchBetween(double price, int low, int high) const
{
    // startPoint(low) <= price, and high is count or a rung starting above the price.
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (m_ladder.startPoint(mid) <= price)
            low = mid;
        else
            high = mid;
    }
    return low;
}

int LadderCursor::walkToRung(double price) const
{
    const int count = m_ladder.rungCount();
    int i = m_hint < count ? m_hint : count - 1;
    int steps = 0;
    for (; steps < 8; ++steps) {
        if (m_ladder.startPoint(i) > price) {
            if (i == 0)
                break;
            --i;
        } else if (i + 1 < count && m_ladder.startPoint(i + 1) <= price) {
            ++i;
        } else {
            break;
        }
    }
    if (steps == 8)
        i = searchRung(price);
    if (m_logarithmic)
        remember(price, i, count);
    return i;
}

int LadderCursor::rungOfFar(double price)
{
    const int count = m_ladder.rungCount();
    if (!m_ascending || count == 0)
        return m_ladder.GetIndex(price);
    int i = m_hint < count ? m_hint : count - 1;
    // Within four rungs of the last, below the top rung: the starts at or below the price
    // counted without a branch (a walk's end is seldom foreseen).
    if (i >= 4 && i + 5 < count && m_ladder.startPoint(i - 4) <= price
        && price < m_ladder.startPoint(i + 5)) {
        int k = i - 4;
        for (int t = -3; t <= 4; ++t)
            k += m_ladder.startPoint(i + t) <= price ? 1 : 0;
        m_hint = k;
        return k;
    }
    // A short walk from the last rung; when the price jumped further, strides doubling from
    // there and a halving search between the last two (still fewer looks than a search of a
    // long ladder).
    int steps = 0;
    if (m_ladder.startPoint(i) <= price) {
        while (i + 1 < count && m_ladder.startPoint(i + 1) <= price) {
            if (++steps > 4) {
                i = gallop(price, i, true);
                break;
            }
            ++i;
        }
    } else {
        while (i > 0 && m_ladder.startPoint(i) > price) {
            if (++steps > 4) {
                i = gallop(price, i, false);
                break;
            }
            --i;
        }
    }
    // The top rung of a logarithmic ladder grows the ladder: the ladder's own search does that.
    if (i == count - 1 && m_ladder.isLogarithmic())
        i = m_ladder.GetIndex(price);
    m_hint = i;
    return i;
}

clsGridPaper::Rung LadderCursor::rung(double price)
{
    const int i = rungOf(price);
    if (m_ladder.rungCount() == 0)
        return {};
    return {m_ladder.startPoint(i), m_ladder.increment(i)};
}

double LadderCursor::roundPointAt(double price, int direction, int i)
{
    if (m_ladder.rungCount() == 0)
        return price;
    const clsGridPaper::Rung r{m_ladder.startPoint(i), m_ladder.increment(i)};
    // A price well inside its box on a logarithmic ladder (a rung is one box) rounds to the
    // box's lines without the division: the quotient below stays far from every edge the tests
    // there draw (0.999 up, the tolerance under a ten-thousandth of a box down). Other ladders'
    // rungs hold many boxes and seldom gain.
    if (m_ladder.isLogarithmic() && r.increment > 0 && r.startPoint <= price) {
        const double a = price - r.startPoint;
        const int count = m_ladder.rungCount();
        if (direction == 2) {
            if (a == 0) {
                if (m_ascending)
                    remember(r.startPoint, i, count);
                return r.startPoint;
            }
            if (0.01 * r.increment <= a && a <= 0.99 * r.increment) {
                const double up = 1.0 * r.increment + r.startPoint;
                if (m_ascending && i + 1 < count && m_ladder.startPoint(i + 1) == up)
                    remember(up, i + 1, count);
                return up;
            }
        } else if (a <= 0.99 * r.increment) {
            if (m_ascending)
                remember(r.startPoint, i, count);
            return r.startPoint;
        }
    }
    if (r.increment == 0)
        return price - r.startPoint;
    double n = (price - r.startPoint) / r.increment;
    if (direction == 2) {
        n += 0.999;
    } else {
        // The tolerance (positive for n from 0) only lifts a price within it of the next
        // line; further below, the box is the one the price is in.
        const double whole = fastFloor(n);
        if (n >= 0 && n - whole < 1 - 2 * toleranceBound(n))
            return whole * r.increment + r.startPoint;
        n += Charts::GetFloatAccuracy(n);
    }
    return fastFloor(n) * r.increment + r.startPoint;
}

double LadderCursor::roundNearestPoint(double price)
{
    const double up = roundPoint(price, 2);
    const double down = roundPoint(price, 1);
    return std::fabs(down - price) > std::fabs(up - price) ? up : down;
}

int LadderCursor::countPointsStepwise(double a, double b)
{
    const double low = a < b ? a : b;
    const double high = a < b ? b : a;
    double v = low;
    int count = 0;
    for (;;) {
        const double step = lookupIncrement(v + Charts::GetFloatAccuracy(v));
        if (!(step > 0))
            return count;   // a broken ladder: no box to step by
        v += step;
        if (v - Charts::GetFloatAccuracy(v) > high)
            return count;
        ++count;
    }
}

int LadderCursor::countPointsFar(double a, double b)
{
    const double low = a < b ? a : b;
    const double high = a < b ? b : a;
    constexpr double eps = std::numeric_limits<double>::epsilon();
    // A logarithmic ladder has one box per rung, and a rung's box is the exact difference of
    // two single-precision starts: from a rung start the box-by-box walk lands exactly on
    // every following start, so the count is a difference of rung numbers. Where the tolerance
    // is not well below the box, or the walk would reach the growing top rung, walk instead.
    if (m_ladder.isLogarithmic() && m_ascending) {
        const int top = m_ladder.rungCount() - 1;
        const int a = findRung(low);
        if (a >= 1 && a < top && m_ladder.startPoint(a) == low
            && (toleranceBound(low) < 0.5 * m_ladder.increment(a)
                || Charts::GetFloatAccuracy(low) < 0.5 * m_ladder.increment(a))) {
            // Whether the walk counts the box ending at start k: its start less the tolerance
            // at or below the high value (rung starts are positive, so is their tolerance).
            auto counted = [this, high](int k) {
                const double s = m_ladder.startPoint(k);
                if (s <= high)
                    return true;
                if (s - toleranceBound(s) > high)
                    return false;
                return s - Charts::GetFloatAccuracy(s) <= high;
            };
            // Any first guess serves: the two walks settle on the last counted start.
            int b = findRung(high);
            if (b < a)
                b = a;
            while (b + 1 <= top && counted(b + 1))
                ++b;
            while (b > a && !counted(b))
                --b;
            if (b < top)
                return b - a;
        }
    }
    const double tolHigh = Charts::GetFloatAccuracy(high);
    double v = low;
    int count = 0;
    // How far v may lie from the value the box-by-box sums would hold at this point.
    double err = 0;
    for (;;) {
        const double x = v + Charts::GetFloatAccuracy(v);
        const int i = rungOf(x);
        const int rungs = m_ladder.rungCount();
        if (rungs == 0)
            return count;
        const double inc = m_ladder.increment(i);
        if (!(inc > 0))
            return count;
        const bool topRung = i + 1 >= rungs;
        const double next = topRung ? 0 : m_ladder.startPoint(i + 1);
        // A rung choice that rounding could have turned: leave it to the exact walk.
        if (err > 0
            && ((i > 0 && x - m_ladder.startPoint(i) <= 2 * err)
                || (!topRung && next - x <= 2 * err)))
            return countPointsStepwise(a, b);

        // Whole boxes of this rung at once: every skipped lookup stays in the rung and every
        // skipped count holds by two boxes' margin, far more than the rounding gathered. A jump
        // needs six boxes to the end; the usual move of a box or two does not divide.
        double k = 0;
        if (high - v > 5 * inc) {
            k = fastFloor((high - v) / inc);
            if (!topRung) {
                const double toNext = fastFloor((next - Charts::GetFloatAccuracy(next) - v) / inc);
                if (toNext < k)
                    k = toNext;
            }
        }
        k -= 2;
        const bool growingTop = topRung && m_ladder.isLogarithmic();
        if (!growingTop && k >= 4 && inc > 100 * tolHigh) {
            const double reach = std::fabs(v) + (k + 2) * inc;
            const double jumpErr = err + (k + 2) * eps * reach;
            if (jumpErr < 0.25 * inc && k < 1e9) {
                v += k * inc;
                err = jumpErr;
                count += static_cast<int>(k);
                continue;
            }
        }
        v += inc;
        if (err > 0)
            err += eps * std::fabs(v);
        const double d = (v - Charts::GetFloatAccuracy(v)) - high;
        if (err > 0 && std::fabs(d) <= 2 * err)
            return countPointsStepwise(a, b);
        if (d > 0)
            return count;
        ++count;
    }
}

bool LadderCursor::threePointReversal(double pointValue, double newPoint, int movement,
                                      int reversalBoxes)
{
    double v = pointValue;
    int i = 0;
    bool stop = false;
    do {
        const double t = Charts::GetFloatAccuracy(v);
        if (movement == 2) {
            v -= lookupIncrement(v - 5 * t);
            if (v + Charts::GetFloatAccuracy(v) < newPoint)
                stop = true;
            else
                ++i;
        } else {
            v += lookupIncrement(v);
            if (v - Charts::GetFloatAccuracy(v) > newPoint)
                stop = true;
            else
                ++i;
        }
    } while (!(i >= reversalBoxes || stop));
    return i >= reversalBoxes;
}

LadderCursor::ReversalReach LadderCursor::reversalReachFar(double pointValue, int movement,
                                                           int reversalBoxes)
{
    ReversalReach reach;
    const int top = m_ladder.rungCount() - 1;
    if (top < 0 || !m_ascending)
        return reach;
    if (m_ladder.isLogarithmic()
        && reachOnRungs(findRung(pointValue), pointValue, movement, reversalBoxes, reach))
        return reach;
    reach.valid = true;
    double v = pointValue;
    for (int i = 0; i < reversalBoxes || i == 0; ++i) {
        const double t = Charts::GetFloatAccuracy(v);
        const int r = rungOf(movement == 2 ? v - 5 * t : v);
        if (m_ladder.isLogarithmic() && r >= top)
            reach.valid = false;
        const double b = m_ladder.increment(r);
        v = movement == 2 ? v - b : v + b;
    }
    reach.threshold = movement == 2 ? v + Charts::GetFloatAccuracy(v) : v - Charts::GetFloatAccuracy(v);
    // Every price the test lets pass unrounded lies between the point and the threshold: the
    // largest box of those rungs bounds how far rounding could move it.
    const double low = std::fmin(pointValue, reach.threshold);
    const double high = std::fmax(pointValue, reach.threshold);
    const int first = findRung(low);
    const int last = findRung(high);
    if (m_ladder.isLogarithmic() && last >= top)
        reach.valid = false;
    for (int i = first; i <= last; ++i) {
        if (m_ladder.increment(i) > reach.largestBox)
            reach.largestBox = m_ladder.increment(i);
    }
    return reach;
}

LadderCursor::ExtensionLimit LadderCursor::extensionLimitFar(double pointValue, int direction)
{
    ExtensionLimit result;
    const int count = m_ladder.rungCount();
    if (count == 0 || !m_ascending)
        return result;
    const int j = findRung(pointValue);
    if (m_ladder.isLogarithmic() && j >= count - 1)
        return result;
    const double st = m_ladder.startPoint(j);
    const double inc = m_ladder.increment(j);
    if (!(inc > 0) || pointValue < st)
        return result;
    const double k0 = pointValue == st ? 0.0 : fastFloor((pointValue - st) / inc + 0.5);
    const double line = k0 * inc + st;
    if (std::fabs(line - pointValue) > 1e-6 * inc)
        return result;
    // The rounding tolerance must stay far below the 1 % of a box kept free at the far end.
    if (toleranceBound(k0 + 1) >= 0.005 && Charts::GetFloatAccuracy(k0 + 1) >= 0.005)
        return result;
    if (direction == 1) {
        result.limit = pointValue + 0.99 * inc;
        if (j + 1 < count && m_ladder.startPoint(j + 1) < result.limit)
            result.limit = m_ladder.startPoint(j + 1);
    } else if (k0 == 0 && j >= 1 && m_ladder.startPoint(j - 1) + m_ladder.increment(j - 1) == pointValue) {
        // An O column at a rung start whose rung below ends there in one whole box (every
        // point of a logarithmic ladder): a price in that box rounds up to the point unless it
        // lies within a thousandth of a box above the box's foot.
        const double below = m_ladder.startPoint(j - 1);
        result.limit = below + 0.002 * m_ladder.increment(j - 1);
    } else {
        result.limit = std::fmax(pointValue - 0.99 * inc, st);
    }
    result.valid = true;
    return result;
}
