#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads every index and data file of a folder byte by byte, as the folder format lays them
// out, and lists each way they disagree with the format or with one another (empty: consistent).
QStringList CheckMetaStockFolder(const QString &folder);
QByteArray ReadFileBytes(const QString &path);
