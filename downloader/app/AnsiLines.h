#pragma once

#include <QString>
#include <QStringList>

// The downloader's own text files (symbol lists, portfolios): ANSI text, CR LF line ends. Text
// that ANSI cannot hold is written as marked UTF-8 (AnsiText::encodeFile).
namespace AnsiLines {

// The lines of the file without their line ends; false when it cannot be opened.
bool ReadLines(const QString &path, QStringList &lines);
// Writes each line followed by CR LF; the old file stays whole when writing fails.
bool WriteLines(const QString &path, const QStringList &lines);

} // namespace AnsiLines
