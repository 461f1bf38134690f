#pragma once

#include "charting/analysis/SystemTesterResults.h"
#include "charting/chart/clsPattern.h"

#include <cstdint>
#include <optional>

class CVNDatabase;
class SystemTesterParameters;
class TradeCriteria;

// The automation face of the system tester: catalogue patterns and a test run without report
// or progress window. It is not registered anywhere for other programs to create.
class CVNApp
{
public:
    explicit CVNApp(CVNDatabase &facade)
        : m_facade(facade)
    {}

    // A new catalogue pattern; nullptr for an id outside 1 to 22.
    PatternPtr CreatePattern(int32_t patternId);
    // Always 5.
    int32_t Test();
    // The test of the two rules; nullopt when an error left the run.
    std::optional<SystemTesterResults> TestSystem(TradeCriteria &buyCriteria,
                                                  TradeCriteria &sellCriteria,
                                                  const SystemTesterParameters &parameters);

private:
    CVNDatabase &m_facade;
};
