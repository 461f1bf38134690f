/*
 * Turns the choices taken from the recognizer window into the criteria for a scan or a report.
 * GetCriteria copies and resolves them and, for a Find, also settles the output portfolio: it
 * creates a new one in the database or asks through CheckIfBullishP whether an existing one may be
 * overwritten. A false result tells the caller not to start the run.
 */
#include "charting/analysis/PatternRecogRun.h"

#include "charting/analysis/IAnalysisWindows.h"
#include "charting/chart/ChartServices.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/portfolios/Portfolio.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/SettingsStore.h"

#include <QDate>

namespace PatternRecogRun {

namespace {

const QString RSMarketAverageKey = QStringLiteral("RSMarketAverage");
const QString RSMarketAverageCodeKey = QStringLiteral("RSMarketAverageCode");
constexpr int32_t NoMarketAverage = -1;

// A date text as a day number; 0 when it is no date.
double dateOf(const QString &text)
{
    // Text that cannot be read as a date gives 0, the criteria's value for no date, so the run
    // then goes without a date limit.
    const std::optional<QDate> date = Data::parseDate(text);
    return date ? OleDate::fromDate(*date) : 0;
}

IAnalysisWindows &quietWindows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for the whole question.
    static IAnalysisWindows quiet;
    return quiet;
}

} // namespace

QString NewPortfolioName(const QString &typed)
{
    // Stored as typed: values are bound, so an apostrophe needs no stand-in.
    return typed.trimmed();
}

bool GetCriteria(const PatternRecogWindowChoices &choices, const QString &databasePath,
                 SettingsStore &store, IAnalysisWindows *windows, PatternRecogCriteria &criteria)
{
    ErrorScope err(QStringLiteral("frmPatternRecog.GetCriteria"));
    bool result = true;
    // Reset first, so that nothing of an earlier run stays in the criteria when a step below fails
    // and the function leaves early.
    criteria = PatternRecogCriteria();
    if (!err.step(10, [&] {
            criteria.bFind = choices.tab == 0;
            criteria.bReport = choices.tab == 1;
            criteria.nSearchPortfolioID = choices.searchPortfolio.value_or(0);
            criteria.sSearchPortfolioName = choices.searchPortfolioText;
            criteria.dteFrom = dateOf(choices.dateText);
            criteria.oBoxChoice = choices.boxSetting;
            criteria.nReversalChoice = choices.reversalBoxes.value_or(0);
            // The struct starts this field at 0, but the value for no market average is -1, so it
            // is set before the optional entry is looked at.
            criteria.nMarketAverageID = NoMarketAverage;
            if (choices.marketAverageId) {
                int32_t id = *choices.marketAverageId;
                QString code = choices.marketAverageCode;
                // When the settings hold no default, the fallbacks are -1 and an empty code, as if
                // no average were chosen, while the own-default flag is still passed on.
                if (choices.marketAverageOwnDefault) {
                    // Charts without their own market average use the program's default one.
                    id = int32_t(CorvaneGen::SafeVal(
                        store.value(ChartSettingsKeys::ChartOptions, RSMarketAverageKey,
                                    QString::number(NoMarketAverage))));
                    code = store.value(ChartSettingsKeys::ChartOptions, RSMarketAverageCodeKey,
                                       QString());
                }
                criteria.nMarketAverageID = id;
                criteria.sMarketAverageCode = code;
                criteria.bMarketAverageOwnDefault = choices.marketAverageOwnDefault;
            }
            criteria.oPatterns = criteria.bFind ? choices.checkedPatterns : choices.listPatterns;
            criteria.oRSPatterns
                = criteria.bFind ? choices.checkedRSPatterns : choices.listRSPatterns;
            criteria.bAnd = choices.optAnd;
            criteria.bRSOnly = choices.optRSOnly;
            // The operators belong to Find; a report takes every pattern of the lists.
            if (criteria.bFind) {
                if (choices.optNoRS)
                    criteria.oRSPatterns.clear();
                // An empty price list counts as a passed price test in Match, and the price chart
                // is not loaded for it.
                if (choices.optRSOnly)
                    criteria.oPatterns.clear();
            }
        }))
        return false;

    if (criteria.bFind) {
        if (!err.step(20, [&] {
                // A new portfolio wins when both flags are set. With neither, the output portfolio
                // ID stays 0 and no question is asked.
                criteria.nSaveTo = choices.saveNew ? 1 : choices.saveExisting ? 2 : 0;
                int32_t id = 0;
                if (criteria.nSaveTo == 1) {
                    JetDatabase db;
                    if (RtStatus s = db.open(databasePath))
                        return s;
                    // Created before the scan starts, because the criteria must carry its ID. An
                    // ID of 0 means there is no portfolio to save to, and the run is refused.
                    id = Portfolio::CreateNewPortfolio(db,
                                                       NewPortfolioName(choices.newPortfolioName));
                    if (id == 0)
                        result = false;
                } else if (criteria.nSaveTo == 2) {
                    id = choices.outputPortfolio.value_or(0);
                    // A declined overwrite does not leave early: the criteria are still filled to
                    // the end, and the return value alone carries the refusal.
                    result = CheckIfBullishP(databasePath, id, windows);
                }
                criteria.nOutputPortfolioID = id;
                return RtStatus();
            }))
            return false;
    }
    criteria.nReportSort = choices.reportSort.value_or(0);
    criteria.nReportInclude = choices.reportInclude.value_or(0);
    return result;
}

bool CheckIfBullishP(const QString &databasePath, int32_t portfolioId,
                     IAnalysisWindows *windowsOrNone)
{
    ErrorScope err(QStringLiteral("frmPatternRecog.CheckIfBullishP"));
    IAnalysisWindows &windows = windowsOrNone ? *windowsOrNone : quietWindows();
    // Starts as true, so the user is asked just when the portfolio's row is found and names a
    // bullish percent chart; other portfolios pass without a question.
    bool answer = true;
    err.step(10, [&] {
        JetDatabase db;
        if (RtStatus s = db.open(databasePath))
            return s;
        JetStatement query(db, u"SELECT nBullishPChartID FROM Portfolio WHERE nPortfolioID = ?");
        query.bind(1, portfolioId);
        if (query.next() && CorvaneGen::SafeVal(query.column(0)) != 0)
            answer = windows.askOkCancel(
                Language::GetString(
                    799, QStringLiteral(
                             "The existing portfolio you have specified contains bullish "
                             "percent data. Are you sure you want to overwrite this portfolio?")),
                Language::GetString(800, QStringLiteral("Overwrite Portfolio")));
        // A false next() does not tell a failed read from a portfolio that was not found, so the
        // status is handed to the step.
        return query.status();
    });
    return answer;
}

} // namespace PatternRecogRun
