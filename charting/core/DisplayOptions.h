#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The options the value formatting reads at every call. The options object of the database
// layer installs a source; without one the program's defaults stand.
struct DisplayOptions
{
    int16_t nPriceDecimalPlaces = 4;
    bool bShowCurrencySymbol = true;
    QString sCurrencySymbol;
    QString bPrefixCurrencySymbol = QStringLiteral("True");
    int16_t nBPIgnoreWeeks = 0;
};

namespace CorvaneGen {

void setDisplayOptionsSource(std::function<DisplayOptions()> source);
DisplayOptions displayOptions();

} // namespace CorvaneGen
