#pragma once

#include <QString>

class QListWidget;

// The folder list of the import and export windows, shown as a folder list box shows it: the
// open folders from the root down to the one listed, that one current, then its sub-folders one
// step further in. Each entry carries its full path in Qt::UserRole, which choosing it opens.
namespace FolderList {

void fill(QListWidget *list, const QString &folder);

} // namespace FolderList
