#pragma once

#include "charting/datasources/Variant.h"

#include <ostream>

// Lets GoogleTest show both sides of a failed comparison of values.
inline void PrintTo(const Variant &value, std::ostream *os)
{
    static const char *const names[] = {"Empty", "Null", "Boolean", "Long", "Double", "Date", "String"};
    *os << names[static_cast<int>(value.type())];
    if (!value.isMissing())
        *os << "(" << value.toString().toStdString() << ")";
}
