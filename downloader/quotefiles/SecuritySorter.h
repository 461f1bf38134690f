#pragma once

#include <QString>

#include <cstdint>

class CMetaStockWriter;

// Puts the price records of one security of an open MetaStock folder in date (and, below daily,
// time) order. The sort is stable; with duplicate removal only the last record of each date
// and time stays, without it every record stays. The index keeps the first and last dates.
class SecuritySorter
{
public:
    // The security is the one of that data file: a symbol may be stored in several periodicities.
    // 0, or the library's code when the security cannot be selected or its file rewritten.
    static int32_t SortSecurity(CMetaStockWriter &writer, const QString &dataPath, bool removeDuplicates);
};
