/*
 * Converts between file bytes and text. Reading tries the mark, then pure ASCII, then valid UTF-8,
 * and falls back to Windows-1252, which accepts any bytes. One table serves both directions,
 * indexed by byte for reading and searched by character for writing. The file writer tests its
 * output with decode, so changing decode's order also changes how files are written.
 */
#include "platform/runtime/AnsiText.h"

#include <QStringDecoder>

namespace AnsiText {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t high1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

constexpr QByteArrayView utf8Mark("\xEF\xBB\xBF");

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs only when the result becomes a QString, so hasError needs this otherwise
    // unread variable.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 gives 0x20AC from entry 0; byte 0x81 finds a 0 and stays U+0081.
        if (b >= 0x80 && b < 0xA0 && high1252[b - 0x80])
            *out++ = QChar(high1252[b - 0x80]);
        else
            *out++ = QChar(char16_t(b));
    }
    return text;
}

QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith(utf8Mark))
        return QString::fromUtf8(bytes.constData() + utf8Mark.size(), bytes.size() - utf8Mark.size());
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    // Bytes C3 A9 read as one character here but would be two in Windows-1252.
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // The five unassigned bytes read as the control characters of their number: they write
        // back as those bytes.
        if (u < 0x80 || (u >= 0xA0 && u < 0x100) || (u < 0xA0 && !high1252[u - 0x80])) {
            *out++ = static_cast<char>(u);
            continue;
        }
        char result = '?';
        // 0x20AC matches at 0 and writes byte 0x80; U+0080 itself matches nothing and becomes '?'.
        for (int i = 0; i < 32; ++i) {
            if (high1252[i] == u) {
                result = static_cast<char>(0x80 + i);
                break;
            }
        }
        *out++ = result;
    }
    return bytes;
}

QByteArray encodeFile(QStringView text)
{
    const QByteArray ansi = encode(text);
    // Besides characters Windows-1252 lacks, its bytes may read as UTF-8 or begin with the mark.
    if (decode(ansi) == text)
        return ansi;
    return utf8Mark.toByteArray() + text.toUtf8();
}

} // namespace AnsiText
