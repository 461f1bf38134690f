#pragma once

#include <cstdint>

// Running totals of closed positions, of one chart or of a whole test.
struct SystemTesterTotals
{
    int32_t nTrades = 0;
    double dblBought = 0;    // long openings plus short closings
    double dblSold = 0;      // long closings plus short openings
    double dblValueDays = 0; // duration in days times opening value
    double dblWeightedProfit = 0;
    double dblOpenValue = 0;
};
