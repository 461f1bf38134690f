#pragma once

#include "charting/analysis/Money.h"
#include "charting/chart/clsBoxSetting.h"

#include <QString>

#include <cstdint>
#include <memory>

// Everything a system test needs besides its two rules. Dates are day numbers, 0 for none.
class SystemTesterParameters
{
public:
    int32_t PortfolioID = 0;
    QString PortfolioName;
    double DateFrom = 0;
    double DateTo = 0;
    // nullptr, like a setting with ChartsOwnDefault, builds each chart under its own setting.
    std::shared_ptr<clsBoxSetting> BoxSetting;
    // -2 each chart's own, -1 the program default, 0 one-box, 1 and up boxes.
    int32_t ReversalBoxes = 0;
    int32_t RSChartID = 0;
    QString RSChartCode;
    Money::Amount TradeValue = 0;
    Money::Amount Brokerage = 0;
    bool ShortSelling = false;
    bool ClosePositions = false;
    bool LimitExposure = false;
};
