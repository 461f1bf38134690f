#pragma once

#include "charting/datasources/DataSourceServices.h"

// The MetaStock source's part of the data facade's services: sources 1 and 5, the library
// session, the root folders, the rescan and the chart watchers. Everything else goes to the
// next installed services (the other outside sources and the prompt), or to the defaults.
class MetaStockServices : public ChainedDataSourceServices
{
public:
    using ChainedDataSourceServices::ChainedDataSourceServices;

    std::shared_ptr<IDirectDataSource> createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db,
                                                           bool &ok) override;
    void metaStockInitialize(const std::shared_ptr<JetDatabase> &db) override;
    void metaStockShutDown() override;
    QString rootDirField(int32_t sourceId) override;
    void updateRootDir(int32_t sourceId, const QString &folder) override;
    void refreshMetaStockCharts(IDirectDataSource &outsideSource, bool quiet) override;
    std::shared_ptr<IChartInfo> createMetaStockChartInfo(const MetaStockChartKey &key) override;
    std::shared_ptr<void> holdChartReads() override;
    void openForWorkers(JetDatabase &db, const std::vector<int32_t> &chartIds) override;
    std::shared_ptr<IDirectDataSource> createWorkerSource(int32_t sourceId,
                                                          const std::shared_ptr<JetDatabase> &db) override;
};
