/*
 * Tests a buy rule and a sell rule on a portfolio's charts: signals become trades, trades are
 * paired into positions, and closed positions are summed per chart and overall. Calculate works
 * out the patterns and relative-strength needs once, then runs the charts through a pipeline.
 * Workers evaluate a chart into a private grid and private totals; the calling thread takes the
 * results in chart order, or evaluates the chart itself when it has none. The sums are weighted by
 * opening value, and averages are formed from them only when they are shown or answered.
 */
#include "charting/analysis/SystemTester.h"

#include "charting/analysis/AnalysisWorker.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/TradeCriteria.h"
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
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Catalogue families that carry a relative-strength condition.
constexpr int StateFamily = PatternRecog::DoubleFamily;    // "Bullish", "Bearish"
constexpr int LastColumnFamily = PatternRecog::LastColumn; // "Last Entry is an X / a O"

constexpr int32_t TradeListStep = 50;
// NextRow raises the grid's row count by this many at a time, so the count runs ahead of the rows
// written until Calculate cuts it back at the end.
constexpr int32_t ReportRowStep = 50;
constexpr double DaysPerYear = 365.25;
constexpr int32_t GroupShade = 0xC0C0C0; // light grey, RGB 192, 192, 192

// Columns count from 1, so entry col - 1 of detailedLayout describes column col: a column added
// here needs its entry at the same place there. DetailedColumns repeats the last column's number
// and so is the count, 22.
enum DetailedColumn : int32_t {
    ColChart = 1,
    ColOpeningGroup,
    ColOpenDate,
    ColOpenType,
    ColOpenPattern,
    ColOpenRSPattern,
    ColOpenPrice,
    ColUnits,
    ColOpenValue,
    ColClosingGroup,
    ColCloseDate,
    ColCloseType,
    ColClosePattern,
    ColCloseRSPattern,
    ColClosePrice,
    ColCloseValue,
    ColAnalysisGroup,
    ColDuration,
    ColProfit,
    ColAverageProfit,
    ColReturn,
    ColReturnPA,
    DetailedColumns = ColReturnPA
};
// The summary's seven columns, matched with summaryLayout in the same way. displayTotal picks
// between these and the detailed columns for each value it writes.
enum SummaryColumn : int32_t {
    SumChart = 1,
    SumTrades,
    SumDuration,
    SumProfit,
    SumAverageProfit,
    SumReturn,
    SumReturnPA,
    SummaryColumns = SumReturnPA
};

// One column's heading and look: the language text's id with its English wording, the width in
// characters, and whether the column is right-aligned or shaded as the start of a group.
struct ColumnLayout
{
    int id;
    const char16_t *english;
    int32_t width;
    bool right;
    bool grey;
};

const ColumnLayout detailedLayout[] = {
    {110, u"Chart", 25, false, false},
    {563, u"Opening Trade", 8, false, true},
    {483, u"Date", 10, false, false},
    {564, u"Type", 6, false, false},
    {565, u"Pattern", 12, false, false},
    {566, u"RS Pattern", 12, false, false},
    {78, u"Price", 10, true, false},
    {567, u"Total Units", 8, true, false},
    {568, u"Total Value (including brokerage)", 12, true, false},
    {569, u"Closing Trade", 8, false, true},
    {483, u"Date", 10, false, false},
    {564, u"Type", 6, false, false},
    {565, u"Pattern", 12, false, false},
    {566, u"RS Pattern", 12, false, false},
    {78, u"Price", 10, true, false},
    {570, u"Total Value (less brokerage)", 12, true, false},
    {571, u"Analysis", 8, false, true},
    {572, u"Duration (days)", 8, true, false},
    {573, u"Total Profit/Loss", 10, true, false},
    {574, u"Average Profit/Loss", 10, true, false},
    {575, u"Return (%)", 8, true, false},
    {576, u"Return Per Annum (%pa)", 8, true, false},
};

const ColumnLayout summaryLayout[] = {
    {110, u"Chart", 25, false, false},
    {577, u"Total Trades", 8, true, false},
    {578, u"Average Duration (days)", 8, true, false},
    {573, u"Total Profit/Loss", 10, true, false},
    {574, u"Average Profit/Loss", 10, true, false},
    {579, u"Average Return (%)", 10, true, false},
    {580, u"Average Return Per Annum (%pa)", 10, true, false},
};

QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

// A report shows the same few thousand days again and again: each is formatted once for the
// locale in force, by each thread that formats.
QString shortDate(const QLocale &locale, double day)
{
    struct Texts
    {
        // Held per thread, so no lock is needed. The locale is kept beside the texts because they
        // are valid for that locale alone.
        QLocale locale;
        QHash<double, QString> byDay;
    };
    thread_local Texts texts;
    // The whole store is emptied when the locale changes, and also beyond 100000 texts, which
    // keeps the memory of a long-lived thread bounded.
    if (!(locale == texts.locale) || texts.byDay.size() > 100000) {
        texts.locale = locale;
        texts.byDay.clear();
    }
    if (const auto held = texts.byDay.constFind(day); held != texts.byDay.cend())
        return *held;
    return *texts.byDay.insert(day, locale.toString(OleDate::toDate(day), QLocale::ShortFormat));
}

QString shortDate(double day)
{
    return shortDate(QLocale(), day);
}

int currentPriceDecimals()
{
    // Without current options, prices are shown with 2 decimals.
    const clsCVNOptions *options = clsCVNOptions::current();
    return options ? options->nPriceDecimalPlaces : 2;
}

