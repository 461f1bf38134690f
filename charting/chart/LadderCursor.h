#pragma once

#include "charting/chart/clsGridPaper.h"

#include <cmath>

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

    int rungOf(double price);
    clsGridPaper::Rung rung(double price);
    double lookupIncrement(double price) { return rung(price).increment; }

    // A price rounded onto the ladder: a falling price (direction 2) up, any other down.
    double roundPoint(double price, int direction);
    // The nearer of the two grid values; an equal distance answers the lower one.
    double roundNearestPoint(double price);

    // Box steps from the lower to the higher value, as the grid counts them. The first walks
    // whole rungs at once where that provably gives the box-by-box answer, else box by box.
    int countPoints(double a, double b);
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
    ReversalReach reversalReach(double pointValue, int movement, int reversalBoxes);

    // Prices beyond a column's extreme that round back into its box: for an X column those
    // below limit, for an O column those at or above it. valid false where that cannot be
    // told without rounding (the extreme off its rung's lines, a growing top rung, rungs far
    // from their start).
    struct ExtensionLimit
    {
        double limit = 0;
        bool valid = false;
    };
    ExtensionLimit extensionLimit(double pointValue, int direction);

    clsGridPaper &ladder() { return m_ladder; }

private:
    int searchRung(double price) const;
    int searchBetween(double price, int low, int high) const;
    // The rung of a price found by strides doubling from a rung on its one side.
    int gallop(double price, int from, bool upwards) const;
    // The rung of a price walked to from the last one, without growing the ladder.
    int findRung(double price) const;

    clsGridPaper &m_ladder;
    int m_hint = 0;
    bool m_ascending = true;
};
