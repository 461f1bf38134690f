#pragma once

#include "charting/chart/ChartPoint.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// What one construction pass leaves behind and every reader of a chart reads: the stored
// points (1-based as the column starts count them: points[0] is point 1), the column starts
// (index = column number, entry 0 unused), column volumes, range, last box and load flags.
struct ChartPointStore
{
    std::vector<ChartPoint> points;
    std::vector<int32_t> columnStart = std::vector<int32_t>(1, 0);
    std::vector<double> columnVolume = std::vector<double>(101, 0.0);
    int32_t curColumn = 0;
    int32_t boxesInColumn = 0;
    int32_t lastStartedColumn = 0;
    double chartMin = 0;
    double chartMax = 0;
    double maxColumnVolume = 0;
    bool hasVolume = false;
    float lastBoxValue = 0;
    float lastBoxSize = 0;
    bool intradayData = false;
    QList<double> inactivePeriods;
    bool inactivePeriodsMade = false;    // an analysis load made the list
    double lastTrackedDate = 0;
    double colourFromDate = 0;
    bool noData = false;
    bool invalidDates = false;
    bool negativePrice = false;
    bool tooManyColumns = false;
    QString heldBy;   // another program held the data past the wait: which file, and who held it
    QString unreadReason;   // why the source read none of the data that are there

    int32_t pointCount() const { return static_cast<int32_t>(points.size()); }
    // Point i counted from 1.
    const ChartPoint &point(int32_t i) const { return points[static_cast<size_t>(i - 1)]; }
    int32_t columnUpperBound() const { return static_cast<int32_t>(columnStart.size()) - 1; }
    int32_t columnStartOf(int32_t column) const
    {
        return column >= 0 && column <= columnUpperBound() ? columnStart[static_cast<size_t>(column)] : 0;
    }

    // Empties the points and makes the column starts a single entry at index 0.
    void clearPoints()
    {
        points.clear();
        columnStart.assign(1, 0);
    }
};
