#pragma once

#include <QString>

// One stored record of a chart: a box with the date of the bar that reached it, or a data-gap
// marker ("?", value and date 0). The chart's first point carries its period text in sChar.
struct ChartPoint
{
    double dblValue = 0;
    double dtePoint = 0;        // day number; the fraction is the time of intraday bars
    QString sChar;
    bool bIsPoint = false;      // a box of the chart; markers are not
};

// Directions of a column and of a price against a point.
namespace Direction {
constexpr int None = 0;
constexpr int Up = 1;           // an X column, a rising price
constexpr int Down = 2;         // an O column, a falling price
} // namespace Direction

// Chart column numbers: columns 1 to 5 stay empty; a new column of 32,000 stops the build.
namespace ChartColumns {
constexpr int FirstDataColumn = 6;
constexpr int ColumnLimit = 32000;
} // namespace ChartColumns

// The text of a gap marker.
inline const QString &gapMarkerText()
{
    static const QString text = QStringLiteral("?");
    return text;
}
