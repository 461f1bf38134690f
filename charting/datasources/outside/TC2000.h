#pragma once

#include <QString>

#include <cstdint>

// The TC2000 list types.
namespace TC2000 {
// The text of a chart-list type number (0 to 8); empty for any other number.
QString GetTC2000TypeString(int32_t typeId);
} // namespace TC2000
