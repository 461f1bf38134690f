#pragma once

#include <QByteArray>
#include <QString>

// The small files kept beside the text quote files (last dates, marks, indexes), written through
// FileWrites as the quote files are: limited and counted as they are, their folder made where
// missing, and each failure told with its file.
namespace SideFiles {

// Writes the bytes as the whole file: to a new file beside it (through a link, beside the file
// the link names) that then takes its place, waited onto the disk when onDisk says so. Empty when
// written; else the file and why it could not be.
QString Write(const QString &path, const QByteArray &bytes, bool onDisk = true);

} // namespace SideFiles
