#pragma once

#include "platform/metastock/MetaStockColumns.h"

#include <QString>

// Whole-array and whole-folder helpers of the MetaStock library's maintenance.
// Sorts the eight columns together by date (and time unless byDateOnly), keeping rows of
// equal keys in their order; with removeDuplicates every row but the last added of equal keys
// is marked deleted (close -1).
bool SortColumns(MetaStockColumns &columns, bool removeDuplicates, bool byDateOnly);
bool FolderExists(const QString &path);
// Deletes the files of a folder tree and removes the folder; false, touching nothing, for a
// folder that may not be removed (CShellFileTask::MayRemove). A linked folder loses its link only.
bool DeleteFolderFiles(const QString &folder);
