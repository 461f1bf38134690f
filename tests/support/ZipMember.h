#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// One member of a zip package as it stands; empty when the package or the member is missing.
QByteArray unzipMember(const QString &path, const char *member);

// Writes a zip package of the entries (name, content), names taken as they are ("../x"
// included); false when it could not be written.
bool writeZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &entries);
