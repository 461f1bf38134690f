/*
 * Passes pattern creation and system tests on to PatternRecog and SystemTester, each as a step of
 * an error scope. The result is declared outside the step, so it is still empty if the step ends
 * before assigning it.
 */
#include "charting/analysis/CVNApp.h"

#include "charting/analysis/SystemTester.h"
#include "charting/chart/PatternRecog.h"
#include "charting/core/Errors.h"

PatternPtr CVNApp::CreatePattern(int32_t patternId)
{
    ErrorScope err(QStringLiteral("CVNApp.CreatePattern"));
    PatternPtr pattern;
    err.step(10, [&] { pattern = PatternRecog::CreatePattern(patternId); });
    return pattern;
}

int32_t CVNApp::Test()
{
    return 5;
}

std::optional<SystemTesterResults> CVNApp::TestSystem(TradeCriteria &buyCriteria,
                                                      TradeCriteria &sellCriteria,
                                                      const SystemTesterParameters &parameters)
{
    ErrorScope err(QStringLiteral("CVNApp.TestSystem"));
    std::optional<SystemTesterResults> results;
    err.step(10, [&] {
        // A new tester for each call, so no run finds state left in the tester by another.
        SystemTester tester(m_facade);
        results = tester.Calculate(buyCriteria, sellCriteria, parameters, false, false);
    });
    return results;
}
