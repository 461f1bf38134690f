#pragma once

#include "charting/dataio/ImportRunHost.h"

class CVNDatabase;
class IBullishPWindows;

// The bullish-percent update after an import: the dates of the period generated quietly, then
// one calculation of every bullish-percent chart over them. The import window's host hands
// its calculateBullishP here.
class ImportBullishP
{
public:
    static ImportRunHost::BullishPOutcome Calculate(CVNDatabase &database, IBullishPWindows &windows,
                                                    const AutoBullishPRequest &request);
};