// For use inside an ErrorScope step: the throw leaves the step's work at once, so nothing after
// the call runs.
[[noreturn]] void fail(int number)
{
    throw RtException(RtError::fromNumber(number));
}

// A money result inside a step: beyond the range it is the overflow error.
Money::Amount must(const std::optional<Money::Amount> &amount)
{
    if (!amount)
        fail(RtErrorNumber::Overflow);
    return *amount;
}

void addTo(double &total, Money::Amount amount)
{
    if (!Money::addTo(total, amount))
        fail(RtErrorNumber::Overflow);
}

// The reference points into the optional given, which must outlive its use. Calculate keeps its
// four optionals as locals of the step until the lists are combined.
const PatternArray &required(const std::optional<PatternArray> &patterns)
{
    if (!patterns)
        fail(RtErrorNumber::SubscriptOutOfRange);
    return *patterns;
}

// A chart's totals onto the grand totals; the trade count is checked before.
void addTotals(SystemTesterTotals &grand, const SystemTesterTotals &chart)
{
    // The counts are added as 32-bit numbers without a test here. Both callers first add them in
    // 64 bits and compare with the largest int32_t.
    grand.dblWeightedProfit += chart.dblWeightedProfit;
    grand.dblValueDays += chart.dblValueDays;
    grand.nTrades += chart.nTrades;
    grand.dblOpenValue += chart.dblOpenValue;
    grand.dblBought += chart.dblBought;
    grand.dblSold += chart.dblSold;
}

// Used when the caller gave no windows, so Calculate can call its windows without testing for
// nullptr each time. The one object is shared by all such runs.
IAnalysisWindows &quietWindows()
{
    static IAnalysisWindows quiet;
    return quiet;
}

} // namespace

// Read on the calling thread when a run starts; the workers format with them.
struct SystemTester::RunTexts
{
    QLocale locale;
    CorvaneGen::CurrencyFormat currency;
    int priceDecimals = currentPriceDecimals();
    int16_t displayMode = Charts::chartDisplayMode();
    QString buy = text(582, u"Buy");
    QString sell = text(583, u"Sell");
    QString closingTrade = text(569, u"Closing Trade");
    QString noTrades = text(581, u"No Trades");
    QString total = text(558, u"Total");
    // The trade count message with a mark where the count goes.
    QString tradeCount = Language::GetMessage(559, {countMark()});

    // U+FDD0 is a Unicode noncharacter, reserved for use inside programs, so it does not clash
    // with the wording of a message. The message is looked up once with this mark in it, and
    // trades() then puts each count in its place without asking the language again.
    static QString countMark() { return QString(QChar(0xFDD0)); }

    QString money(Money::Amount amount, int decimals) const
    {
        return moneyValue(Money::toDouble(amount), decimals);
    }
    QString moneyValue(double value, int decimals) const
    {
        // An amount the prepared format cannot show goes through FormatCur, which deals with the
        // error.
        if (std::optional<QString> formatted = currency.format(value, decimals))
            return *std::move(formatted);
        return CorvaneGen::FormatCur(QVariant(value), QVariant(decimals)); // reports the overflow
    }
    // Takes a fraction, not a percentage: 0.125 becomes 12.50% with the locale's decimal sign.
    QString percent(float fraction) const
    {
        return locale.toString(double(fraction) * 100.0, 'f', 2) + QLatin1Char('%');
    }
    QString trades(int32_t count) const
    {
        return QString(tradeCount).replace(countMark(), QString::number(count));
    }
};

SystemTester::SystemTester(CVNDatabase &facade, IAnalysisWindows *windows)
    : m_facade(facade)
    , m_windows(windows)
{}

