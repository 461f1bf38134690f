#pragma once

#include <QString>
#include <QStringList>

// The folders the MetaStock search walks: the machine's fixed drives and each folder's
// sub-folders. Tests put a made-up tree in its place.
class FolderTree
{
public:
    virtual ~FolderTree() = default;
    // The root folder of each fixed drive, in the order the machine gives them.
    virtual QStringList fixedDrives() const;
    // The full paths of a folder's sub-folders; denied is set when they cannot be listed.
    virtual QStringList subFolders(const QString &path, bool &denied) const;
};
