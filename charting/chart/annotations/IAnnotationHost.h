#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the trend lines and notes ask of the chart window and the chart toolbox: the chart's
// own-database ids, made on request, and the start date the toolbox shows the chart from.
// The chart window implements it; tests hand in a stand-in.
class IAnnotationHost
{
public:
    virtual ~IAnnotationHost() = default;
    // The hard id of the selected chart; 0 when it has none (or vbCreate is false and the
    // entry is no own-database record).
    virtual int32_t GetHardChartID(bool vbCreate) = 0;
    // The same for the market average of relative-strength pane 0 or 1; 0 when none.
    virtual int32_t GetHardRSChartID(int32_t vnRSIndex, bool vbCreate) = 0;
    // The text of the toolbox's selected start date; nullopt while none is selected.
    virtual std::optional<QString> SelectedStartDateText() = 0;
};