// Answers nullopt when a step fails, but a cancelled run still answers, with the totals of the
// charts taken up to then. The rules are given by non-const reference because the calling thread
// searches with them directly.
std::optional<SystemTesterResults> SystemTester::Calculate(TradeCriteria &buyRule,
                                                           TradeCriteria &sellRule,
                                                           const SystemTesterParameters &parameters,
                                                           bool report, bool detailed)
{
    ErrorScope err(QStringLiteral("SystemTester.Calculate"));
    RunReadScope reads;   // a MetaStock folder opens once for the whole run
    const HeldCharts held;   // charts another program holds are left out and named
    // Charts left out: another program held their data, or the market average their relative
    // strength is worked against.
    QStringList heldCodes, averageMissedCodes;
    IAnalysisWindows &windows = m_windows ? *m_windows : quietWindows();
    SystemTesterResults results;

    const std::unique_ptr<AnalysisWorker> calling = AnalysisWorker::calling(m_facade);

    // A DateFrom of 0 means no starting date, and the load then begins at 0, the whole history.
    const double loadStart
        = parameters.DateFrom != 0 ? PatternRecog::GetLoadDate(parameters.DateFrom, false, 0) : 0;
    // A box setting that is missing or set to the chart's own default is passed on as nullptr, so
    // the later code has one case to handle instead of two.
    const clsBoxSetting *boxSetting
        = parameters.BoxSetting && !parameters.BoxSetting->ChartsOwnDefault()
              ? parameters.BoxSetting.get()
              : nullptr;
    int32_t reversal = parameters.ReversalBoxes;
    // -1 asks for the database's default reversal. It is looked up once for the run; without a
    // database the -1 is passed on unchanged.
    if (reversal == -1 && m_facade.Database())
        reversal = Charts::GetDefaultReversalBoxes(m_facade.Database()->path());

    PatternArray pricePatterns, rsPatterns;
    if (!err.step(40, [&] {
            // Both sides are merged so that one search of a chart finds buy and sell signals
            // together. The mark set on each pattern tells the later code which side an instance
            // belongs to.
            const std::optional<PatternArray> buy = buyRule.Patterns(), sell = sellRule.Patterns();
            const std::optional<PatternArray> buyRS = buyRule.RSPatterns(),
                                              sellRS = sellRule.RSPatterns();
            pricePatterns = PatternRecog::GetCombinedPatterns(required(buy), required(sell));
            rsPatterns = PatternRecog::GetCombinedPatterns(required(buyRS), required(sellRS));
        }))
        return std::nullopt;

    RSRequirement buyRequirement, sellRequirement;
    // Notes for each side which kinds of relative-strength confirmation its rule asks for;
    // patterns of other families are passed over. If only the buy rule has a state pattern,
    // rsCondition is true and the relative-strength charts are searched, but sell signals still
    // pass without confirmation.
    for (const PatternPtr &pattern : rsPatterns) {
        RSRequirement &requirement = pattern->IsBuyCriterion() ? buyRequirement : sellRequirement;
        if (pattern->PatternType() == StateFamily)
            requirement.state = true;
        else if (pattern->PatternType() == LastColumnFamily)
            requirement.lastColumn = true;
    }
    const bool rsCondition = buyRequirement.any() || sellRequirement.any();

    ReportGrid *grid = nullptr;
    if (report) {
        m_report = std::make_shared<ReportGrid>();
        m_report->reportType = 0;
        InitReport(parameters, detailed, *m_report);
        grid = m_report.get();
    }

    // Cleared before the progress window opens: a stop left from an earlier run must not end this
    // one, and a Cancel pressed from here on must not be wiped out.
    CorvaneGen::gbAbort = false;
    if (report) {
        windows.showProgress();
        windows.SetStatusText(text(511, u"Initializing..."));
    }

    int32_t row = 0;
    SystemTesterTotals grand;
    const RunTexts texts;
    std::unique_ptr<IRSChart> charts;
    if (!err.step(90, [&] {
            charts = m_facade.GetChartList(Variant(parameters.PortfolioID));
            if (!charts)
                fail(RtErrorNumber::InvalidProcedureCall);
        }))
        return std::nullopt;

    qsizetype taken = 0, listed = 0;   // charts read, and in the list
    if (!charts->IsEOF()) {
        if (report)
            windows.SetStatusText(text(512, u"Analyzing charts..."));
        std::vector<ChartListEntry> entries = AnalysisRun::listedCharts(*charts);
        charts.reset();   // its rows are copied: the run holds the charts once
        listed = qsizetype(entries.size());
        // Each worker searches with rules of its own: a search keeps its moving average in them.
        const TradeCriteria buyTemplate = buyRule;
        const TradeCriteria sellTemplate = sellRule;
        // What one thread needs to evaluate charts: its own chart models and its own copies of
        // both rules. charts is nullptr in the calling thread's one, which is why chartDone tests
        // it.
        struct Worker
        {
            std::unique_ptr<AnalysisWorker> charts;
            TradeCriteria buy;
            TradeCriteria sell;
            void chartDone()
            {
                if (charts)
                    charts->chartDone();
            }
        };
        struct ChartTrades
        {
            SystemTesterTrades trades;
            QString name;
            QString code;
        };
        // A chart evaluated on a worker: its report rows from row 1 and its totals.
        struct ChartEvaluation
        {
            ReportGrid rows;
            int32_t lastRow = 0;
            SystemTesterTotals totals;
            bool averageMissed = false;   // its relative strength went without a held market average
        };
        // Sets up the price model and the relative-strength model for one chart and collects its
        // trades. The relative-strength id and code are copied for each chart, so nothing done to
        // them reaches the parameters, which all threads share. Name and code are read after the
        // search and travel with the trades, because the model goes on to the next chart.
        auto tradesOf = [&](AnalysisWorker &worker, TradeCriteria &buy, TradeCriteria &sell,
                            ChartListEntry &entry, ChartTrades &out) {
            int32_t noId = 0;
            QString noCode;
            worker.priceChart.InitialiseChart(entry, boxSetting, reversal, 0, 0, noId, noCode, false);
            int32_t rsId = parameters.RSChartID;
            QString rsCode = parameters.RSChartCode;
            worker.rsChart.InitialiseChart(entry, boxSetting, reversal, 0, 0, rsId, rsCode, false);
            GetTrades(buy, sell, pricePatterns, rsPatterns, parameters, worker.priceChart, worker.rsChart,
                      loadStart, rsCondition, buyRequirement, sellRequirement, out.trades);
            out.name = worker.priceChart.GetChartName();
            out.code = worker.priceChart.GetChartCode();
        };
        // Has no chart models, so steps.work answers nullopt for it at once and steps.take does
        // the chart with calling.
        Worker local{nullptr, {}, {}};
        bool failed = false;
        using Pipeline = ChartPipeline<Worker, std::optional<ChartEvaluation>>;
        Pipeline::Steps steps;
        const QString databasePath = m_facade.Database() ? m_facade.Database()->path() : QString();
        // The options and the data source are captured here, on the calling thread, before a
        // worker starts. The rules are copied from the templates, not from buyRule and sellRule,
        // which the calling thread's own searches may be changing at that moment.
        steps.makeContext = [&, options = ChartModelOptions::current(),
                             source = m_facade.DirectDataSource()]() -> std::unique_ptr<Worker> {
            std::unique_ptr<AnalysisWorker> charts =
                AnalysisWorker::reading(databasePath, options, {}, source, calling.get());
            if (!charts)
                return nullptr;
            return std::make_unique<Worker>(Worker{std::move(charts), buyTemplate, sellTemplate});
        };
        // A chart's evaluation and its rows depend on nothing but the chart and the run, so a
        // worker makes them; the calling thread only adds them on, in chart order. The calling
        // thread works a chart out itself when it takes it, inside the step that reports for
        // it, as a run on one thread does.
        const int32_t columns = grid ? grid->maxCols() : 0;
        steps.work = [&](Worker &worker, qsizetype item) -> std::optional<ChartEvaluation> {
            if (!worker.charts)
                return std::nullopt;
            // A copy, because tradesOf takes the entry by non-const reference and the list belongs
            // to the calling thread.
            ChartListEntry entry = entries[size_t(item)];
            ChartTrades chart;
            ChartEvaluation result;
            {
                // The watch lives just for this chart's search, so a missed average is charged to
                // the right chart. It has to be asked before the block ends.
                const HeldCharts::AverageWatch average;
                tradesOf(*worker.charts, worker.buy, worker.sell, entry, chart);
                result.averageMissed = average.missed();
            }
            result.rows.setMaxCols(columns);
            // lastRow starts at 0 and the totals at zero, so the rows are numbered from 1 and
            // nothing depends on the charts before. steps.take shifts the rows to their place in
            // the report.
            processTrades(parameters, report, detailed, report ? &result.rows : nullptr,
                          chart.trades, chart.name, chart.code, result.lastRow, result.totals,
                          texts);
            return result;
        };
        steps.take = [&](qsizetype item, std::optional<ChartEvaluation> &worked) {
            ChartListEntry &entry = entries[size_t(item)];
            // Charts are taken in list order, so this is the number read so far, which the closing
            // note of a cancelled run gives.
            taken = item + 1;
            // A chart another program held, or one whose relative strength a rule needs but which
            // went without a held market average, cannot be judged: it has no rows and adds
            // nothing to the totals, and the run names it.
            const auto leftOut = [&](bool averageMissed) {
                QStringList *named = nullptr;
                if (HeldCharts::take(entry.GetData(ChartField::HardId).toInt32()))
                    named = &heldCodes;
                else if (rsCondition && averageMissed)
                    named = &averageMissedCodes;
                if (!named)
                    return false;
                // A chart listed twice in the portfolio is named once.
                if (const QString code = entry.GetData(ChartField::Code).toString(); !named->contains(code))
                    named->append(code);
                return true;
            };
            const bool carryOn = err.step(110, [&] {
                // A trade count beyond the grand total's range fails as it does in place.
                if (worked
                    && int64_t(grand.nTrades) + worked->totals.nTrades
                           <= std::numeric_limits<int32_t>::max()) {
                    // Tested before the totals and rows are added, since neither could be taken
                    // back out afterwards.
                    if (leftOut(worked->averageMissed))
                        return;
                    addTotals(grand, worked->totals);
                    if (grid) {
                        // NextRow is called once for each row the worker wrote, so the grid's row
                        // count grows as it would when writing in place. With row at 10 and three
                        // rows worked out, they land in 11 to 13 and row ends at 13.
                        const int32_t first = row + 1;
                        for (int32_t r = 1; r <= worked->lastRow; ++r)
                            row = NextRow(*grid, row);
                        grid->placeRows(std::move(worked->rows), 1, worked->lastRow, first);
                    }
                    return;
                }
                ChartTrades chart;
                bool averageMissed = false;
                {
                    const HeldCharts::AverageWatch average;
                    // Reached when no worker evaluated the chart or the trade count would pass the
                    // limit. The search uses the caller's own rules, and the rows and totals go
                    // straight into the report and the grand totals.
                    tradesOf(*calling, buyRule, sellRule, entry, chart);
                    averageMissed = average.missed();
                }
                if (!leftOut(averageMissed)) {
                    // A retried evaluation starts again from the signals as the search gave them.
                    SystemTesterTrades trades = chart.trades;
                    processTrades(parameters, report, detailed, grid, trades, chart.name, chart.code,
                                  row, grand, texts);
                }
                calling->chartDone();
            });
            // An error and a Cancel both stop the pipeline with false. The flag tells them apart:
            // after an error Calculate answers nullopt, after a Cancel it still totals and shows
            // the report.
            if (!carryOn) {
                failed = true;
                return false;
            }
            if (report)
                windows.SetStatus(entry.GetStatus());
            // Window messages run before the flag is read, so a Cancel pressed during this chart
            // stops the run here and not one chart later.
            windows.DoEvents();
            return !CorvaneGen::gbAbort;
        };
        steps.waiting = [&] { windows.letEventsRunWhileWaiting(); };
        // The run lets window messages run between charts: it is work.
        const BusyWork work;
        const int threads = AnalysisRun::threadsFor(m_facade, ChartModelOptions::current().bDebugLogging);
        AnalysisRun::openForWorkers(m_facade, threads, entries);
        Pipeline::run(qsizetype(entries.size()), threads, local, steps);
        if (failed)
            return std::nullopt;
        // Inside the block for a list that has charts: an empty portfolio gets no total row, just
        // the headings.
        if (report) {
            row = NextRow(*grid, row);
            SetTotalRowStyle(*grid, row);
            grid->setText(ColChart, row, texts.total);
            displayTotal(*grid, row, grand, detailed, texts);
        }
    }

    // Takes off the spare rows that NextRow added ahead of need.
    if (report)
        grid->setMaxRows(row);
    results.TotalTrades = grand.nTrades;
    // The average is weighted by opening value: profits of 100 on 1000 and 50 on 4000 give (100000
    // + 200000) / 5000 = 60, where a plain mean gives 75. With no closed position the divisor is
    // 0, so the step is skipped and the result keeps its initial value.
    if (grand.dblOpenValue > 0 && !err.step(130, [&] {
            results.AverageProfitLoss
                = must(Money::fromDouble(grand.dblWeightedProfit / grand.dblOpenValue));
        }))
        return std::nullopt;
    if (report) {
        windows.SetCompleted();
        windows.closeProgress();
        // What the report leaves out closes it, and, as the progress window is gone with the
        // report's start, is told in a message the user closes.
        m_report->closingNote = AnalysisRun::leftOutText(m_facade, heldCodes, averageMissedCodes);
        // A run cut short by Cancel totals only the charts before it: the report says so.
        if (CorvaneGen::gbAbort)
            m_report->closingNote = AnalysisRun::cancelled(taken, listed).text()
                                    + (m_report->closingNote.isEmpty() ? QString() : u' ' + m_report->closingNote);
        windows.showReport(m_report);
        if (!m_report->closingNote.isEmpty())
            windows.showNotice(m_report->closingNote, m_report->caption);
    }
    return results;
}

