/*
 * Holds the installed store and shares its ownership; current() lends a plain pointer that keeps
 * nothing alive.
 */
#include "charting/chart/BoxScaleStore.h"

namespace {
std::shared_ptr<BoxScaleStore> &currentStore()
{
    static std::shared_ptr<BoxScaleStore> store;
    return store;
}
} // namespace

BoxScaleStore *BoxScaleStore::current()
{
    return currentStore().get();
}

void BoxScaleStore::setCurrent(std::shared_ptr<BoxScaleStore> store)
{
    currentStore() = std::move(store);
}
