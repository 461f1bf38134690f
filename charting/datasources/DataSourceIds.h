#pragma once

#include "charting/datasources/Variant.h"

#include <cstdint>

// Ids with a fixed meaning across the data sources.
namespace DataSourceIds {

// Direct data sources.
constexpr int32_t OwnDatabase = 0;
constexpr int32_t MetaStock = 1;
constexpr int32_t TC2000 = 2;
constexpr int32_t AmiBroker = 3;
constexpr int32_t TextFiles = 4;
constexpr int32_t Online = 5;
constexpr int32_t TotalDataSources = 5;

// The downloader's "Online" folders are MetaStock folders: both are read through the same layer.
inline bool isMetaStockFormat(int32_t source) { return source == MetaStock || source == Online; }

// The composite shows an outside item's soft id raised by this; an id at or above it names
// the outside side.
constexpr int32_t CompositeOffset = 10'000'000;

constexpr int32_t AllChartsPortfolio = 1;
constexpr int32_t BullishPPortfolio = 1'000'000;

inline bool isOutsideId(double id) { return id >= CompositeOffset; }

// The first key of a composite Find: True when it names the outside side; key is then reduced
// by the offset, keeping its type.
inline bool reduceOutsideKey(Variant &key)
{
    bool numeric = false;
    const double id = key.toDouble(&numeric);
    if (!numeric || !isOutsideId(id))
        return false;
    key = key.type() == Variant::Type::Long ? Variant(static_cast<int32_t>(key.toInt32() - CompositeOffset))
                                            : Variant(id - CompositeOffset);
    return true;
}

} // namespace DataSourceIds
