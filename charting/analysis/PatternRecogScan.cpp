/*
 * Runs the recognizer's criteria over the charts of a portfolio, either to save the matching
 * charts in an output portfolio or to fill a status grid with one row per chart; Process picks
 * between the two. Both runs copy the chart list, bind a price model and a relative strength model
 * to a chart, and send the charts through a ChartPipeline: workers compute results, and the take
 * step brings them into the counts, rows and windows. MatchChart loads and searches a chart for
 * both runs. They share the stop flag gbAbort, cleared at the start and read after each chart.
 */
#include "charting/analysis/PatternRecogScan.h"

#include "charting/analysis/AnalysisWorker.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/clsPatternInstance.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/Charts.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/IRSChart.h"
#include "charting/portfolios/PortfolioMembership.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

#include <vector>

namespace PatternRecog {

namespace {

// Stands in when a caller passes no windows, so the runs can call the window methods without
// testing for null each time.
IAnalysisWindows &quietWindows()
{
    static IAnalysisWindows quiet;
    return quiet;
}

// Binds both chart models to the chart as the scan and the report do.
void bindCharts(AnalysisWorker &worker, ChartListEntry &entry, const PatternRecogCriteria &criteria,
                const clsBoxSetting *boxSetting, int32_t reversal)
{
    // The price model is bound without a market average: ID 0, an empty code and no own default.
    int32_t noId = 0;
    QString noCode;
    worker.priceChart.InitialiseChart(entry, boxSetting, reversal, 0, 0, noId, noCode, false);
    // Copies are passed instead of the criteria's own fields, so the criteria, which serve the
    // whole run, stay the same for the next chart.
    int32_t rsId = criteria.nMarketAverageID;
    QString rsCode = criteria.sMarketAverageCode;
    worker.rsChart.InitialiseChart(entry, boxSetting, reversal, 0, 0, rsId, rsCode,
                                   criteria.bMarketAverageOwnDefault);
}

} // namespace

// Returns the number of matching charts. The count is also returned when the run is cancelled, and
// then covers the charts taken up to that point; it is 0 when the database cannot be opened.
int32_t Calculate(PatternRecogCriteria &criteria, CVNDatabase &facade,
                  IAnalysisWindows *windowsOrNone)
{
    ErrorScope err(QStringLiteral("PatternRecog.Calculate"));
    RunReadScope reads;   // a MetaStock folder opens once for the whole run
    IAnalysisWindows &windows = windowsOrNone ? *windowsOrNone : quietWindows();
    const QString databasePath = facade.Database() ? facade.Database()->path() : QString();

    JetDatabase db;
    if (!err.step(10, [&] { return db.open(databasePath); }))
        return 0;
    // The matches replace the output portfolio's members once every chart was looked at: a
    // cancelled scan leaves the portfolio as it found it, not holding part of a result.
    std::vector<int32_t> matched;

    // The calling thread's own pair of chart models. The pipeline steps below keep a reference to
    // it, so it has to live until the run is over.
    const std::unique_ptr<AnalysisWorker> calling = AnalysisWorker::calling(facade);
    AnalysisWorker &local = *calling;

    const double loadDate = GetLoadDate(criteria.dteFrom, false, 0);
    // A missing choice and one that stands for each chart's own setting both become a null
    // pointer, so the chart models see a single form of that case.
    const clsBoxSetting *boxSetting
        = criteria.oBoxChoice && !criteria.oBoxChoice->ChartsOwnDefault()
              ? criteria.oBoxChoice.get()
              : nullptr;
    // The program default is looked up once for the whole run: with a choice of -1 and a default
    // of 3, each chart gets 3. The choice -2 (the chart's own) and the plain numbers go to the
    // models unchanged.
    int32_t reversal = criteria.nReversalChoice;
    if (reversal == -1)
        reversal = Charts::GetDefaultReversalBoxes(databasePath);

    // A stop left over from an earlier run would end this one after its first chart.
    CorvaneGen::gbAbort = false;
    windows.showProgress();
    windows.setViewCharts(true, false, criteria.nOutputPortfolioID);
    windows.SetStatusText(Language::GetString(511, QStringLiteral("Initializing...")));

    int32_t matches = 0;
    int32_t scanned = 0;
    int32_t ended = 0;   // charts whose prices end before the date the patterns must occur on
    const HeldCharts held;   // charts another program holds are left out and named
    QStringList heldCodes, averageMissedCodes;
    qsizetype taken = 0, listed = 0;   // charts read, and in the list
    std::unique_ptr<IRSChart> charts;
    // A null list is turned into a run-time error, so that the step fails and the run ends before
    // the output portfolio is touched.
    if (!err.step(70, [&] {
            charts = facade.GetChartList(Variant(criteria.nSearchPortfolioID));
            if (!charts)
                throw RtException(RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
        }))
        return matches;

    // An empty search portfolio skips the scan but not the saving below: the output portfolio is
    // then emptied, as after a run that finds no match.
    if (!charts->IsEOF()) {
        windows.SetStatusText(Language::GetString(512, QStringLiteral("Analyzing charts...")));
        std::vector<ChartListEntry> entries = AnalysisRun::listedCharts(*charts);
        charts.reset();   // its rows are copied: the run holds the charts once
        listed = qsizetype(entries.size());
        // What the test of one chart yields. Workers hand it back instead of changing the
        // counters, which take updates on the calling thread.
        struct Scanned
        {
            bool matched = false;
            bool ended = false;
            bool averageMissed = false;   // its relative strength went without a held market average
        };
        // Tests one chart, for the workers and for take alike. It can run on several threads at
        // once, so it must do no more than read what it captures; the objects it changes are the
        // worker and the entry passed in.
        auto match = [&](AnalysisWorker &worker, ChartListEntry &entry) {
            bindCharts(worker, entry, criteria, boxSetting, reversal);
            // With the own-default choice, a chart can end up with neither an average ID nor a
            // code after binding, for example ID -1 and empty text. Match then gets a null chart
            // and keeps to the price answer.
            clsChart *rsToTest = &worker.rsChart;
            if (criteria.bMarketAverageOwnDefault && worker.rsChart.RSChartID() <= 0
                && worker.rsChart.RSChartCode().isEmpty())
                rsToTest = nullptr;
            Scanned result;
            // The watch has to exist before Match loads the relative strength, and is read
            // straight after it, so that what it notes belongs to this chart.
            const HeldCharts::AverageWatch average;
            result.matched = Match(criteria, worker.priceChart, rsToTest, loadDate);
            result.averageMissed = average.missed();
            // The price chart was loaded only when price patterns were looked for.
            result.ended = criteria.dteFrom > 0 && !criteria.oPatterns.empty()
                           && worker.priceChart.GetLastDate() < criteria.dteFrom;
            return result;
        };
        ChartPipeline<AnalysisWorker, std::optional<Scanned>>::Steps steps;
        // The path and the options are copied into the lambda, so each worker context is made with
        // the options as they stood when the scan began.
        steps.makeContext = [databasePath, options = ChartModelOptions::current(),
                             source = facade.DirectDataSource(), &local] {
            return AnalysisWorker::reading(databasePath, options, {}, source, &local);
        };
        // The calling thread works a chart out when it takes it, inside the step that reports
        // for it, as a scan on one thread does.
        steps.work = [&](AnalysisWorker &worker, qsizetype item) -> std::optional<Scanned> {
            // The missing value tells take to call match itself, with the calling thread's models.
            if (worker.callingThread)
                return std::nullopt;
            // The worker binds a copy, because take uses the entry in the shared list on the
            // calling thread.
            ChartListEntry entry = entries[size_t(item)];
            return match(worker, entry);
        };
        steps.take = [&](qsizetype item, std::optional<Scanned> &scannedChart) {
            ChartListEntry &entry = entries[size_t(item)];
            // Relies on the charts being taken in list order: item 0 gives 1 chart read, item 41
            // gives 42. A cancelled run reports this number against the length of the list.
            taken = item + 1;
            const bool carryOn = err.step(80, [&] {
                // This status line is the scan's own and not translated.
                windows.SetStatusText(QStringLiteral("Analyzing chart - ")
                                      + entry.GetData(ChartField::Code).toString()
                                      + QStringLiteral("..."));
                // A worker's result is used when there is one. Otherwise the chart is worked out
                // here, inside the step, so that an error in it is reported under this step.
                const Scanned result = scannedChart ? *scannedChart : match(local, entry);
                // Without its prices the chart could match nothing: it is left out and named.
                if (HeldCharts::take(entry.GetData(ChartField::HardId).toInt32())) {
                    // The return leaves the step's lambda and not the scan: the step counts as
                    // done and the next chart follows. A held chart thus adds to neither scanned
                    // nor matches.
                    heldCodes.append(entry.GetData(ChartField::Code).toString());
                    return;
                }
                // Nor can it be judged on a relative strength worked against no market average.
                if (result.averageMissed) {
                    averageMissedCodes.append(entry.GetData(ChartField::Code).toString());
                    return;
                }
                // Held charts and those without their market average have returned above, so this
                // total covers the charts that were really judged.
                ++scanned;
                // An ended chart is part of scanned too, which lets the closing message say, for
                // example, that 3 of 40 charts were inactive.
                if (result.ended)
                    ++ended;
                if (result.matched) {
                    // The count and the list grow together, so the number told to the user equals
                    // the number of charts handed to the output portfolio.
                    ++matches;
                    matched.push_back(entry.GetData(ChartField::HardId).toInt32());
                }
            });
            if (!carryOn)
                return false;
            windows.SetStatus(entry.GetStatus());
            // Window messages are let through before the flag is read, so a Cancel pressed while
            // this chart was worked out stops the run before the next one is taken.
            windows.DoEvents();
            return !CorvaneGen::gbAbort;
        };
        steps.waiting = [&] { windows.letEventsRunWhileWaiting(); };
        // The run lets window messages run between charts: it is work.
        const BusyWork work;
        // The thread count is settled first, because the opening of the data and the run itself
        // must work with the same number.
        const int threads = AnalysisRun::threadsFor(facade, ChartModelOptions::current().bDebugLogging);
        AnalysisRun::openForWorkers(facade, threads, entries);
        // The steps hold references to the entries, the counters and other locals of this
        // function, so the run has to be finished before this block ends.
        ChartPipeline<AnalysisWorker, std::optional<Scanned>>::run(qsizetype(entries.size()), threads, local, steps);
    }
    // Decided once: a Cancel pressed while the windows refresh after the matches were saved
    // comes after a finished run, and does not make it read as cancelled.
    const bool cancelled = CorvaneGen::gbAbort;
    if (!cancelled) {
        // The old members go first, as the matches replace them and do not join them: a chart that
        // matched last time but not now must not stay. When the delete fails, no match is added.
        if (!err.step(20, [&] {
                return db.execute(u"DELETE FROM PortfolioCharts WHERE nPortfolioID = ?",
                                  {QVariant(criteria.nOutputPortfolioID)});
            }))
            return matches;
        PortfolioMembership output(databasePath, criteria.nOutputPortfolioID);
        for (const int32_t chartId : matched)
            output.addChartSoon(chartId);
        // Closes the series of addChartSoon calls, so it belongs after the last of them and before
        // the windows are refreshed.
        output.endMoves();
    }
    db.close();

    // With save choice 1 the portfolio itself is new and the portfolio lists must show it;
    // otherwise its members are what changed. This also runs after a cancel, since a new portfolio
    // was created before the scan began.
    windows.RefreshForms(criteria.nSaveTo == 1 ? RefreshPortfolios : RefreshCharts);
    if (cancelled) {
        windows.SetStatusText(Language::GetString(411, QStringLiteral("Operation Aborted")));
        // The output portfolio was left as it was: the run says how far it got, and no more.
        windows.SetCancelled(AnalysisRun::cancelled(taken, listed).text());
        return matches;
    }
    windows.SetStatus(1);
    QString completed;
    if (matches > 1)
        completed = Language::GetMessage(513, {QString::number(matches)});
    else if (matches == 1)
        completed = Language::GetString(514, QStringLiteral("Operation completed! There was 1 match"));
    else
        completed = Language::GetString(515, QStringLiteral("Operation completed, but there were no matches found."));
    // The count of matches ends without a stop of its own: what follows is a sentence apart.
    const auto sentence = [&completed](const QString &next) {
        // "There was 1 match" gets a full stop before the next sentence, while "no matches found."
        // already has one and gets just the space.
        if (!completed.endsWith(u'.') && !completed.endsWith(u'!'))
            completed += u'.';
        completed += u' ' + next;
    };
    // Charts whose prices stop before the date cannot show a pattern on or after it; saying so
    // explains an empty result.
    if (ended > 0)
        sentence(Language::GetMessage(9810,
                                      {QString::number(ended), QString::number(scanned),
                                       QLocale().toString(OleDate::toDate(criteria.dteFrom), QLocale::ShortFormat)},
                                      QStringLiteral("[!Count] of [!Total] charts were left out as inactive: "
                                                     "their prices end before [!Date].")));
    if (const QString leftOut = AnalysisRun::leftOutText(facade, heldCodes, averageMissedCodes); !leftOut.isEmpty())
        sentence(leftOut);
    windows.SetStatusText(completed);
    windows.SetCompleted();
    windows.setViewCharts(true, true, criteria.nOutputPortfolioID);
    return matches;
}

// Tests the price side first and loads the relative strength chart just when it can still change
// the answer: a price hit settles an Or search, and a price miss settles an And search.
bool Match(const PatternRecogCriteria &criteria, clsChart &priceChart, clsChart *rsChart,
           double loadDate)
{
    ErrorScope err(QStringLiteral("PatternRecog.Match"));
    bool result = false;
    err.step(10, [&] {
        const bool noPrice = criteria.oPatterns.empty();
        const bool noRS = criteria.oRSPatterns.empty();
        // No pattern at all means no match. Without this test the empty price list would count as
        // passed below, and an Or search would accept each chart.
        if (noPrice && noRS) {
            result = false;
            return;
        }
        // An empty price list counts as passed, which lets an And search go on to the relative
        // strength patterns.
        const bool price
            = noPrice ? true
                      : MatchChart(priceChart, criteria, criteria.oPatterns, loadDate, false);
        if (price && !criteria.bAnd && !criteria.bRSOnly) {
            result = true;
            return;
        }
        if (!price && criteria.bAnd && !criteria.bRSOnly) {
            result = false;
            return;
        }
        // With nothing to test on the relative strength side the price answer stands, so an And
        // search without such patterns accepts a chart on its price patterns alone.
        if (noRS || !rsChart) {
            result = price;
            return;
        }
        // The price answer need not be combined here: an And search gets this far after a price
        // hit and an Or search after a miss, so in both the relative strength answer is the
        // result.
        result = MatchChart(*rsChart, criteria, criteria.oRSPatterns, loadDate, true);
    });
    return result;
}

// Loads the chart and searches it. The matches stay on the chart object, where ReportRowValues
// reads them after the call. With an empty pattern list it returns before loading, so the chart is
// left as it was bound.
bool MatchChart(clsChart &chart, const PatternRecogCriteria &criteria, const PatternArray &patterns,
                double loadDate, bool stateBased)
{
    ErrorScope err(QStringLiteral("PatternRecog.MatchChart"));
    bool found = false;
    if (patterns.empty())
        return false;
    err.step(10, [&] {
        chart.LoadChartForAnalysis(loadDate, 0, true, false, true);
        // When the search from the load date finds nothing, the chart is loaded again with date 0,
        // that is without a start date, and searched once more. A chart that does not match is
        // therefore loaded twice.
        if (!chart.FindPattern(patterns, criteria.dteFrom, stateBased, 0)) {
            chart.LoadChartForAnalysis(0, 0, true, false, true);
            chart.FindPattern(patterns, criteria.dteFrom, stateBased, 0);
        }
        // Read from the chart and not from the calls above, so it reflects whichever search came
        // last.
        found = chart.PatternFound();
    });
    return found;
}

// Joins both lists into one sorted list. The buy or sell mark is set on the caller's own pattern
// objects, not on copies; a pattern present in both lists ends up marked as sell, because that
// loop runs last. Null entries are skipped.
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

// Find goes first if both flags are set, and with neither nothing runs. The match count from
// Calculate is dropped, while the report's status is returned to the step, which is how its
// failure gets reported.
void Process(PatternRecogCriteria &criteria, CVNDatabase &facade, IAnalysisWindows *windows)
{
    ErrorScope err(QStringLiteral("PatternRecog.Process"));
    if (criteria.bFind)
        err.step(10, [&] { Calculate(criteria, facade, windows); });
    else if (criteria.bReport)
        err.step(20, [&] { return ChartStatusReport(criteria, facade, windows); });
}

namespace {

// Grid column numbers, counted from 1. StatusColumns repeats the last one, 9, and serves as the
// column count, so a column added at the end must also become its new value.
enum StatusColumn : int32_t {
    StatusChart = 1,
    StatusName,
    StatusType,
    StatusDate,
    StatusPattern,
    StatusPatternPrice,
    StatusLastPrice,
    StatusRSState,
    StatusRSLastColumn,
    StatusColumns = StatusRSLastColumn
};
constexpr int32_t StatusHelpContext = 46;
constexpr int32_t StatusHeadingHeight = 35;
constexpr int32_t StatusRowStep = 100;
constexpr int16_t SearchByBoth = 3;
constexpr int32_t StateBullish = 1;
constexpr int32_t StateBearish = 0;

// Without a current options object the report falls back to showing both code and name.
int16_t chartSearchField()
{
    const clsCVNOptions *options = clsCVNOptions::current();
    return options ? options->nChartSearchField : SearchByBoth;
}

QString bullishText(bool bullish)
{
    return bullish ? Language::GetString(531, QStringLiteral("Bullish"))
                   : Language::GetString(532, QStringLiteral("Bearish"));
}

} // namespace

namespace {

// Builds the report, shows it and returns the grid. It has no error scope of its own: a run-time
// error leaves it as an exception, which ChartStatusReport turns into a status.
std::shared_ptr<ReportGrid> buildChartStatusReport(PatternRecogCriteria &criteria,
                                                   CVNDatabase &facade,
                                                   IAnalysisWindows *windowsOrNone)
{
    IAnalysisWindows &windows = windowsOrNone ? *windowsOrNone : quietWindows();
    const QString databasePath = facade.Database() ? facade.Database()->path() : QString();
    RunReadScope reads;   // a MetaStock folder opens once for the whole run

    auto grid = std::make_shared<ReportGrid>();
    grid->helpContext = StatusHelpContext;
    grid->reportType = 0;
    grid->caption = Language::GetString(535, QStringLiteral("Chart Status Report"))
                    + QStringLiteral(", ") + criteria.sSearchPortfolioName;
    if (criteria.nReportInclude == IncludeBullish)
        grid->caption
            += QStringLiteral(", ") + Language::GetString(537, QStringLiteral("Bullish Only"));
    else if (criteria.nReportInclude == IncludeBearish)
        grid->caption
            += QStringLiteral(", ") + Language::GetString(536, QStringLiteral("Bearish Only"));

    const std::unique_ptr<AnalysisWorker> calling = AnalysisWorker::calling(facade);
    AnalysisWorker &local = *calling;
    InitReport(*grid);

    const double loadDate = GetLoadDate(criteria.dteFrom, false, 0);
    // Box setting and reversal are resolved by the same rules as in Calculate. A change to one
    // must be made in the other, or a scan and a report would read the same choices differently.
    const clsBoxSetting *boxSetting
        = criteria.oBoxChoice && !criteria.oBoxChoice->ChartsOwnDefault()
              ? criteria.oBoxChoice.get()
              : nullptr;
    int32_t reversal = criteria.nReversalChoice;
    if (reversal == -1)
        reversal = Charts::GetDefaultReversalBoxes(databasePath);

    CorvaneGen::gbAbort = false;
    windows.showProgress();
    windows.SetStatusText(Language::GetString(511, QStringLiteral("Initializing...")));
    std::unique_ptr<IRSChart> charts = facade.GetChartList(Variant(criteria.nSearchPortfolioID));
    if (!charts)
        throw RtException(RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));

    // Row 0 holds the headings, so data starts at 1. This is the next free row and moves on just
    // when a row is written.
    int32_t nextRow = 1;
    const HeldCharts heldCharts;   // charts another program holds are left out and named
    QStringList heldCodes, averageMissedCodes;
    qsizetype taken = 0, listed = 0;   // charts read, and in the list
    if (!charts->IsEOF()) {
        windows.SetStatusText(Language::GetString(512, QStringLiteral("Analyzing charts...")));
        std::vector<ChartListEntry> entries = AnalysisRun::listedCharts(*charts);
        charts.reset();   // its rows are copied: the run holds the charts once
        listed = qsizetype(entries.size());
        ChartPipeline<AnalysisWorker, std::optional<StatusRow>>::Steps steps;
        steps.makeContext = [databasePath, options = ChartModelOptions::current(),
                             source = facade.DirectDataSource(), &local] {
            return AnalysisWorker::reading(databasePath, options, {}, source, &local);
        };
        // The calling thread works a chart out when it takes it, as a report on one thread does.
        steps.work = [&](AnalysisWorker &worker, qsizetype item) -> std::optional<StatusRow> {
            if (worker.callingThread)
                return std::nullopt;
            ChartListEntry entry = entries[size_t(item)];
            bindCharts(worker, entry, criteria, boxSetting, reversal);
            // A worker does no more than gather the values; the grid is shared by the whole run
            // and is written in take.
            return ReportRowValues(criteria, worker.priceChart, worker.rsChart, loadDate);
        };
        steps.take = [&](qsizetype item, std::optional<StatusRow> &values) {
            ChartListEntry &entry = entries[size_t(item)];
            taken = item + 1;
            // Room is made before the row is written, 100 rows at a time: with 100 rows and
            // nextRow at 101, the grid grows to 200.
            if (grid->maxRows() < nextRow)
                grid->setMaxRows(grid->maxRows() + StatusRowStep);
            // A chart another program held has no row, and one whose relative strength went
            // without its market average no relative-strength cells: the report names them.
            const auto held = [&](const StatusRow &row) {
                const QString code = entry.GetData(ChartField::Code).toString();
                if (HeldCharts::take(entry.GetData(ChartField::HardId).toInt32())) {
                    heldCodes.append(code);
                    return true;
                }
                // A chart dropped by the bullish or bearish filter has no row, so it is not named
                // for a missing average. One that is named keeps its row, which is why the answer
                // below is false.
                if (row.included && row.averageMissed)
                    averageMissedCodes.append(code);
                return false;
            };
            if (values) {
                if (!held(*values))
                    WriteReportRow(*grid, nextRow, entry, *values);
            } else {
                // Whether the chart was held is known only after loading it, so the question is
                // passed in and asked between working the values out and writing them.
                bindCharts(local, entry, criteria, boxSetting, reversal);
                DoReportRow(*grid, nextRow, criteria, entry, local.priceChart, local.rsChart, loadDate, held);
            }
            windows.SetStatus(entry.GetStatus());
            windows.DoEvents();
            return !CorvaneGen::gbAbort;
        };
        steps.waiting = [&] { windows.letEventsRunWhileWaiting(); };
        // The run lets window messages run between charts: it is work.
        const BusyWork work;
        const int threads = AnalysisRun::threadsFor(facade, ChartModelOptions::current().bDebugLogging);
        AnalysisRun::openForWorkers(facade, threads, entries);
        ChartPipeline<AnalysisWorker, std::optional<StatusRow>>::run(qsizetype(entries.size()), threads, local, steps);
    }
    if (CorvaneGen::gbAbort) {
        // A cancelled report keeps its rows as written, unsorted.
        windows.SetStatusText(Language::GetString(411, QStringLiteral("Operation Aborted")));
        // The progress window is closed before the report is shown, and the note then explains why
        // the rows are incomplete.
        windows.SetAborted();
        windows.closeProgress();
        // The rows kept are not the report of the portfolio: it says so below them, and in a
        // message, as the progress window that said it is gone.
        grid->closingNote = AnalysisRun::cancelled(taken, listed).text();
        if (const QString leftOut = AnalysisRun::leftOutText(facade, heldCodes, averageMissedCodes); !leftOut.isEmpty())
            grid->closingNote += u' ' + leftOut;
        windows.showReport(grid);
        windows.showNotice(grid->closingNote, grid->caption);
        return grid;
    }
    // nextRow is one past the last row written: after 137 rows it is 138, and the spare rows are
    // cut back to 137. This comes before the sort, so that empty rows are not sorted in among the
    // others.
    grid->setMaxRows(nextRow - 1);
    grid->autoSizeCols(1, grid->maxCols());
    // Sorting by pattern orders by type first and by pattern name within it. Other values, 0
    // included, sort by the chart column.
    if (criteria.nReportSort == SortByPattern)
        grid->sortRows({StatusType, StatusPattern});
    else
        grid->sortRows({StatusChart});
    windows.SetStatus(1);
    windows.SetStatusText(Language::GetString(538, QStringLiteral("Operation completed!")));
    windows.SetCompleted();
    windows.closeProgress();
    // What the report leaves out closes it, and, as the progress window is gone with the
    // report's start, is told in a message the user closes.
    grid->closingNote = AnalysisRun::leftOutText(facade, heldCodes, averageMissedCodes);
    windows.showReport(grid);
    if (!grid->closingNote.isEmpty())
        windows.showNotice(grid->closingNote, grid->caption);
    return grid;
}

} // namespace

// Runs the report and turns a run-time exception into a status. The report pointer may be null;
// when the run fails, what it points to is left unchanged.
RtStatus ChartStatusReport(PatternRecogCriteria &criteria, CVNDatabase &facade,
                           IAnalysisWindows *windows, std::shared_ptr<ReportGrid> *report)
{
    try {
        std::shared_ptr<ReportGrid> grid = buildChartStatusReport(criteria, facade, windows);
        if (report)
            *report = std::move(grid);
        return RtStatus();
    } catch (const RtException &e) {
        return RtStatus(e.error());
    }
}

void InitReport(ReportGrid &grid)
{
    ErrorScope err(QStringLiteral("PatternRecog.InitReport"));
    err.step(10, [&] {
        grid.clear();
        grid.headingHeight = StatusHeadingHeight;
        grid.setMaxCols(StatusColumns);
        // The column number serves as a count here: the first 2 columns, chart and name, are row
        // headings.
        grid.rowHeadingCols = StatusName;
        const bool both = chartSearchField() == SearchByBoth;
        // When charts are searched by a single field, the name column is hidden and the chart
        // column holds the one text that WriteReportRow picks.
        grid.setColHidden(StatusName, !both);
        grid.setText(StatusChart, 0,
                     both ? Language::GetString(481, QStringLiteral("Code"))
                          : Language::GetString(110, QStringLiteral("Chart")));
        grid.setText(StatusName, 0,
                     both ? Language::GetString(482, QStringLiteral("Name")) : QString());
        grid.setText(StatusType, 0, Language::GetString(539, QStringLiteral("Last Pattern Type")));
        grid.setText(StatusDate, 0, Language::GetString(540, QStringLiteral("Last Pattern Date")));
        grid.setText(StatusPattern, 0, Language::GetString(541, QStringLiteral("Last Pattern")));
        grid.setText(StatusPatternPrice, 0,
                     Language::GetString(542, QStringLiteral("Last Pattern Price")));
        grid.setText(StatusLastPrice, 0, Language::GetString(543, QStringLiteral("Last Price")));
        grid.setText(StatusRSState, 0, Language::GetString(544, QStringLiteral("RS State")));
        grid.setText(StatusRSLastColumn, 0,
                     Language::GetString(545, QStringLiteral("RS Last Column Contains")));
        grid.setRightAligned(StatusPatternPrice);
        grid.setRightAligned(StatusLastPrice);
    });
}

// Works out the cells of one chart without touching the grid, so a worker can call it. A chart
// that fails the bullish or bearish filter returns early with included still unset, and its
// relative strength chart is not loaded.
StatusRow ReportRowValues(const PatternRecogCriteria &criteria, clsChart &priceChart, clsChart &rsChart,
                          double loadDate)
{
    StatusRow values;
    // The search is state based when no from-date is given and not otherwise. The answer is
    // ignored, because the report wants the match itself, which is read from the chart next.
    MatchChart(priceChart, criteria, criteria.oPatterns, loadDate, criteria.dteFrom == 0);
    if (const auto &found = priceChart.PatternMatches(); found && !found->isEmpty())
        values.last = found->last();
    const bool hasPattern = values.last && values.last->Pattern;
    const bool bullish = hasPattern && values.last->Pattern->IsBullish();
    // A chart without a pattern fails this test and the bearish one below, so it gets a row just
    // when the report includes all charts.
    if (criteria.nReportInclude == IncludeBullish && !(hasPattern && bullish))
        return values;
    if (criteria.nReportInclude == IncludeBearish && !(hasPattern && !bullish))
        return values;
    values.included = true;

    {
        // The inner block ends the watch once the relative strength is loaded, so the possible
        // reload of the price chart further down is not counted.
        const HeldCharts::AverageWatch average;
        MatchChart(rsChart, criteria, criteria.oRSPatterns, loadDate, true);
        values.averageMissed = average.missed();
    }
    values.percent = priceChart.IsBullishP();
    // A chart without prices since the load date still has a last price: its last before it.
    if (priceChart.GetLastDate() == 0)
        priceChart.LoadChartForAnalysis(0, 0, true, false, true);
    // Still 0 after the full load means the chart has no prices at all, and the last close keeps
    // its initial value.
    if (priceChart.GetLastDate() != 0)
        values.lastClose = priceChart.GetLastClose();
    // Returns before the relative strength fields are filled, as they would rest on a missing
    // market average. The price cells are already set.
    if (values.averageMissed)
        return values;
    values.rsState = rsChart.State();
    if (const auto &rsFound = rsChart.PatternMatches(); rsFound) {
        // Walks back from the end, so the latest LastColumn match wins when there are several.
        // Bullish gives 1, written later as X, and bearish gives 0, written as O.
        for (auto it = rsFound->crbegin(); it != rsFound->crend(); ++it)
            if ((*it)->Pattern && (*it)->Pattern->PatternType() == LastColumn) {
                values.rsLastColumn = (*it)->Pattern->IsBullish() ? 1 : 0;
                break;
            }
    }
    return values;
}

// Writes one row and moves nextRow on. A filtered chart returns without moving it, so the report
// has no gaps.
void WriteReportRow(ReportGrid &grid, int32_t &nextRow, IRSChart &chart, const StatusRow &values)
{
    if (!values.included)
        return;
    const int32_t row = nextRow;
    const Variant name = chart.GetData(ChartField::Name);
    const Variant code = chart.GetData(ChartField::Code);
    if (chartSearchField() == SearchByBoth) {
        grid.setText(StatusChart, row, code.toString());
        grid.setText(StatusName, row, name.toString());
    } else {
        // The single text is the name, or else the code, or else the soft ID when both are
        // missing.
        QString text = !name.isMissing()   ? name.toString()
                       : !code.isMissing() ? code.toString()
                                           : QString();
        if (name.isMissing() && code.isMissing())
            text = chart.GetData(ChartField::SoftId).toString();
        grid.setText(StatusChart, row, text);
    }
    // Without a pattern its four cells (type, date, name and price) stay empty, but the row is
    // still written with the last price.
    const std::shared_ptr<clsPatternInstance> &last = values.last;
    if (last && last->Pattern) {
        const bool bullish = last->Pattern->IsBullish();
        grid.setText(StatusType, row, bullishText(bullish));
        grid.setText(StatusDate, row,
                     QLocale().toString(OleDate::toDate(last->InstanceDate), QLocale::ShortFormat));
        grid.setText(StatusPattern, row, last->Pattern->Name());
        grid.setText(StatusPatternPrice, row,
                     CorvaneGen::FormatValue(QVariant(last->Value), values.percent, false));
    }
    grid.setText(StatusLastPrice, row, CorvaneGen::FormatValue(values.lastClose, values.percent, false));
    // A state other than 1 or 0 is neither bullish nor bearish, and its cell stays empty.
    if (values.rsState == StateBullish || values.rsState == StateBearish)
        grid.setText(StatusRSState, row, bullishText(values.rsState == StateBullish));
    // A negative value means that no LastColumn match was found.
    if (values.rsLastColumn >= 0)
        grid.setText(StatusRSLastColumn, row, values.rsLastColumn == 1 ? QStringLiteral("X") : QStringLiteral("O"));
    ++nextRow;
}

// Works out and writes one chart on the calling thread. An empty leftOut means that no chart is
// held back. When the values cannot be worked out, nextRow stays where it was and the next chart
// uses the same row.
void DoReportRow(ReportGrid &grid, int32_t &nextRow, const PatternRecogCriteria &criteria,
                 IRSChart &chart, clsChart &priceChart, clsChart &rsChart, double loadDate,
                 const std::function<bool(const StatusRow &)> &leftOut)
{
    ErrorScope err(QStringLiteral("PatternRecog.DoReportRow"));
    err.step(10, [&] {
        const StatusRow values = ReportRowValues(criteria, priceChart, rsChart, loadDate);
        if (!leftOut || !leftOut(values))
            WriteReportRow(grid, nextRow, chart, values);
    });
}

} // namespace PatternRecog
