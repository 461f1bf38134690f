#include "charting/analysis/PatternRecogScan.h"

#include "charting/analysis/IAnalysisWindows.h"
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsChart.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/Charts.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/portfolios/PortfolioMembership.h"
#include "platform/jet/JetDatabase.h"

namespace PatternRecog {

namespace {

IAnalysisWindows &quietWindows()
{
    static IAnalysisWindows quiet;
    return quiet;
}

} // namespace

int32_t Calculate(PatternRecogCriteria &criteria, CVNDatabase &facade, IAnalysisWindows *windowsOrNone)
{
    ErrorScope err(QStringLiteral("PatternRecog.Calculate"));
    IAnalysisWindows &windows = windowsOrNone ? *windowsOrNone : quietWindows();
    const QString databasePath = facade.Database() ? facade.Database()->path() : QString();

    {
        JetDatabase db;
        if (!err.step(10, [&] { return db.open(databasePath); }))
            return 0;
        if (!err.step(20, [&] {
                return db.execute(u"DELETE FROM PortfolioCharts WHERE nPortfolioID = ?",
                                  {QVariant(criteria.nOutputPortfolioID)});
            }))
            return 0;
    }
    PortfolioMembership output(databasePath, criteria.nOutputPortfolioID);

    ChartDataServices services(&facade, facade.Database());
    clsChart priceChart;
    clsChart rsChart;
    priceChart.setServices(&services, &services);
    rsChart.setServices(&services, &services);
    priceChart.Initialise(false, 0, true);
    rsChart.Initialise(true, 0, true);

    const double loadDate = GetLoadDate(criteria.dteFrom, false, 0);
    const clsBoxSetting *boxSetting =
        criteria.oBoxChoice && !criteria.oBoxChoice->ChartsOwnDefault() ? criteria.oBoxChoice.get() : nullptr;
    int32_t reversal = criteria.nReversalChoice;
    if (reversal == -1)
        reversal = Charts::GetDefaultReversalBoxes(databasePath);

    CorvaneGen::gbAbort = false;
    windows.showProgress();
    windows.setViewCharts(true, false, criteria.nOutputPortfolioID);
    windows.SetStatusText(Language::GetString(511, QStringLiteral("Initializing...")));

    int32_t matches = 0;
    std::unique_ptr<IRSChart> charts;
    if (!err.step(70, [&] {
            charts = facade.GetChartList(Variant(criteria.nSearchPortfolioID));
            if (!charts)
                throw RtException(RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
        }))
        return matches;

    if (!charts->IsEOF()) {
        windows.SetStatusText(Language::GetString(512, QStringLiteral("Analyzing charts...")));
        while (!charts->IsEOF()) {
            const bool carryOn = err.step(80, [&] {
                // This status line is the scan's own and not translated.
                windows.SetStatusText(QStringLiteral("Analyzing chart - ")
                                      + charts->GetData(ChartField::Code).toString() + QStringLiteral("..."));
                int32_t noId = 0;
                QString noCode;
                priceChart.InitialiseChart(*charts, boxSetting, reversal, 0, 0, noId, noCode, false);
                int32_t rsId = criteria.nMarketAverageID;
                QString rsCode = criteria.sMarketAverageCode;
                rsChart.InitialiseChart(*charts, boxSetting, reversal, 0, 0, rsId, rsCode,
                                        criteria.bMarketAverageOwnDefault);
                clsChart *rsToTest = &rsChart;
                if (criteria.bMarketAverageOwnDefault && rsChart.RSChartID() <= 0 && rsChart.RSChartCode().isEmpty())
                    rsToTest = nullptr;
                if (Match(criteria, priceChart, rsToTest, loadDate)) {
                    ++matches;
                    output.AddChart(charts->GetData(ChartField::HardId).toInt32());
                }
            });
            if (!carryOn)
                break;
            windows.SetStatus(charts->GetStatus());
            windows.DoEvents();
            if (CorvaneGen::gbAbort)
                break;
            charts->MoveNext();
        }
    }
    output.endMoves();

    windows.RefreshForms(criteria.nSaveTo == 1 ? RefreshPortfolios : RefreshCharts);
    if (CorvaneGen::gbAbort) {
        windows.SetStatusText(Language::GetString(411, QStringLiteral("Operation Aborted")));
        windows.SetAborted();
        return matches;
    }
    windows.SetStatus(1);
    if (matches > 1)
        windows.SetStatusText(Language::GetMessage(513, {QString::number(matches)}));
    else if (matches == 1)
        windows.SetStatusText(Language::GetString(514, QStringLiteral("Operation completed! There was 1 match")));
    else
        windows.SetStatusText(
            Language::GetString(515, QStringLiteral("Operation completed, but there were no matches found.")));
    windows.SetCompleted();
    windows.setViewCharts(true, true, criteria.nOutputPortfolioID);
    return matches;
}

bool Match(const PatternRecogCriteria &criteria, clsChart &priceChart, clsChart *rsChart, double loadDate)
{
    ErrorScope err(QStringLiteral("PatternRecog.Match"));
    bool result = false;
    err.step(10, [&] {
        const bool noPrice = criteria.oPatterns.empty();
        const bool noRS = criteria.oRSPatterns.empty();
        if (noPrice && noRS) {
            result = false;
            return;
        }
        const bool price = noPrice ? true : MatchChart(priceChart, criteria, criteria.oPatterns, loadDate, false);
        if (price && !criteria.bAnd && !criteria.bRSOnly) {
            result = true;
            return;
        }
        if (!price && criteria.bAnd && !criteria.bRSOnly) {
            result = false;
            return;
        }
        if (noRS || !rsChart) {
            result = price;
            return;
        }
        result = MatchChart(*rsChart, criteria, criteria.oRSPatterns, loadDate, true);
    });
    return result;
}

bool MatchChart(clsChart &chart, const PatternRecogCriteria &criteria, const PatternArray &patterns,
                double loadDate, bool stateBased)
{
    ErrorScope err(QStringLiteral("PatternRecog.MatchChart"));
    bool found = false;
    if (patterns.empty())
        return false;
    err.step(10, [&] {
        chart.LoadChartForAnalysis(loadDate, 0, true, false, true);
        if (!chart.FindPattern(patterns, criteria.dteFrom, stateBased, 0)) {
            chart.LoadChartForAnalysis(0, 0, true, false, true);
            chart.FindPattern(patterns, criteria.dteFrom, stateBased, 0);
        }
        found = chart.PatternFound();
    });
    return found;
}

PatternArray GetCombinedPatterns(const PatternArray &buyPatterns, const PatternArray &sellPatterns)
{
    ErrorScope err(QStringLiteral("PatternRecog.GetCombinedPatterns"));
    PatternArray joined;
    err.step(10, [&] {
        joined.reserve(buyPatterns.size() + sellPatterns.size());
        for (const PatternPtr &pattern : buyPatterns)
            if (pattern) {
                pattern->setIsBuyCriterion(true);
                joined.push_back(pattern);
            }
        for (const PatternPtr &pattern : sellPatterns)
            if (pattern) {
                pattern->setIsBuyCriterion(false);
                joined.push_back(pattern);
            }
        SortPatternArray(joined);
        // The sort leaves the slots of patterns outside the families empty at the end.
        std::erase(joined, nullptr);
    });
    return joined;
}

void Process(PatternRecogCriteria &criteria, CVNDatabase &facade, IAnalysisWindows *windows)
{
    ErrorScope err(QStringLiteral("PatternRecog.Process"));
    if (criteria.bFind)
        err.step(10, [&] { Calculate(criteria, facade, windows); });
}

} // namespace PatternRecog
