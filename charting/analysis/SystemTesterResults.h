#pragma once

#include "charting/analysis/Money.h"

#include <cstdint>

// The two figures a system test hands back.
class SystemTesterResults
{
public:
    int32_t TotalTrades = 0;
    // Profit per closed position weighted by its opening value; 0 when none closed.
    Money::Amount AverageProfitLoss = 0;
};
