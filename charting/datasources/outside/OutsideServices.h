#pragma once

#include "charting/datasources/DataSourceServices.h"

// The TC2000, AmiBroker and text-file sources' part of the data facade's services (sources
// 2, 3 and 4, and the TC2000 list-type texts). Every other source
// and hook goes to the next installed services (the MetaStock ones, which chain further).
class OutsideServices : public ChainedDataSourceServices
{
public:
    using ChainedDataSourceServices::ChainedDataSourceServices;

    std::shared_ptr<IDirectDataSource> createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db,
                                                           bool &ok) override;
    QString tc2000TypeString(int32_t typeId) override;
};