// Runs collectTrades as one step under its own name, so an error in it is reported as this
// procedure's and not as Calculate's.
void SystemTester::GetTrades(TradeCriteria &buyRule, TradeCriteria &sellRule,
                             const PatternArray &pricePatterns, const PatternArray &rsPatterns,
                             const SystemTesterParameters &parameters, clsChart &priceChart,
                             clsChart &rsChart, double loadStart, bool rsCondition,
                             const RSRequirement &buyRequirement,
                             const RSRequirement &sellRequirement, SystemTesterTrades &trades)
{
    ErrorScope err(QStringLiteral("SystemTester.GetTrades"));
    err.step(10, [&] {
        collectTrades(buyRule, sellRule, pricePatterns, rsPatterns, parameters, priceChart, rsChart,
                      loadStart, rsCondition, buyRequirement, sellRequirement, trades);
    });
}

void SystemTester::collectTrades(TradeCriteria &buyRule, TradeCriteria &sellRule,
                                 const PatternArray &pricePatterns, const PatternArray &rsPatterns,
                                 const SystemTesterParameters &parameters, clsChart &priceChart,
                                 clsChart &rsChart, double loadStart, bool rsCondition,
                                 const RSRequirement &buyRequirement,
                                 const RSRequirement &sellRequirement, SystemTesterTrades &trades)
{
    // Emptied first, so that a retried step does not add the same signals twice.
    trades.clear();
    trades.reserve(TradeListStep);

    // Searches from the shorter load first. When FindPatternNew answers false, the chart is loaded
    // again from its beginning and searched once more; that second answer is not looked at,
    // because there is no more history to load.
    const auto search = [&](clsChart &chart, const PatternArray &patterns) {
        chart.LoadChartForAnalysis(loadStart, parameters.DateTo, true, false, true);
        if (!chart.FindPatternNew(patterns, buyRule, sellRule, parameters.DateFrom, true)) {
            chart.LoadChartForAnalysis(0, parameters.DateTo, true, false, true);
            chart.FindPatternNew(patterns, buyRule, sellRule, parameters.DateFrom, true);
        }
    };
    search(priceChart, pricePatterns);
    const PatternInstances priceInstances = *priceChart.PatternMatches();
    PatternInstances rsInstances;
    if (rsCondition) {
        search(rsChart, rsPatterns);
        rsInstances = *rsChart.PatternMatches();
    }

    // The two lists are walked together by date, so both must be in ascending order. The cursor
    // never goes back, and the latest state stays in force until another replaces it: with a
    // bullish state on day 3 and a bearish one on day 10, a buy on day 5 is confirmed and a buy on
    // day 12 is not. -1 means nothing seen yet and matches neither side.
    qsizetype cursor = 0;
    int32_t stateValue = -1;
    int32_t lastColumnValue = -1;
    QString stateName, lastColumnName;
    for (const auto &instance : priceInstances) {
        if (!instance || !instance->Pattern)
            continue;
        // Skipped before the cursor moves. Relative-strength entries from before DateFrom are
        // still read by the first signal that counts, so the state already in force then is known.
        if (instance->InstanceDate < parameters.DateFrom)
            continue;
        const int32_t side = instance->Pattern->IsBuyCriterion() ? 1 : 0;
        const RSRequirement &requirement = side == 1 ? buyRequirement : sellRequirement;
        bool signal = !requirement.any();
        QString confirmedBy;
        // An entry of the same date as the signal counts as already known.
        for (; cursor < rsInstances.size()
               && rsInstances[cursor]->InstanceDate <= instance->InstanceDate;
             ++cursor) {
            const clsPatternInstance &rs = *rsInstances[cursor];
            if (!rs.Pattern)
                continue;
            if (rs.Pattern->PatternType() == StateFamily) {
                stateValue = rs.Pattern->IsBullish() ? 1 : 0;
                stateName = rs.Pattern->Name();
            } else if (rs.Pattern->PatternType() == LastColumnFamily) {
                lastColumnValue = rs.Pattern->IsBullish() ? 1 : 0;
                lastColumnName = rs.Pattern->Name();
            }
        }
        // Either kind of confirmation is enough when the rule asks for both. The state is tried
        // first, so its name is the one reported if both agree.
        if (!signal) {
            if (requirement.state && side == stateValue) {
                signal = true;
                confirmedBy = stateName;
            } else if (requirement.lastColumn && side == lastColumnValue) {
                signal = true;
                confirmedBy = lastColumnName;
            }
        }
        if (!signal)
            continue;
        if (trades.size() == trades.capacity())
            trades.reserve(trades.capacity() + TradeListStep);
        // A price beyond the money range raises the overflow error and ends the step.
        trades.push_back({instance->InstanceDate, side == 1, instance->Pattern, confirmedBy,
                          must(Money::fromDouble(instance->Value))});
    }
    // The closing record has no pattern, and evaluate knows it by that. Its false is only a
    // placeholder: evaluate sets the direction opposite to the positions it closes. Without any
    // signal nothing could be open, so none is added.
    if (parameters.ClosePositions && !trades.empty()) {
        const QVariant close = priceChart.GetLastClose();
        trades.push_back({priceChart.GetLastDate(), false, nullptr, QString(),
                          must(Money::fromDouble(CorvaneGen::SafeVal(close)))});
    }
    trades.shrink_to_fit();
}

