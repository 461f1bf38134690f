#include "charting/datasources/DataSourceServices.h"

#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"

namespace {

DataSourceServices *installed = nullptr;

} // namespace

std::shared_ptr<IDirectDataSource>
DataSourceServices::createOutsideSource(int32_t, const std::shared_ptr<JetDatabase> &, bool &ok)
{
    ok = false;
    return nullptr;
}

void DataSourceServices::metaStockInitialize(const std::shared_ptr<JetDatabase> &) {}

void DataSourceServices::metaStockShutDown() {}

QString DataSourceServices::rootDirField(int32_t sourceId)
{
    return sourceId == DataSourceIds::Online ? DBSchema::Options::sTKHRootDir : DBSchema::Options::sMSRootDir;
}

void DataSourceServices::updateRootDir(int32_t, const QString &) {}

void DataSourceServices::refreshMetaStockCharts(IDirectDataSource &, bool) {}

std::shared_ptr<IChartInfo> DataSourceServices::createMetaStockChartInfo(const MetaStockChartKey &)
{
    return nullptr;
}

std::shared_ptr<void> DataSourceServices::holdChartReads()
{
    return nullptr;
}

void DataSourceServices::openForWorkers(JetDatabase &, const std::vector<int32_t> &) {}

std::shared_ptr<IDirectDataSource> DataSourceServices::createWorkerSource(int32_t, const std::shared_ptr<JetDatabase> &)
{
    return nullptr;
}

QString DataSourceServices::tc2000TypeString(int32_t)
{
    return QString();
}

bool DataSourceServices::askRetryLoadingSource(const QString &, const QString &)
{
    // Without a window to ask, the source that crashed the last run is not tried again.
    return false;
}

void DataSourceServices::install(DataSourceServices *services)
{
    installed = services;
}

DataSourceServices &DataSourceServices::current()
{
    static DataSourceServices fallback;
    return installed ? *installed : fallback;
}
