#pragma once

#include "charting/windows/FolderFinder.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class FolderTree;
class MSFolderStore;

// Walks every fixed drive for folders that hold MetaStock data, works out one root folder
// from what it found and replaces the folder list of the MetaStock-folders source with it.
// One object serves one press of a Find button.
class clsFindMSFolders : public FolderFinder
{
public:
    static constexpr int32_t kMetaStockFoldersSource = 1;

    // The tree defaults to this machine's own folders.
    void Initialise(std::shared_ptr<MSFolderStore> store, std::shared_ptr<FolderTree> tree = {});
    void FindFolders(const std::function<void(const QString &)> &setStatusText) override;
    int32_t FoldersFound() const { return static_cast<int32_t>(m_folders.size()); }

    const QStringList &folders() const { return m_folders; }
    const QString &rootFolder() const { return m_rootFolder; }

    // The root folder of a list of found folders; empty or ending in the separator.
    static QString GetRootFolder(const QStringList &folders);

private:
    void IsMetastockFolder(const QString &path, const std::function<void(const QString &)> &setStatusText);
    void SaveMSFolders();

    std::shared_ptr<MSFolderStore> m_store;
    std::shared_ptr<FolderTree> m_tree;
    QStringList m_folders;
    QString m_rootFolder;
};
