#pragma once

#include "charting/datasources/DataSourceServices.h"

// The TC2000, AmiBroker and text-file sources' part of the data facade's services (sources
// 2, 3 and 4, and the TC2000 list-type texts). Every other source
// and hook goes to the next installed services (the MetaStock ones, which chain further).
class OutsideServices : public DataSourceServices
{
public:
    explicit OutsideServices(DataSourceServices *next = nullptr) : m_next(next) {}

    std::shared_ptr<IDirectDataSource> createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db,
                                                           bool &ok) override;
    void metaStockInitialize(const std::shared_ptr<JetDatabase> &db) override;
    void metaStockShutDown() override;
    QString rootDirField(int32_t sourceId) override;
    void updateRootDir(int32_t sourceId, const QString &folder) override;
    void refreshMetaStockCharts(IDirectDataSource &outsideSource, bool quiet) override;
    std::shared_ptr<IChartInfo> createMetaStockChartInfo(const MetaStockChartKey &key) override;
    QString tc2000TypeString(int32_t typeId) override;
    bool askRetryLoadingSource(const QString &text, const QString &title) override;

private:
    DataSourceServices &next();

    DataSourceServices *m_next;
    DataSourceServices m_default;
};
