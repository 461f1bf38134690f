/*
 * Keeps one shared pointer, which setCurrent replaces and current returns.
 */
#include "charting/database/DataFacadeLink.h"

namespace {
DataFacadeLink *g_facade = nullptr;
}

namespace DataFacade {

DataFacadeLink *current()
{
    return g_facade;
}

void setCurrent(DataFacadeLink *facade)
{
    // The facade replaced here is not deleted.
    g_facade = facade;
}

} // namespace DataFacade