// For a single chart evaluated on its own. It reads the texts and formats anew at each call, while
// a run reads them once and passes them to processTrades.
void SystemTester::ProcessTrades(const SystemTesterParameters &parameters, bool report,
                                 bool detailed, ReportGrid *grid, SystemTesterTrades &trades,
                                 const QString &chartName, const QString &chartCode, int32_t &row,
                                 SystemTesterTotals &grandTotals)
{
    processTrades(parameters, report, detailed, grid, trades, chartName, chartCode, row, grandTotals,
                  RunTexts());
}

void SystemTester::processTrades(const SystemTesterParameters &parameters, bool report,
                                 bool detailed, ReportGrid *grid, SystemTesterTrades &trades,
                                 const QString &chartName, const QString &chartCode, int32_t &row,
                                 SystemTesterTotals &grandTotals, const RunTexts &texts)
{
    // A retried evaluation starts the chart's rows again; the grand totals change only at its end.
    ErrorScope err(QStringLiteral("SystemTester.ProcessTrades"));
    const int32_t firstRow = row;
    err.step(10, [&] {
        row = firstRow;
        evaluate(parameters, report, detailed, grid, trades, chartName, chartCode, row,
                 grandTotals, texts);
    });
}

void SystemTester::evaluate(const SystemTesterParameters &parameters, bool report, bool detailed,
                            ReportGrid *grid, SystemTesterTrades &trades, const QString &chartName,
                            const QString &chartCode, int32_t &row, SystemTesterTotals &grandTotals,
                            const RunTexts &texts)
{
    const bool writing = report && grid;
    if (writing) {
        // A chart has its name row even if nothing was traded. In the detailed report the first
        // position shares this row and later ones take new rows; in the summary it holds the
        // chart's totals.
        row = NextRow(*grid, row);
        grid->setText(
            ColChart, row,
            Charts::GetChartDescriptor(chartName.isEmpty() ? QVariant() : QVariant(chartName),
                                       chartCode.isEmpty() ? QVariant() : QVariant(chartCode),
                                       texts.displayMode));
    }
    // A signal whose price leaves no whole unit to trade counts as nothing: it opens no
    // position, closes none and has no part in the report or the totals.
    const auto isClosingRecord = [](const SystemTesterTrade &t) {
        return !t.oPattern && t.curPrice != 0;
    };
    // With a trade value of 1000, a signal at 1200 buys no whole unit and is dropped, while one at
    // exactly 1000 buys one and stays. The closing record is exempt: positions already open must
    // close however high the price has risen.
    const auto buysNothing = [&](const SystemTesterTrade &t) {
        return !isClosingRecord(t) && t.curPrice > 0 && parameters.TradeValue < t.curPrice;
    };
    // Must come before the pairing, which keeps indexes into trades; a record removed later would
    // shift them.
    trades.erase(std::remove_if(trades.begin(), trades.end(), buysNothing), trades.end());
    if (trades.empty()) {
        if (writing) {
            if (detailed)
                grid->setText(ColOpenDate, row, texts.noTrades);
            else
                grid->setText(SumTrades, row, QStringLiteral("0"));
        }
        return;
    }

    // Pairing: indexes into trades; closing[k] is the record that closed opening k, -1 open.
    std::vector<size_t> openings;
    std::vector<ptrdiff_t> closing;
    // A close ends all open positions at once, so the openings before this index are closed and
    // those from it on are open.
    size_t closedCount = 0;
    for (size_t i = 0; i < trades.size(); ++i) {
        SystemTesterTrade &record = trades[i];
        const bool closingRecord = isClosingRecord(record);
        // A sell or the closing record may close at any time. A buy can close only a short
        // position, and those exist only with ShortSelling.
        const bool mayClose = closingRecord || !record.bBuy || parameters.ShortSelling;
        const bool anyOpen = openings.size() > closedCount;
        bool closed = false;
        if (mayClose && anyOpen) {
            // The open positions all have one direction, since a signal the other way closes them
            // and opens nothing itself. The latest therefore speaks for all of them.
            const bool latestBuy = trades[openings.back()].bBuy;
            if (closingRecord || record.bBuy != latestBuy) {
                // For buy, buy, sell the openings are records 0 and 1, and record 2 closes both:
                // closing becomes 2, 2 and closedCount 2.
                for (size_t k = closedCount; k < openings.size(); ++k)
                    closing[k] = ptrdiff_t(i);
                closedCount = openings.size();
                closed = true;
                if (closingRecord)
                    record.bBuy = !latestBuy;
            }
        }
        // A signal that closed something does not open a position as well. With ShortSelling, buy,
        // sell, sell gives one closed long position, and the second sell opens a short one.
        if (closed || closingRecord)
            continue;
        if (record.bBuy || parameters.ShortSelling) {
            // With LimitExposure at most one position is open at a time; further signals in its
            // direction are passed over.
            if (parameters.LimitExposure && anyOpen)
                continue;
            openings.push_back(i);
            closing.push_back(-1);
        }
    }

    SystemTesterTotals chart;
    const int decimals = texts.priceDecimals;
    for (size_t k = 0; k < openings.size(); ++k) {
        const SystemTesterTrade &o = trades[openings[k]];
        if (o.curPrice == 0)
            fail(RtErrorNumber::DivisionByZero);
        // Only whole units are traded: 10000 at a price of 33 gives 303 units. With brokerage of
        // 20 the opening value is 9999 + 20 = 10019, so it can be above the trade value.
        const double wholeUnits
            = std::floor(Money::toDouble(parameters.TradeValue) / Money::toDouble(o.curPrice));
        // Tested while still a double, because converting a number outside the int32_t range is
        // undefined in C++.
        if (wholeUnits > std::numeric_limits<int32_t>::max()
            || wholeUnits < std::numeric_limits<int32_t>::min())
            fail(RtErrorNumber::Overflow);
        const int32_t units = int32_t(wholeUnits);
        const Money::Amount openingValue
            = must(Money::add(must(Money::times(units, o.curPrice)), parameters.Brokerage));

        if (writing && detailed) {
            if (k > 0)
                row = NextRow(*grid, row);
            grid->setText(ColOpenDate, row, shortDate(texts.locale, o.dteTrade));
            grid->setText(ColOpenType, row, o.bBuy ? texts.buy : texts.sell);
            grid->setText(ColOpenPattern, row, o.oPattern ? o.oPattern->Name() : QString());
            grid->setText(ColOpenRSPattern, row, o.sRSPattern);
            grid->setText(ColOpenPrice, row, texts.money(o.curPrice, decimals));
            grid->setText(ColUnits, row, QString::number(units));
            grid->setText(ColOpenValue, row, texts.money(openingValue, 0));
        }
        // A position still open shows its opening columns only and adds nothing to the totals.
        if (closing[k] < 0)
            continue;

        const SystemTesterTrade &c = trades[size_t(closing[k])];
        const Money::Amount closingValue
            = must(Money::add(must(Money::times(units, c.curPrice)), -parameters.Brokerage));
        // Both the opening and the closing day count: opened on day 100 and closed on day 103 is 4
        // days, and a position closed on its opening day lasts 1. The return per annum divides by
        // this.
        const int32_t duration = int32_t(std::round(c.dteTrade - o.dteTrade + 1));
        // A short sale brings in its proceeds less brokerage and costs the buy-back plus
        // brokerage, so brokerage lowers its profit as it does a long position's.
        const bool longPosition = o.bBuy;
        const Money::Amount brokerage2 = must(Money::times(2, parameters.Brokerage));
        // A short sale of 1000 bought back at 900 with brokerage of 10 has an opening value of
        // 1010 and a closing value of 890. Moving brokerage by twice its amount gives bought 910
        // and sold 990, a profit of 80: the 100 gained less brokerage both ways.
        const Money::Amount bought
            = longPosition ? openingValue : must(Money::add(closingValue, brokerage2));
        const Money::Amount sold
            = longPosition ? closingValue : must(Money::add(openingValue, -brokerage2));
        const Money::Amount profit = must(Money::add(sold, -bought));
        // Returns and weights are taken on the opening value's size, long and short alike.
        const Money::Amount openingSize = openingValue < 0 ? -openingValue : openingValue;
        if (openingSize == 0)
            fail(RtErrorNumber::DivisionByZero);
        const float ret = float(Money::toDouble(profit) / Money::toDouble(openingSize));
        // Scaled in proportion, not compounded: 10% in 30 days is 0.1 / 30 * 365.25, about 121.75%
        // a year.
        const float retPerAnnum = float(double(ret) / duration * DaysPerYear);

        // Profit and duration are summed multiplied by the opening size, and displayTotal divides
        // by dblOpenValue, the sum of those sizes. The three sums must cover the same positions,
        // or the averages come out wrong.
        addTo(chart.dblWeightedProfit, must(Money::multiply(profit, openingSize)));
        addTo(chart.dblValueDays, must(Money::times(duration, openingSize)));
        if (chart.nTrades == std::numeric_limits<int32_t>::max())
            fail(RtErrorNumber::Overflow);
        chart.nTrades += 1;
        addTo(chart.dblOpenValue, openingSize);
        addTo(chart.dblBought, bought);
        addTo(chart.dblSold, sold);

        if (writing && detailed) {
            grid->setText(ColCloseDate, row, shortDate(texts.locale, c.dteTrade));
            grid->setText(ColCloseType, row, c.bBuy ? texts.buy : texts.sell);
            grid->setText(ColClosePattern, row, c.oPattern ? c.oPattern->Name() : texts.closingTrade);
            grid->setText(ColCloseRSPattern, row, c.sRSPattern);
            grid->setText(ColClosePrice, row, texts.money(c.curPrice, decimals));
            grid->setText(ColCloseValue, row, texts.money(closingValue, 0));
            grid->setText(ColDuration, row, QString::number(duration));
            grid->setText(ColProfit, row, texts.money(profit, 0));
            grid->setText(ColReturn, row, texts.percent(ret));
            grid->setText(ColReturnPA, row, texts.percent(retPerAnnum));
        }
    }

    if (int64_t(grandTotals.nTrades) + chart.nTrades > std::numeric_limits<int32_t>::max()) {
        grandTotals.dblWeightedProfit += chart.dblWeightedProfit;
        grandTotals.dblValueDays += chart.dblValueDays;
        fail(RtErrorNumber::Overflow);
    }
    addTotals(grandTotals, chart);

    // The detailed report gives a chart's totals a row of their own below its positions. In the
    // summary, row is still the chart's name row, and the totals go there.
    if (writing && detailed) {
        row = NextRow(*grid, row);
        SetTotalRowStyle(*grid, row);
        grid->setText(ColChart, row, texts.total);
    }
    if (writing)
        displayTotal(*grid, row, chart, detailed, texts);
}

