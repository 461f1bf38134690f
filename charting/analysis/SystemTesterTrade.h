#pragma once

#include "charting/analysis/Money.h"
#include "charting/chart/clsPattern.h"

#include <QString>

#include <vector>

// One trade signal of one chart. The closing record has no pattern, the chart's last date and
// its last close.
struct SystemTesterTrade
{
    double dteTrade = 0;
    bool bBuy = false;
    PatternPtr oPattern;
    QString sRSPattern;
    Money::Amount curPrice = 0;
};

// One chart's signals in date order, the closing record last; empty when there are none.
using SystemTesterTrades = std::vector<SystemTesterTrade>;
