#pragma once

#include "charting/setup/FolderTree.h"

#include <QString>
#include <QTemporaryDir>

// The machine as the program's folder searches see it while the object lives: one local disk,
// a temporary folder of the test's own. The rest of the machine is out of their reach, so a
// search ends soon and finds only what the test put there.
class SearchedDisk
{
public:
    SearchedDisk() { FolderTree::setMachineVolumes(QList<FolderTree::Mount>{{m_dir.path(), "ext4", "/dev/test"}}); }
    ~SearchedDisk() { FolderTree::setMachineVolumes(std::nullopt); }
    SearchedDisk(const SearchedDisk &) = delete;
    SearchedDisk &operator=(const SearchedDisk &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
