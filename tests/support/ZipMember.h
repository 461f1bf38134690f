#pragma once

#include <QByteArray>
#include <QString>

// One member of a zip package as it stands; empty when the package or the member is missing.
QByteArray unzipMember(const QString &path, const char *member);
