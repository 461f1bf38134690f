#pragma once

#include <QByteArray>
#include <QString>

// "ANSI" text of files that other programs read and write: Windows-1252 on disk. Reading
// accepts UTF-8 where the bytes are valid UTF-8.
namespace AnsiText {

QString decode(const QByteArray &bytes);        // UTF-8 when valid, else Windows-1252
QString decodeWindows1252(const QByteArray &bytes);
QByteArray encode(QStringView text);           // Windows-1252; characters it lacks become '?'
bool isValidUtf8(const QByteArray &bytes);

} // namespace AnsiText
