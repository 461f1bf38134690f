#pragma once

#include "platform/runtime/AnsiText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

// Little-endian fields and fixed-width texts inside index and data records.
namespace MetaStockBytes {

inline uint16_t getU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void putU16(uint8_t *p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void putU32(uint8_t *p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }
inline float getFloat(const uint8_t *p) { float f; std::memcpy(&f, p, 4); return f; }
inline void putFloat(uint8_t *p, float f) { std::memcpy(p, &f, 4); }

// The text from p up to the first NUL, never beyond width bytes.
inline QString getText(const uint8_t *p, int width)
{
    int n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return AnsiText::decode(QByteArray(reinterpret_cast<const char *>(p), n));
}

// Writes at most width bytes of the text; the rest of the field is left as it is (zero in a new record).
inline void putText(uint8_t *p, int width, const QString &text)
{
    const QByteArray bytes = AnsiText::encode(text);
    std::memcpy(p, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), width)));
}

// Fills the whole field: the text, then zero bytes.
inline void putPaddedText(uint8_t *p, int width, const QString &text)
{
    std::memset(p, 0, size_t(width));
    putText(p, width, text);
}

} // namespace MetaStockBytes
