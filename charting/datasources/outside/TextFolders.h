#pragma once

#include "platform/runtime/RtError.h"

#include <QString>
#include <QStringList>

// The folder tree of the text-file source as the file system gives it: sub-folders and files
// in name order (stable from one walk to the next), a hidden folder left out with everything
// below it. The folder where the downloader keeps its last dates counts as hidden. A folder link
// is a folder like any other; a folder the walk reaches again through a link is walked once, under
// the path the tree holds it by without a link where it has one.
namespace TextFolders {
// A stored folder or relative path; a "\" written by an older set-up reads as "/".
QString fromStored(const QString &text);
// The root of the tree as the source uses it and the set-up stores it: "~/" and a relative path
// taken from the home folder, cleaned, absolute and ending in "/"; empty stays empty. Stored
// roots are read by the same rule, so one typed as "~/data" or "a//b" finds its charts.
QString rootFolder(const QString &text);
// The full path of a folder, cleaned, without a trailing "/".
QString folderPath(const QString &folder);
// The start folder (taken even when hidden), then every non-hidden folder below it, depth
// first, each before its own sub-folders, and none twice. failure holds the first folder that could not be
// read (76 when the start folder does not exist).
QStringList walk(const QString &start, RtStatus *failure);
// The full paths of the non-hidden sub-folders of one folder.
QStringList subFolders(const QString &folder);
// Whether a file of that name is a chart: not one the downloader names only on the way to another
// name (a new file replacing a file of the folder, a file a rename steps aside, or one either left
// when stopped), nor the copy its split keeps of a file.
bool isChartName(const QString &fileName);
// The names of the files of a folder that are charts, whatever their attributes; a link to a
// file counts as the file, a link to nothing not at all.
QStringList fileNames(const QString &folder);
} // namespace TextFolders
