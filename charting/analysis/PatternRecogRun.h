#pragma once

#include "charting/analysis/PatternRecogCriteria.h"

#include <optional>

class CVNDatabase;
class IAnalysisWindows;
class SettingsStore;

// What the Run button reads from the pattern recognizer window once the pickers have taken
// their typed texts and the choices were validated and stored.
struct PatternRecogWindowChoices
{
    int32_t tab = 0;
    std::optional<int32_t> searchPortfolio;
    QString searchPortfolioText;
    QString dateText; // the date picker's choice as a date text
    std::shared_ptr<clsBoxSetting> boxSetting;
    std::optional<int32_t> reversalBoxes;
    // The market-average entry as clsRelStrengthList::GetSelectedChart answered it (after it
    // saved the choice); no value when no entry is selected.
    std::optional<int32_t> marketAverageId;
    QString marketAverageCode;
    bool marketAverageOwnDefault = false;
    PatternArray checkedPatterns; // Find: the checked entries
    PatternArray checkedRSPatterns;
    PatternArray listPatterns; // Report: every entry of the lists
    PatternArray listRSPatterns;
    bool optAnd = false;
    bool optNoRS = false;
    bool optRSOnly = false;
    bool saveNew = false;
    bool saveExisting = false;
    QString newPortfolioName;
    std::optional<int32_t> outputPortfolio;
    std::optional<int32_t> reportSort;
    std::optional<int32_t> reportInclude;
};

// The Run button's logic: reading the window into the criteria (creating a new output
// portfolio), the bullish-percent guard and the dispatch.
namespace PatternRecogRun {

// False when a new portfolio got no id or the user declined to overwrite bullish-percent data.
bool GetCriteria(const PatternRecogWindowChoices &choices, const QString &databasePath,
                 SettingsStore &store, IAnalysisWindows *windows, PatternRecogCriteria &criteria);

// Asks before the members of a portfolio with a bullish-percent chart are replaced; False when
// the user cancels.
bool CheckIfBullishP(const QString &databasePath, int32_t portfolioId, IAnalysisWindows *windows);

// A new portfolio's name as stored: trimmed, apostrophes turned into grave accents.
QString NewPortfolioName(const QString &typed);

} // namespace PatternRecogRun