void SystemTester::InitReport(const SystemTesterParameters &parameters, bool detailed,
                              ReportGrid &grid)
{
    QString caption
        = text(560, u"System Tester Results") + QStringLiteral(", ") + parameters.PortfolioName;
    QString period;
    if (parameters.DateFrom != 0)
        period += QLatin1Char(' ') + text(561, u"From") + QLatin1Char(' ')
                  + shortDate(parameters.DateFrom);
    if (parameters.DateTo != 0)
        period += QLatin1Char(' ') + text(562, u"To") + QLatin1Char(' ')
                  + shortDate(parameters.DateTo);
    // Each part of the period begins with a blank, so a comma is enough to join it. Without dates
    // the caption ends after the portfolio's name.
    if (!period.isEmpty())
        caption += QLatin1Char(',') + period;
    grid.caption = caption;

    grid.clear();
    grid.headingHeight = 30;
    const ColumnLayout *layout = detailed ? detailedLayout : summaryLayout;
    const int32_t columns = detailed ? int32_t(DetailedColumns) : int32_t(SummaryColumns);
    grid.setMaxCols(columns);
    grid.rowHeadingCols = 1;   // the chart
    for (int32_t col = 1; col <= columns; ++col) {
        const ColumnLayout &c = layout[col - 1];
        grid.setText(col, 0, text(c.id, c.english));
        grid.setColWidth(col, c.width);
        if (c.right)
            grid.setRightAligned(col);
        if (c.grey)
            grid.setBackground(col, GroupShade);
    }
}

