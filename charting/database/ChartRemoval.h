#pragma once

#include "platform/runtime/RtError.h"

#include <cstdint>

class JetDatabase;

// The one way a chart leaves the database: its memberships, trend lines and chart instances,
// notes, bullish % weightings and prices go with it, and no portfolio keeps it as its bullish %
// or relative-strength bullish % chart.
namespace ChartRemoval {

struct Keep
{
    // The chart row stays, and with it its notes, weightings and the portfolios' references
    // (the clean-up empties a bullish % chart without removing it).
    bool chartRow = false;
    // The prices stay (the clean-up leaves an outside source's prices alone).
    bool prices = false;
};

// All or nothing; inside the caller's transaction when one is open.
RtStatus DeleteChart(JetDatabase &db, int64_t chartId, Keep keep = {});

} // namespace ChartRemoval
