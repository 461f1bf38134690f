#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The charts of an export read through the data facade, one chart after another, each with
// its bars in the order the source gives them. Kept apart from the data-source headers so that
// the export needs none of them.
class LinkedChartReader
{
public:
    struct Chart
    {
        int32_t id = 0;          // as the caller's list sees it
        QString code;
        QString name;
    };
    // One bar; an absent value prints as an empty field.
    struct Bar
    {
        QDate date;
        std::optional<float> open, high, low, close;
        std::optional<double> volume;
    };

    virtual ~LinkedChartReader() = default;
    virtual bool atEnd() = 0;
    virtual int32_t count() = 0;
    virtual Chart current() = 0;
    virtual void moveNext() = 0;
    // The current chart's bars from start to end (an invalid date leaves that end open); false,
    // with no bar handed on, when another program held the chart's data past the wait (or
    // removed its security): the export leaves the chart out rather than write it empty.
    virtual bool readBars(const Chart &chart, QDate start, QDate end,
                          const std::function<void(const Bar &)> &onBar) = 0;
};
