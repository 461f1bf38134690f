#pragma once

#include "charting/analysis/ChartListEntry.h"
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/clsChart.h"
#include "charting/core/CancelledRun.h"
#include "charting/datasources/CVNDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// What an analysis run works a chart with: chart services and a price and a relative-strength
// chart model over them. The calling thread's worker reads through the program's data facade;
// each worker thread's through a read-only connection of its own.
struct AnalysisWorker
{
    using ServicesMaker = std::function<std::unique_ptr<ChartDataServices>(CVNDatabase &facade)>;

    // The calling thread's worker over the facade; services default to ChartDataServices.
    static std::unique_ptr<AnalysisWorker> calling(CVNDatabase &facade, const ServicesMaker &services = {});
    // A worker thread's, made on that thread; its chart models build with the options given and
    // read the facade's direct data source (sourceId) as a worker may. With the run's calling
    // worker, the settings every chart reads alike are read once for the run through it, not
    // once per thread. nullptr when the database cannot be opened.
    static std::unique_ptr<AnalysisWorker> reading(const QString &databasePath, const ChartModelOptions &options,
                                                   const ServicesMaker &services = {}, int32_t sourceId = 0,
                                                   const AnalysisWorker *calling = nullptr);

    // After each chart: now and then lets go of the database pages read so far, so that a run's
    // memory stays that of its results however many charts it reads.
    void chartDone();

    std::unique_ptr<CVNDatabase> reader;
    std::unique_ptr<ChartDataServices> services;
    clsChart priceChart;
    clsChart rsChart;
    // The calling thread works a chart out when it takes it, inside the steps around it, as a
    // run on one thread does; only worker threads work ahead.
    bool callingThread = false;

private:
    void bind(CVNDatabase &facade, const ServicesMaker &make, const AnalysisWorker *calling = nullptr);

    // A worker thread's reader holds one read transaction over a run of charts.
    void holdReads();
    void endHeldReads();

    CVNDatabase *m_facade = nullptr;
    int m_chartsRead = 0;
    bool m_holdsReads = false;
};

namespace AnalysisRun {

// The threads a run over the facade works on: workers read the own database and the MetaStock
// sources' held folders, so a run over another source, or one that logs every chart, stays on
// the calling thread.
int threadsFor(const CVNDatabase &facade, bool debugLogging);

// The charts of a list, copied off its cursor, which is left at its end.
std::vector<ChartListEntry> listedCharts(IRSChart &charts);

// Before a run's workers start on these charts (on more than one thread; inside the run's
// RunReadScope): the outside source opens what the charts' reads need, so that no worker hands
// a chart back to the calling thread for it, and the facade's connection lets go of the pages
// it read the list from.
void openForWorkers(CVNDatabase &facade, int threads, const std::vector<int32_t> &chartIds);
void openForWorkers(CVNDatabase &facade, int threads, std::vector<ChartListEntry> &entries);

// The codes of the market averages another program held during the run, as a report names them.
QStringList heldAverageCodes(CVNDatabase &facade);
// What a run's report says it left out because another program held data: the charts it could
// not read (heldCodes) and those whose relative strength went without a held market average
// (averageMissedCodes). Empty when it left out nothing.
QString leftOutText(CVNDatabase &facade, const QStringList &heldCodes, const QStringList &averageMissedCodes);
// What a run of charts that its user cancelled says of itself: "Operation Aborted", and how
// many of the run's charts it worked.
CancelledRun cancelled(qsizetype done, qsizetype total);

} // namespace AnalysisRun
