#include "charting/analysis/BullishPRun.h"

#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPStorage.h"
#include "charting/analysis/AnalysisWorker.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsChart.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CancelledRun.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/clsApplicationState.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/MarketAverageCache.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

const QString BullishPRun::kSection = QStringLiteral("BullishP");
const QString BullishPRun::kLastDate = QStringLiteral("LastDate");
const QString BullishPRun::kLastPortfolioID = QStringLiteral("LastPortfolioID");

namespace {

// The program's chart services, with the run's market-average cache for relative strength so
// that the market average is read once per run, not once per chart.
class RunChartServices : public ChartDataServices
{
public:
    RunChartServices(CVNDatabase &facade, std::shared_ptr<JetDatabase> db)
        : ChartDataServices(&facade, std::move(db), SettingsReads::OncePerRun), m_facade(facade)
    {
    }

    std::unique_ptr<IRSChartData> GetRSChartDataNew(int32_t nChartID, const QString &sChartCode,
                                                    int32_t nMarketAverageChart,
                                                    const QString &sMarketAverageChart,
                                                    int32_t nRatioMultiplier, double vdtStart,
                                                    double vdtEnd, bool vbWeekly,
                                                    bool vbMonthly) override
    {
        return m_facade.GetRSChartDataNew(nChartID, sChartCode, nMarketAverageChart,
                                          sMarketAverageChart, nRatioMultiplier, dateOrOpen(vdtStart),
                                          dateOrOpen(vdtEnd), vbWeekly, vbMonthly, &m_cache);
    }

private:
    static Variant dateOrOpen(double day) { return day == 0 ? Variant() : Variant::date(day); }

    CVNDatabase &m_facade;
    MarketAverageCache m_cache;
};

// A member chart of the portfolio being calculated, as its cursor gave it.
struct Member
{
    ChartListEntry entry;
    int32_t chartId = 0;
    bool work[2] = {false, false};   // its states are worked out for the set in this run
};

// Why some charts have no state on the last date: how many, of how many, and the rule.
QString InactiveChartsText(int32_t inactive, int32_t total, int32_t ignoreWeeks, double lastDate)
{
    const QStringList values{QString::number(inactive), QString::number(total),
                             QLocale().toString(OleDate::toDate(lastDate), QLocale::ShortFormat),
                             QString::number(ignoreWeeks)};
    if (ignoreWeeks > 0)
        return Language::GetMessage(9808, values,
                                    QStringLiteral("[!Count] of [!Total] charts were left out as inactive on [!Date]: "
                                                   "they have no price bar in the [!Weeks] weeks before it."));
    return Language::GetMessage(
        9809, values,
        QStringLiteral("[!Count] of [!Total] charts were left out as inactive on [!Date]: their prices begin after it."));
}

// A member's states of each set, worked out on a worker thread.
struct MemberStates
{
    std::vector<int8_t> states[2];
    bool worked[2] = {false, false};
    bool inactive[2] = {false, false};   // on the last date
    // The relative strength went without its market average: another program held it.
    bool averageMissed = false;
};

// A bullish-percent chart id of the portfolio cursor; 0 when it has none.
int32_t chartIdField(IRSPortfolio &portfolios, int32_t field)
{
    const Variant v = portfolios.GetData(field);
    if (v.isMissing())
        return 0;
    const double value = CorvaneGen::SafeVal(v.toQVariant());
    return std::isfinite(value) ? int32_t(value) : 0;
}

QString countStatement(int32_t selection)
{
    const QString standard = QStringLiteral("(Not Portfolio.nBullishPChartID Is Null And "
                                            "Portfolio.nBullishPChartID <> 0)");
    const QString relStrength = QStringLiteral("(Not Portfolio.nRSBullishPChartID Is Null And "
                                               "Portfolio.nRSBullishPChartID <> 0)");
    QString condition;
    if (selection == BullishP::kSelectStandard)
        condition = standard;
    else if (selection == BullishP::kSelectRelStrength)
        condition = relStrength;
    else if (selection == BullishP::kSelectAll)
        condition = QStringLiteral("(%1 OR %2)").arg(standard, relStrength);
    QString sql = QStringLiteral("SELECT Count(Portfolio.nPortfolioID) AS PortfolioCount From Portfolio WHERE ");
    if (!condition.isEmpty())
        sql += condition + QStringLiteral(" And ");
    // The data source is bound, never pasted.
    sql += QStringLiteral("(nDirectDataSourceID = 0 or nDirectDataSourceID Is Null or nDirectDataSourceID = ?)");
    return sql;
}

QString positionText(int64_t position, int64_t total)
{
    return Language::GetMessage(413, {QString::number(position), QString::number(total)});
}

int32_t secondsSinceMidnight()
{
    return int32_t(std::lround(Clock::now().time().msecsSinceStartOfDay() / 1000.0));
}

} // namespace

