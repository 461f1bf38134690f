/*
 * Turns the choices read from the System Tester window into the two trading rules and the
 * parameter set of a run. GetCriteria fills the caller's objects in place: patterns, portfolio,
 * dates and box settings go in first, then the two typed amounts, which pass through parseAmount
 * and Money::fromDouble and can throw. After a failure the objects may therefore be partly filled,
 * so they are fit for use only when the answer was true.
 */
#include "charting/analysis/SystemTesterRun.h"

#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/TradeCriteria.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/Errors.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

namespace SystemTesterRun {

namespace {

// The window's rules take the signal on the breakout box and filter no trend.
constexpr int32_t BreakoutBoxTiming = 1;
constexpr int32_t NoTrendFilter = 1;
// Differs from the 0 that RSChartID starts with, so GetCriteria has to set it explicitly.
constexpr int32_t NoMarketAverage = -1;

// A text that Data::parseDate cannot read becomes 0, the parameters' mark for no date, and raises
// no error here.
double dateOf(const QString &text)
{
    const std::optional<QDate> date = Data::parseDate(text);
    return date ? OleDate::fromDate(*date) : 0;
}

} // namespace

// With "$" as the symbol, comma grouping and a decimal point, "$ 1,250.50" loses its symbol, is
// trimmed to "1,250.50" and gives 1250.5. An empty text, or a symbol alone, gives nullopt rather
// than 0.
std::optional<double> parseAmount(const QString &text)
{
    const QLocale locale;
    QString t = text.trimmed();
    for (const QString &symbol : {locale.currencySymbol(), CorvaneGen::gsCurrencySymbol})
        if (!symbol.isEmpty())
            t.remove(symbol);
    // Taking the symbol out can leave the space that stood between it and the digits.
    t = t.trimmed();
    bool ok = false;
    const double value = locale.toDouble(t, &ok);
    if (ok)
        return value;
    return std::nullopt;
}

bool GetCriteria(const SystemTesterWindowChoices &choices, TradeCriteria &buyRule,
                 TradeCriteria &sellRule, SystemTesterParameters &parameters, bool &detailed)
{
    ErrorScope err(QStringLiteral("frmSystemTester.GetCriteria"));
    return err.step(10, [&] {
        // Only timing and trend filter are reset here; box count, average columns and steepness
        // keep what the caller's rules held.
        for (TradeCriteria *rule : {&buyRule, &sellRule}) {
            rule->setTiming(BreakoutBoxTiming);
            rule->setTrending(NoTrendFilter);
        }
        buyRule.setPatterns(choices.buyPatterns);
        sellRule.setPatterns(choices.sellPatterns);
        buyRule.setRSPatterns(choices.buyRSPatterns);
        sellRule.setRSPatterns(choices.sellRSPatterns);
        parameters.PortfolioID = choices.portfolio.value_or(0);
        parameters.PortfolioName = choices.portfolioText;
        parameters.DateFrom = dateOf(choices.fromText);
        parameters.DateTo = dateOf(choices.toText);
        // The setting object is shared with the choices, not copied.
        parameters.BoxSetting = choices.boxSetting;
        parameters.ReversalBoxes = choices.reversalBoxes.value_or(0);
        // Set before the test so that a parameters object used before does not keep its earlier
        // chart and code.
        parameters.RSChartID = NoMarketAverage;
        parameters.RSChartCode.clear();
        if (choices.marketAverageId) {
            parameters.RSChartID = *choices.marketAverageId;
            parameters.RSChartCode = choices.marketAverageCode;
        }
        // The window has checked both amounts; a text that is no number raises the conversion
        // error.
        const std::optional<double> tradeValue = parseAmount(choices.tradeValueText);
        const std::optional<double> brokerage = parseAmount(choices.brokerageText);
        if (!tradeValue || !brokerage)
            throw RtException(RtError::fromNumber(RtErrorNumber::TypeMismatch));
        const std::optional<Money::Amount> tradeMoney = Money::fromDouble(*tradeValue);
        const std::optional<Money::Amount> brokerageMoney = Money::fromDouble(*brokerage);
        // Both texts were numbers, but at least one does not convert to a Money::Amount; this
        // raises a different error from a text that is no number.
        if (!tradeMoney || !brokerageMoney)
            throw RtException(RtError::fromNumber(RtErrorNumber::Overflow));
        parameters.TradeValue = *tradeMoney;
        parameters.Brokerage = *brokerageMoney;
        parameters.ShortSelling = choices.shortSell;
        parameters.ClosePositions = choices.closePositions;
        parameters.LimitExposure = choices.limitExposure;
        detailed = choices.detailed;
    });
}

} // namespace SystemTesterRun
