#pragma once

#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsPattern.h"

#include <QString>

#include <memory>
#include <optional>

class SystemTesterParameters;
class TradeCriteria;

// What the System Tester window's Run button reads once the pickers took their typed texts and
// the choices were validated and stored.
struct SystemTesterWindowChoices
{
    PatternArray buyPatterns; // the checked entries of the four lists, in list order
    PatternArray sellPatterns;
    PatternArray buyRSPatterns;
    PatternArray sellRSPatterns;
    std::optional<int32_t> portfolio;
    QString portfolioText;
    QString fromText; // the date pickers' choices as date texts
    QString toText;
    std::shared_ptr<clsBoxSetting> boxSetting;
    std::optional<int32_t> reversalBoxes;
    // The market-average entry as clsRelStrengthList::GetSelectedChart answered it (saving on).
    std::optional<int32_t> marketAverageId;
    QString marketAverageCode;
    QString tradeValueText;
    QString brokerageText;
    bool shortSell = false;
    bool closePositions = false;
    bool limitExposure = false;
    bool detailed = false;
};

// The Run button's reading of the window into the two rules and the parameters.
namespace SystemTesterRun {

// False when an error left the reading; the run then does not start.
bool GetCriteria(const SystemTesterWindowChoices &choices, TradeCriteria &buyRule,
                 TradeCriteria &sellRule, SystemTesterParameters &parameters, bool &detailed);

// An amount the user typed, by the locale's number rules (grouping and currency symbol allowed).
std::optional<double> parseAmount(const QString &text);

} // namespace SystemTesterRun
