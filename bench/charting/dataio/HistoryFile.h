#pragma once

#include <QString>

#include <cstdint>

// The import benchmarks' data: one file of the built-in format holding every chart's weekday
// bars in turn, as a data vendor's history file comes.
namespace HistoryFile {

constexpr int Charts = 1000;
constexpr int Days = 1000;
constexpr int64_t Lines = int64_t(Charts) * Days;

// Writes history.CVD into the folder; its path, empty when it could not be written.
QString write(const QString &folder);

} // namespace HistoryFile
