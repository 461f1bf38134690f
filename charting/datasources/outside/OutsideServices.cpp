/*
 * Picks the data source object for an id, initialises it at once and hands it back through the
 * common interface; an id it does not know goes on to the next services.
 */
#include "charting/datasources/outside/OutsideServices.h"

#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/ABData.h"
#include "charting/datasources/outside/TC2000.h"
#include "charting/datasources/outside/TCData.h"
#include "charting/datasources/outside/TEXTData.h"

std::shared_ptr<IDirectDataSource>
OutsideServices::createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db, bool &ok)
{
    if (sourceId == DataSourceIds::TC2000) {
        auto source = std::make_shared<TCData>();
        // The source comes back even when Initialise fails, so success has to be read from ok, not
        // from the pointer.
        ok = source->Initialise(db);
        return source;
    }
    if (sourceId == DataSourceIds::AmiBroker) {
        auto source = std::make_shared<ABData>();
        ok = source->Initialise(db);
        return source;
    }
    if (sourceId != DataSourceIds::TextFiles)
        return next().createOutsideSource(sourceId, db, ok);
    auto source = std::make_shared<TEXTData>();
    ok = source->Initialise(db);
    return source;
}

QString OutsideServices::tc2000TypeString(int32_t typeId)
{
    return TC2000::GetTC2000TypeString(typeId);
}
