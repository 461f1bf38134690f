#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// One price bar as plain numbers, for reading a whole series without a Variant per field.
// NaN stands for a database Null; the date is a day number from 1899-12-30 (fraction = time).
struct PriceBar
{
    static constexpr double Null = std::numeric_limits<double>::quiet_NaN();

    double date = Null;
    double open = Null;
    double high = Null;
    double low = Null;
    double close = Null;
    double volume = Null;
    int32_t rowId = 0;     // DataDaily.nDataDailyID where the bars are the own database's

    static bool isNull(double value) { return std::isnan(value); }
};

using PriceBars = std::vector<PriceBar>;
