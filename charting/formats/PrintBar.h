#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// One price bar handed to a line printer; an absent value prints as an empty field.
struct PrintBar
{
    int32_t chartId = 0;
    QString code;
    QDate date;
    std::optional<QString> name;
    std::optional<float> open, high, low, close;
    std::optional<double> volume;
};

// Answers whether a chart is an index (a member of portfolio 2, "Indices"); the printers ask
// only when a format prints in cents. IndexChartTable asks the program database; a test that
// throws RtException is reported through the printer's error trap.
using IndexChartTest = std::function<bool(int32_t chartId)>;
