#pragma once

#include <cstdint>

// The blocks exchanged with the MetaStock file library, laid out byte for byte as callers of
// the library expect them (little-endian, no padding beyond what the offsets give).

// One price record: 36 bytes.
struct MetaStockPriceRecord
{
    int32_t date = 0;        // yyyymmdd
    int32_t time = 0;        // packed HHMMnnn: the low three digits lie below the minute
    float open = 0.0f;
    float high = 0.0f;
    float low = 0.0f;
    float close = 0.0f;
    float volume = 0.0f;
    float openInterest = 0.0f;
    int32_t reserved = 0;
};
static_assert(sizeof(MetaStockPriceRecord) == 36);

// The information block of one security: 148 bytes; the caller sets size to 148.
struct MetaStockSecurityInfo
{
    int32_t size = 148;
    int32_t reserved1 = 0;
    char name[46] = {};          // at 8, NUL-terminated Windows-1252
    char symbol[15] = {};        // at 54
    char periodicity = 0;        // at 69: 'I', 'D', 'W', 'M'
    int16_t interval = 0;        // at 70
    char reserved2[24] = {};
    char compositeOperator = 0;  // at 96; 0 when the security is no composite
    char reserved3[51] = {};
};
static_assert(sizeof(MetaStockSecurityInfo) == 148);

// The status of one folder: 40 bytes; the caller sets size to 40.
struct MetaStockDirStatus
{
    int32_t size = 40;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t isMetaStockDir = 0;  // at 12: non-zero when the folder holds MetaStock data
    int32_t securityCount = 0;
    int32_t reserved3[5] = {};
};
static_assert(sizeof(MetaStockDirStatus) == 40);

// A date-time key: yyyymmdd and a packed time.
struct MetaStockDateTime
{
    int32_t date = 0;
    int32_t time = 0;
};
static_assert(sizeof(MetaStockDateTime) == 8);

namespace MsflLimits {
constexpr int32_t LastDate = 21000101;
constexpr int32_t LastTime = 2359999;
constexpr int32_t NameBuffer = 30;      // each text of MSFL1_GetLastFailedLockInfo
constexpr int32_t MessageBuffer = 100;  // MSFL1_GetErrorMessage
} // namespace MsflLimits