// Answers the next row's number and makes sure the grid counts it: after row 50 in a grid of 50
// rows it answers 51 and the count becomes 100. The caller has to store the answer as its current
// row.
int32_t SystemTester::NextRow(ReportGrid &grid, int32_t row)
{
    const int32_t next = row + 1;
    if (next > grid.maxRows())
        grid.setMaxRows(grid.maxRows() + ReportRowStep);
    return next;
}

void SystemTester::DisplayTotal(ReportGrid &grid, int32_t row, const SystemTesterTotals &totals,
                                bool detailed)
{
    displayTotal(grid, row, totals, detailed, RunTexts());
}

void SystemTester::displayTotal(ReportGrid &grid, int32_t row, const SystemTesterTotals &totals,
                                bool detailed, const RunTexts &texts)
{
    if (detailed)
        grid.setText(ColOpenDate, row, texts.trades(totals.nTrades));
    else
        grid.setText(SumTrades, row, QString::number(totals.nTrades));

    // Weighted by opening value: 10 days on 1000 and 20 days on 3000 give 70000 / 4000 = 17.5. It
    // is shown as 18, but the return per annum below uses the unrounded 17.5.
    const double averageDuration
        = totals.dblOpenValue != 0 ? totals.dblValueDays / totals.dblOpenValue : 0;
    grid.setText(detailed ? int32_t(ColDuration) : int32_t(SumDuration), row,
                 texts.locale.toString(std::round(averageDuration), 'f', 0));
    const double profit = totals.dblSold - totals.dblBought;
    grid.setText(detailed ? int32_t(ColProfit) : int32_t(SumProfit), row,
                 texts.moneyValue(profit, 0));
    // With no closed position the average profit stays empty, while the other columns show zero.
    if (totals.dblOpenValue != 0)
        grid.setText(detailed ? int32_t(ColAverageProfit) : int32_t(SumAverageProfit), row,
                     texts.moneyValue(totals.dblWeightedProfit / totals.dblOpenValue, 0));
    const float ret = totals.dblOpenValue != 0 ? float(profit / totals.dblOpenValue) : 0.0f;
    grid.setText(detailed ? int32_t(ColReturn) : int32_t(SumReturn), row, texts.percent(ret));
    // Worked out from the total return and the average duration, not as a mean of the positions'
    // yearly returns, so it need not match the rows above it.
    const float retPerAnnum
        = averageDuration != 0 ? float(double(ret) / averageDuration * DaysPerYear) : 0.0f;
    grid.setText(detailed ? int32_t(ColReturnPA) : int32_t(SumReturnPA), row,
                 texts.percent(retPerAnnum));
}

void SystemTester::SetTotalRowStyle(ReportGrid &grid, int32_t row)
{
    grid.setTotalRow(row);
}
