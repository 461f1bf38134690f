#pragma once

#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsPattern.h"

#include <QString>

#include <cstdint>
#include <memory>

// The pattern recognizer's choices for one run, read from its window. Dates are day numbers.
struct PatternRecogCriteria
{
    bool bFind = false;
    bool bReport = false;
    int32_t nSearchPortfolioID = 0;
    QString sSearchPortfolioName;
    double dteFrom = 0;                        // 0: no date
    std::shared_ptr<clsBoxSetting> oBoxChoice; // nullptr or ChartsOwnDefault: each chart's own
    int32_t nReversalChoice = 0;               // -2 chart's own, -1 program default, 0..n
    int32_t nMarketAverageID = 0;              // -1 when none is chosen
    QString sMarketAverageCode;
    bool bMarketAverageOwnDefault = false;
    PatternArray oPatterns;
    bool bAnd = false;
    bool bRSOnly = false;
    PatternArray oRSPatterns;
    int32_t nOutputPortfolioID = 0;
    int32_t nReportSort = 0;    // 1 Chart, 2 Pattern
    int32_t nReportInclude = 0; // 1 all, 2 bullish, 3 bearish
    int32_t nSaveTo = 0;        // 1 new portfolio, 2 existing one
};