BullishPRun::BullishPRun(CVNDatabase &facade, IBullishPWindows &windows)
    : m_facade(facade), m_windows(windows), m_programFolder(CVNDatabase::appPath())
{
}

BullishPRun::Outcome BullishPRun::Calculate(const BullishPRunSettings &s)
{
    // The run holds a write transaction while messages run: nothing may start another meanwhile.
    BusyWork work;
    ErrorScope err(QStringLiteral("BullishP.Calculate"));
    RunReadScope reads;   // a MetaStock folder opens once for the whole run
    const HeldCharts held;   // charts another program holds are left out and named
    QStringList heldCodes;
    // Charts whose relative strength went without a held market average, and the portfolios
    // whose relative-strength series were therefore not written.
    QStringList averageMissedCodes, averageMissedPortfolios;
    const std::shared_ptr<JetDatabase> db = m_facade.Database();
    if (!db || !db->isOpen() || s.dates.isEmpty()) {
        err.report(10, RtError::fromNumber(db && db->isOpen() ? RtErrorNumber::InvalidProcedureCall : 3024));
        return Outcome::Failed;
    }
    if (!m_fixedOptions)
        m_options = ChartModelOptions::current();

    // The eligible portfolios; a single chart is one by definition.
    int64_t portfolioCount = 1;
    if (s.selection < 0) {
        portfolioCount = 0;
        if (!err.step(20, [&]() -> RtStatus {
                JetStatement q(*db, countStatement(s.selection));
                q.bindInt64(1, m_facade.DirectDataSource());
                if (q.next() && !q.isNull(0))
                    portfolioCount = q.columnInt64(0);
                return q.status();
            }))
            return Outcome::Failed;
    }
    if (portfolioCount < 1) {
        m_windows.showMessage(
            Language::GetString(406, QStringLiteral("You have no portfolios set-up for bullish percent "
                                                    "calculations (or there are no charts in those "
                                                    "portfolios). Please set-up your portfolios in the "
                                                    "Portfolios screen.")),
            Language::GetString(407, QStringLiteral("No Portfolios")), IBullishPWindows::Icon::Warning);
        return Outcome::NoPortfolios;
    }

    General::WriteIni(kSection, kLastPortfolioID, QString());
    CorvaneGen::gbAbort = false;
    m_windows.showProgress();
    m_windows.setViewReportEnabled(false);
    m_windows.SetStatusText(Language::GetString(408, QStringLiteral("Clearing existing bullish percent values.")));

    const AnalysisWorker::ServicesMaker runServices = [](CVNDatabase &facade) {
        return std::make_unique<RunChartServices>(facade, facade.Database());
    };
    const std::unique_ptr<AnalysisWorker> calling = AnalysisWorker::calling(m_facade, runServices);
    AnalysisWorker &local = *calling;
    const clsBoxSetting *boxes[2] = {s.boxSetting, s.rsBoxSetting};
    int32_t reversals[2] = {s.reversalBoxes, s.rsReversalBoxes};
    int32_t defaultReversal = -1;
    for (int set = 0; set < 2; ++set) {
        if (boxes[set] && boxes[set]->ChartsOwnDefault())
            boxes[set] = nullptr;
        if (reversals[set] == -1) {
            if (defaultReversal == -1)
                defaultReversal = local.services->GetDefaultReversalBoxes();
            reversals[set] = defaultReversal;
        } else if (reversals[set] == -2) {
            reversals[set] = -1;
        }
    }

    const double startDateTime = OleDate::fromDateTime(Clock::now());
    const int32_t startTimer = secondsSinceMidnight();
    // The duration runs from here, also while the first chart's data is waited for.
    m_windows.UpdateTimeStats(startDateTime, startTimer);
    const double loadStart = PatternRecog::GetLoadDate(s.dates.first(), true, m_options.nBPIgnoreWeeks);

    BullishPStorage storage;
    storage.setDates(s.dates);
    QSet<int32_t> countedCharts, inactiveCharts;
    storage.InitialiseStorage();
    clsApplicationState &state = clsApplicationState::current();
    state.Clear();
    state.setIgnoreErrors(QFile::exists(m_programFolder + u'/'
                                        + QString::fromUtf16(clsApplicationState::kIgnoreErrorsMarker)));
    state.setRunningCalcBP(true);

    const QString chartsColumns[2] = {DBSchema::Charts::nBullishValue, DBSchema::Charts::nRSBullishValue};
    JetStatement latestUpdates[2];
    for (int set = 0; set < 2; ++set) {
        latestUpdates[set].prepare(*db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                            .arg(DBSchema::Charts::Table, chartsColumns[set],
                                                 DBSchema::Charts::nChartID));
    }

    PatternArray patterns[2];
    for (int set = 1; set <= 2; ++set) {
        storage.setCurrentSet(set);
        patterns[set - 1] = storage.patterns();
    }
    int threads = AnalysisRun::threadsFor(m_facade, m_options.bDebugLogging);
    if (m_threads > 0 && threads > 1)
        threads = m_threads;

    bool leave = false;   // the central handler answered Abort
    QStringList written;   // the portfolios whose bullish percent was written, for a cancelled run to name
    // Charts left out because another program held their data: decided when first read and
    // kept for the rest of the run, so that a chart shared by portfolios counts in none of
    // them, and each portfolio's report and percentage agree with the state stored for it.
    QSet<int32_t> heldInRun;
    int64_t portfolioNumber = 0;
    m_windows.setPortfoliosProgress(0);
    std::unique_ptr<IRSPortfolio> portfolios = m_facade.GetPortfolioList(false);
    while (portfolios && !portfolios->IsEOF() && !leave) {
        int32_t setMode = -1;
        bool hasSet[2] = {false, false};
        const int32_t bpChart[2] = {chartIdField(*portfolios, PortfolioField::BullishPChartId),
                                    chartIdField(*portfolios, PortfolioField::RSBullishPChartId)};
        if (portfolios->IsHardRecord()) {
            if (s.selection == BullishP::kSelectAll) {
                if (bpChart[0] != 0 || bpChart[1] != 0) {
                    setMode = 0;
                    hasSet[0] = bpChart[0] != 0;
                    hasSet[1] = bpChart[1] != 0;
                }
            } else if (s.selection == BullishP::kSelectStandard) {
                setMode = bpChart[0] != 0 ? 1 : -1;
            } else if (s.selection == BullishP::kSelectRelStrength) {
                setMode = bpChart[1] != 0 ? 2 : -1;
            } else if (s.selection >= 0) {
                setMode = bpChart[0] == s.selection ? 1 : bpChart[1] == s.selection ? 2 : -1;
            }
        }
        auto worked = [&](int set) { return (setMode == 0 && hasSet[set - 1]) || setMode == set; };

        if (setMode >= 0) {
            ++portfolioNumber;
            const QString name = portfolios->GetData(PortfolioField::Name).toString();
            m_windows.setPortfoliosLabel(positionText(portfolioNumber, portfolioCount));
            m_windows.SetStatusText(Language::GetString(409, QStringLiteral("Calculating bullish percent for ")) + name);
            const int32_t portfolioId = portfolios->GetData(PortfolioField::HardId).toInt32();
            std::unique_ptr<IRSChart> charts = m_facade.GetChartList(portfolios->GetData(PortfolioField::SoftId));
            std::vector<int32_t> slots[2];
            int64_t chartColumn = 0;
            bool averageMissed = false;   // a member's relative strength went without its average
            m_windows.setChartsProgress(0);
            const int32_t chartTotal = charts ? charts->RecordCount() : 0;
            // One transaction per portfolio: the member rows and the series commit together.
            err.step(30, [&] { return db->beginTrans(); });

            // The members first; a chart already worked out in the run, or earlier in this
            // list, keeps its states.
            std::vector<Member> members;
            members.reserve(size_t(std::max(chartTotal, 0)));
            QSet<int32_t> listed[2];
            while (chartTotal > 0 && charts && !charts->IsEOF()) {
                Member &m = members.emplace_back();
                m.entry = ChartListEntry(*charts);
                m.chartId = m.entry.GetData(ChartField::HardId).toInt32();
                for (int set = 1; set <= 2; ++set) {
                    if (!worked(set))
                        continue;
                    storage.setCurrentSet(set);
                    m.work[set - 1] = storage.ChartKey(m.chartId) == 0 && !listed[set - 1].contains(m.chartId)
                                      && !heldInRun.contains(m.chartId);
                    listed[set - 1].insert(m.chartId);
                }
                charts->MoveNext();
            }
            charts.reset();   // its rows are copied: the run holds the members once

            auto chartStates = [&](AnalysisWorker &worker, const Member &m, int set, bool &inactive) {
                clsChart chart;
                chart.setServices(worker.services.get(), worker.services.get());
                chart.setOptions(m_options);
                const bool rs = set == 2;
                chart.Initialise(rs, 0, true);
                int32_t rsId = rs ? s.marketAverageId : 0;
                QString rsCode = rs ? s.marketAverageCode : QString();
                ChartListEntry entry = m.entry;
                chart.InitialiseChart(entry, boxes[set - 1], reversals[set - 1], 0, 0, rsId, rsCode, false);
                return BullishP::ChartStates(chart, s.dates, set, patterns[set - 1], loadStart,
                                             m_options.nBPIgnoreWeeks, &inactive);
            };

            ChartPipeline<AnalysisWorker, MemberStates>::Steps steps;
            steps.makeContext = [&] {
                return AnalysisWorker::reading(db->path(), m_options, runServices, m_facade.DirectDataSource(),
                                               &local);
            };
            steps.work = [&](AnalysisWorker &worker, qsizetype item) {
                MemberStates result;
                // The calling thread works a chart out when it takes it, between the steps
                // around it, as a run on one thread does.
                if (worker.callingThread)
                    return result;
                const Member &m = members[size_t(item)];
                for (int set = 1; set <= 2; ++set) {
                    if (m.work[set - 1]) {
                        const HeldCharts::AverageWatch average;
                        result.states[set - 1] = chartStates(worker, m, set, result.inactive[set - 1]);
                        result.worked[set - 1] = true;
                        result.averageMissed = result.averageMissed || average.missed();
                    }
                }
                return result;
            };
            steps.take = [&](qsizetype item, MemberStates &result) {
                const Member &m = members[size_t(item)];
                ++chartColumn;
                // Counted among the charts the run works, as the closing count is: a list whose
                // rows fall short of the count it gave at its opening gives no other total.
                m_windows.setChartsLabel(positionText(chartColumn, int64_t(members.size())));
                const QString code = m.entry.data(ChartField::Code).toString();
                state.setCurrentChartCode(code);
                m_windows.SetCurrentChart(code);
                m_windows.letEventsRun();
                bool heldChart = heldInRun.contains(m.chartId);
                // The chart's latest state of the set, as the report reads it.
                const auto storeLatest = [&](int set, int32_t latest) {
                    JetStatement &update = latestUpdates[set - 1];
                    return err.step(40, [&]() -> RtStatus {
                        if (!update.isValid())
                            return update.status();
                        update.reset();
                        update.bindInt64(1, latest);
                        update.bindInt64(2, m.chartId);
                        return update.exec();
                    });
                };
                for (int set = 1; set <= 2; ++set) {
                    if (!worked(set))
                        continue;
                    storage.setCurrentSet(set);
                    int32_t slot = storage.ChartKey(m.chartId);
                    if (slot == 0) {
                        // A chart left out is stored as such, not with the state of an earlier
                        // run: the report of this run names it.
                        bool leftOut = heldChart;
                        if (!leftOut && !result.worked[set - 1]) {
                            const HeldCharts::AverageWatch average;
                            result.states[set - 1] = chartStates(local, m, set, result.inactive[set - 1]);
                            result.averageMissed = result.averageMissed || average.missed();
                        }
                        // Without its prices the chart would count as one without a state.
                        if (!leftOut && HeldCharts::take(m.chartId)) {
                            heldChart = leftOut = true;
                            heldInRun.insert(m.chartId);
                            if (!heldCodes.contains(code))
                                heldCodes.append(code);
                        }
                        // Worked against no market average its relative-strength states would
                        // be stored as wrong as they are: none is stored, and the portfolio's
                        // relative-strength series keeps its values.
                        if (!leftOut && set == 2 && result.averageMissed) {
                            leftOut = averageMissed = true;
                            if (!averageMissedCodes.contains(code))
                                averageMissedCodes.append(code);
                        }
                        if (leftOut) {
                            if (!storeLatest(set, BullishP::kLeftOutState)) {
                                leave = true;
                                return false;
                            }
                            continue;
                        }
                        countedCharts.insert(m.chartId);
                        if (result.inactive[set - 1])
                            inactiveCharts.insert(m.chartId);
                        int32_t latest = -1;
                        slot = BullishP::StoreChartStates(storage, m.chartId, result.states[set - 1], latest);
                        if (!storeLatest(set, latest)) {
                            leave = true;
                            return false;
                        }
                    }
                    if (slot != 0) {
                        slots[set - 1].resize(size_t(chartColumn), 0);
                        slots[set - 1][size_t(chartColumn - 1)] = slot;
                    }
                }
                m_windows.setChartsProgress(int32_t(chartColumn * 100 / int64_t(members.size())));
                m_windows.UpdateTimeStats(startDateTime, startTimer);
                m_windows.letEventsRun();
                return !CorvaneGen::gbAbort;
            };
            steps.waiting = [&] { m_windows.letEventsRunWhileWaiting(); };
            std::vector<int32_t> memberIds;
            memberIds.reserve(members.size());
            for (const Member &m : members)
                memberIds.push_back(m.chartId);
            AnalysisRun::openForWorkers(m_facade, threads, memberIds);
            ChartPipeline<AnalysisWorker, MemberStates>::run(qsizetype(members.size()), threads, local, steps);
            if (leave)
                break;
            // A portfolio whose members were not all worked keeps its values: written from
            // part of its members they would be wrong.
            const bool cutShort = CorvaneGen::gbAbort;
            m_windows.setChartsLabel(positionText(chartColumn, int64_t(members.size())));

            m_windows.setChartsProgress(100);
            m_windows.SetStatusText(Language::GetMessage(410, {name}));
            if (averageMissed && worked(2))
                averageMissedPortfolios.append(name);
            bool wrote = false;
            for (int set = 1; set <= 2; ++set) {
                if (!worked(set) || cutShort || (set == 2 && averageMissed))
                    continue;
                storage.setCurrentSet(set);
                slots[set - 1].resize(size_t(chartColumn), 0);
                if (s.clearExisting)
                    BullishP::ClearExistingValues(*db, bpChart[set - 1], s.periodFrom, s.periodTo);
                BullishP::WriteBullishValue(*db, storage, portfolioId, bpChart[set - 1], slots[set - 1]);
                wrote = true;
            }
            if (!err.step(50, [&] { return db->commitTrans(); })) {
                leave = true;
                break;
            }
            if (wrote)
                written.append(name);
            m_windows.setPortfoliosProgress(int32_t(double(portfolioNumber) / double(portfolioCount) * 100));
        }
        portfolios->MoveNext();
        m_windows.letEventsRun();
        if (CorvaneGen::gbAbort)
            break;
    }
    if (leave) {
        while (db->transactionDepth() > 0)
            db->rollback();
        state.Clear();
        storage.DeallocateStorage();
        m_windows.SetAborted();
        return Outcome::Failed;
    }

    if (state.IgnoreErrors() && !state.ErrorLog().isEmpty())
        m_windows.showLoggedErrors(state.ErrorLog());
    state.Clear();
    storage.DeallocateStorage();

    if (CorvaneGen::gbAbort) {
        const QString aborted = Language::GetString(411, QStringLiteral("Operation Aborted"));
        m_windows.SetStatusText(aborted);
        // The portfolios finished before the Cancel keep what was written for them: named, so
        // that the user knows which percentages are new.
        m_windows.SetCancelled(CancelledRun(aborted, written).text());
        return Outcome::Aborted;
    }
    m_windows.setPortfoliosProgress(100);
    m_windows.setPortfoliosLabel(positionText(portfolioNumber, portfolioNumber));
    General::WriteIni(kSection, kLastDate,
                      QLocale::c().toString(OleDate::toDate(s.dates.last()), QStringLiteral("dd-MMM-yy")));
    General::WriteIni(kSection, kLastPortfolioID, QString::number(s.selection));
    QString completed = Language::GetString(412, QStringLiteral("Operation Completed!"));
    // A report of empty percentages says nothing by itself: the charts without prices near
    // the last date are named with the reason.
    if (!inactiveCharts.isEmpty())
        completed += u' ' + InactiveChartsText(int32_t(inactiveCharts.size()), int32_t(countedCharts.size()),
                                               m_options.nBPIgnoreWeeks, s.dates.last());
    if (!heldCodes.isEmpty())
        completed += u' ' + HeldCharts::reportText(heldCodes);
    if (!averageMissedCodes.isEmpty())
        completed += u' '
                     + HeldCharts::averageReportText(AnalysisRun::heldAverageCodes(m_facade), averageMissedCodes)
                     + u' '
                     + Language::GetMessage(9857, {averageMissedPortfolios.join(QStringLiteral(", "))},
                                            QStringLiteral("The relative-strength bullish percent of [!Portfolios] "
                                                           "was not written."));
    m_windows.SetStatusText(completed);
    m_windows.SetCompleted();
    m_windows.setViewReportEnabled(true);
    return Outcome::Completed;
}
