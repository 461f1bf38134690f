#include "charting/analysis/AnalysisWorker.h"

#include "charting/analysis/ChartPipeline.h"
#include "charting/core/Language.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/IRSChart.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetMapping.h"

#include <algorithm>

std::unique_ptr<AnalysisWorker> AnalysisWorker::calling(CVNDatabase &facade, const ServicesMaker &services)
{
    auto worker = std::make_unique<AnalysisWorker>();
    worker->bind(facade, services);
    worker->callingThread = true;
    return worker;
}

std::unique_ptr<AnalysisWorker> AnalysisWorker::reading(const QString &databasePath, const ChartModelOptions &options,
                                                        const ServicesMaker &services, int32_t sourceId,
                                                        const AnalysisWorker *calling)
{
    auto worker = std::make_unique<AnalysisWorker>();
    worker->reader = CVNDatabase::openReader(databasePath, sourceId);
    if (!worker->reader)
        return nullptr;
    worker->bind(*worker->reader, services, calling);
    worker->priceChart.setOptions(options);
    worker->rsChart.setOptions(options);
    worker->holdReads();
    return worker;
}

void AnalysisWorker::chartDone()
{
    // Often enough to keep a few charts' pages, seldom enough that mapping the file again costs
    // nothing beside the charts.
    constexpr int ChartsBetweenReleases = 16;
    if (++m_chartsRead < ChartsBetweenReleases)
        return;
    m_chartsRead = 0;
    if (const std::shared_ptr<JetDatabase> db = m_facade ? m_facade->Database() : nullptr) {
        // The pages go with the snapshot they were read in, and a later one sees what the
        // program's connection has written since.
        endHeldReads();
        JetMapping::releasePages(*db);
        holdReads();
    }
}

void AnalysisWorker::holdReads()
{
    // Every statement outside a transaction takes and gives back a read lock on the log's
    // index, which the connections of all threads of the process share under one lock: a
    // worker's reads of one chart take many statements, and the threads of a run would
    // queue for it. A reader holds one read for a run of charts instead; it never writes,
    // so nothing waits for it.
    const std::shared_ptr<JetDatabase> db = reader ? reader->Database() : nullptr;
    if (db && db->isOpen() && !db->isInTransaction())
        m_holdsReads = !db->executeScript(QStringLiteral("BEGIN DEFERRED"));
}

void AnalysisWorker::endHeldReads()
{
    if (!m_holdsReads)
        return;
    m_holdsReads = false;
    const std::shared_ptr<JetDatabase> db = reader ? reader->Database() : nullptr;
    // An error of the engine may have ended the transaction already.
    if (db && db->isInTransaction())
        db->executeScript(QStringLiteral("COMMIT"));
}

void AnalysisWorker::bind(CVNDatabase &facade, const ServicesMaker &make, const AnalysisWorker *calling)
{
    m_facade = &facade;
    services = make ? make(facade)
                    : std::make_unique<ChartDataServices>(&facade, facade.Database(),
                                                          ChartDataServices::SettingsReads::OncePerRun);
    if (calling && calling->services)
        services->shareRunReads(*calling->services);
    priceChart.setServices(services.get(), services.get());
    rsChart.setServices(services.get(), services.get());
    priceChart.Initialise(false, 0, true);
    rsChart.Initialise(true, 0, true);
}

namespace AnalysisRun {

int threadsFor(const CVNDatabase &facade, bool debugLogging)
{
    const int32_t source = facade.DirectDataSource();
    if (debugLogging
        || (source != DataSourceIds::OwnDatabase && !DataSourceIds::isMetaStockFormat(source)))
        return 1;
    return ChartPipelineThreads::count();
}

std::vector<ChartListEntry> listedCharts(IRSChart &charts)
{
    std::vector<ChartListEntry> entries;
    entries.reserve(size_t(std::max(0, charts.RecordCount())));
    while (!charts.IsEOF()) {
        entries.emplace_back(charts);
        charts.MoveNext();
    }
    return entries;
}

void openForWorkers(CVNDatabase &facade, int threads, const std::vector<int32_t> &chartIds)
{
    const std::shared_ptr<JetDatabase> db = facade.Database();
    if (threads <= 1 || !db)
        return;
    // The pages the list was read from would stay mapped for the whole run: the calling
    // thread reads no chart of its own that lets them go.
    JetMapping::releasePages(*db);
    DataSourceServices::current().openForWorkers(*db, chartIds);
}

void openForWorkers(CVNDatabase &facade, int threads, std::vector<ChartListEntry> &entries)
{
    if (threads <= 1)
        return;
    std::vector<int32_t> chartIds;
    chartIds.reserve(entries.size());
    for (ChartListEntry &entry : entries)
        chartIds.push_back(entry.GetData(ChartField::HardId).toInt32());
    openForWorkers(facade, threads, chartIds);
}

QStringList heldAverageCodes(CVNDatabase &facade)
{
    QStringList codes;
    for (const HeldCharts::HeldAverage &held : HeldCharts::heldAverages()) {
        QString code = held.code;
        // A source without codes (MetaStock's) asked for the market average by its id alone.
        if (code.isEmpty()) {
            if (std::unique_ptr<IRSChart> chart = facade.GetChartListFromHardChartID(held.chartId);
                chart && !chart->IsEOF())
                code = chart->GetData(ChartField::Code).toString();
        }
        codes.append(code.isEmpty() ? QString::number(held.chartId) : code);
    }
    return codes;
}

QString leftOutText(CVNDatabase &facade, const QStringList &heldCodes, const QStringList &averageMissedCodes)
{
    QStringList said;
    if (!heldCodes.isEmpty())
        said << HeldCharts::reportText(heldCodes);
    if (!averageMissedCodes.isEmpty())
        said << HeldCharts::averageReportText(heldAverageCodes(facade), averageMissedCodes);
    return said.join(u' ');
}

CancelledRun cancelled(qsizetype done, qsizetype total)
{
    return {Language::GetString(411, QStringLiteral("Operation Aborted")), done, total};
}

} // namespace AnalysisRun
