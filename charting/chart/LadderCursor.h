#pragma once

#include "charting/chart/clsGridPaper.h"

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

    clsGridPaper &ladder() { return m_ladder; }

private:
    int searchRung(double price) const;

    clsGridPaper &m_ladder;
    int m_hint = 0;
    bool m_ascending = true;
};
