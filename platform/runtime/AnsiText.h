#pragma once

#include <QByteArray>
#include <QString>

// "ANSI" text of files that other programs read and write: Windows-1252 on disk. Reading
// accepts UTF-8 where the bytes are valid UTF-8 or begin with the UTF-8 byte-order mark.
namespace AnsiText {

// UTF-8 after a byte-order mark (the mark dropped) or when valid, else Windows-1252.
QString decode(const QByteArray &bytes);
QString decodeWindows1252(const QByteArray &bytes);
QByteArray encode(QStringView text);           // Windows-1252; characters it lacks become '?'
// A whole file's text: Windows-1252 when that holds every character and reads back as the same
// text, so files of Western European text stay byte for byte as other programs know them; else
// UTF-8 behind its byte-order mark, which decode reads back unchanged.
QByteArray encodeFile(QStringView text);
bool isValidUtf8(const QByteArray &bytes);

} // namespace AnsiText
