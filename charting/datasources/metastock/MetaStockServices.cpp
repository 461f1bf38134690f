/*
 * Passes the data facade's calls on to the MS module and to the MSData and MSChartInfo classes.
 * The two source factories look at the source id first and hand an id that is not MetaStock's down
 * the chain; openForWorkers does its own part and then calls the chain as well.
 */
#include "charting/datasources/metastock/MetaStockServices.h"

#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSChartInfo.h"
#include "charting/datasources/metastock/MSData.h"

std::shared_ptr<IDirectDataSource>
MetaStockServices::createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db, bool &ok)
{
    if (!DataSourceIds::isMetaStockFormat(sourceId))
        return next().createOutsideSource(sourceId, db, ok);
    // The source is returned even when Initialise answers false, so the caller has to look at ok.
    auto source = std::make_shared<MSData>();
    ok = source->Initialise(db, sourceId);
    return source;
}

void MetaStockServices::metaStockInitialize(const std::shared_ptr<JetDatabase> &db)
{
    MS::Initialize();
    MS::SetCVNDatabase(db);
}

void MetaStockServices::metaStockShutDown()
{
    // The module shuts down while its database is still set; the connection is dropped afterwards.
    MS::ShutDown();
    MS::SetCVNDatabase(nullptr);
}

QString MetaStockServices::rootDirField(int32_t sourceId)
{
    return MS::GetRootDirField(sourceId);
}

void MetaStockServices::updateRootDir(int32_t sourceId, const QString &folder)
{
    MS::UpdateRootDir(sourceId, folder);
}

void MetaStockServices::refreshMetaStockCharts(IDirectDataSource &outsideSource, bool quiet)
{
    if (auto *source = dynamic_cast<MSData *>(&outsideSource))
        source->RefreshMetastockCharts(quiet);
}

std::shared_ptr<IChartInfo> MetaStockServices::createMetaStockChartInfo(const MetaStockChartKey &key)
{
    auto info = std::make_shared<MSChartInfo>();
    info->Initialise(key);
    return info;
}

std::shared_ptr<void> MetaStockServices::holdChartReads()
{
    // The shared_ptr<void> keeps Hold's own deleter, so EndRunHold runs when the last copy of the
    // returned pointer goes.
    struct Hold
    {
        Hold() { MS::BeginRunHold(); }
        ~Hold() { MS::EndRunHold(); }
    };
    return std::make_shared<Hold>();
}

void MetaStockServices::openForWorkers(JetDatabase &db, const std::vector<int32_t> &chartIds)
{
    MS::HoldFoldersOf(db, chartIds);
    next().openForWorkers(db, chartIds);
}

std::shared_ptr<IDirectDataSource> MetaStockServices::createWorkerSource(int32_t sourceId,
                                                                         const std::shared_ptr<JetDatabase> &db)
{
    if (!DataSourceIds::isMetaStockFormat(sourceId))
        return next().createWorkerSource(sourceId, db);
    return MSData::heldReader(db, sourceId);
}
