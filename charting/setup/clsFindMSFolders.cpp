/*
 * Searches the fixed drives for MetaStock folders and records the result in the folder store.
 * FindFolders drives a run: IsMetastockFolder walks each drive recursively and collects hits in
 * m_folders, GetRootFolder derives one common root from them, and SaveMSFolders writes both out.
 * The global abort flag is looked at between these steps, so an aborted run leaves the store as it
 * was. Initialise has to come first, since the walk uses the store and the tree it sets.
 */
#include "charting/setup/clsFindMSFolders.h"

#include "charting/core/CorvaneGen.h"
#include "charting/setup/FolderTree.h"
#include "charting/setup/MSFolderStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

const QString kSeparator = QStringLiteral("/");

bool isDriveRoot(const QString &path)
{
    return QDir(path).isRoot() || path == kSeparator;
}

// Gives paths one written form, with a single separator added if none is there; SaveMSFolders
// relies on it when it compares paths.
QString withSeparator(const QString &path)
{
    return path.endsWith(kSeparator) ? path : path + kSeparator;
}

} // namespace

void clsFindMSFolders::Initialise(std::shared_ptr<MSFolderStore> store, std::shared_ptr<FolderTree> tree)
{
    m_store = std::move(store);
    m_tree = tree ? std::move(tree) : std::make_shared<FolderTree>();
    m_folders.clear();
}

void clsFindMSFolders::FindFolders(const std::function<void(const QString &)> &setStatusText)
{
    // An abort left over from an earlier run would otherwise end this one after its first drive.
    CorvaneGen::gbAbort = false;
    m_folders.clear();
    m_rootFolder.clear();
    for (const QString &drive : m_tree->fixedDrives()) {
        IsMetastockFolder(drive, setStatusText);
        // Leaving here skips the save; the folders found so far stay in m_folders and are still
        // counted by FoldersFound.
        if (CorvaneGen::gbAbort)
            return;
    }
    m_rootFolder = GetRootFolder(m_folders);
    if (CorvaneGen::gbAbort)
        return;
    SaveMSFolders();
}

void clsFindMSFolders::IsMetastockFolder(const QString &path,
                                         const std::function<void(const QString &)> &setStatusText)
{
    if (setStatusText)
        setStatusText(QStringLiteral("Checking folder: ") + path);
    // A folder that matches is still searched below, so nested MetaStock folders are listed too,
    // after their parent.
    if (m_store->IsMetastockDir(path))
        m_folders << path;
    bool denied = false;
    const QStringList children = m_tree->subFolders(path, denied);
    if (denied)
        return;   // an unreadable folder is passed over with everything below it
    for (const QString &child : children) {
        IsMetastockFolder(child, setStatusText);
        // Each level stops at its next child, so the whole recursion unwinds.
        if (CorvaneGen::gbAbort)
            break;
    }
}

// One found folder is its own root. With more, the parent holding the most found folders at any
// depth wins, but only from two up. C:/Data/A, C:/Data/B and C:/Data/B/X give C:/Data a count of 3
// and C:/Data/B a count of 2, so the root is C:/Data/.
QString clsFindMSFolders::GetRootFolder(const QStringList &folders)
{
    QString root;
    if (folders.size() == 1) {
        root = folders.front();
    } else if (folders.size() > 1) {
        QStringList parents;
        std::vector<int> counts;
        for (const QString &found : folders) {
            // A drive's own root folder has no parent and so makes no group.
            if (isDriveRoot(found))
                continue;
            const QString parent = QFileInfo(found).path();
            const bool known = std::any_of(parents.cbegin(), parents.cend(), [&](const QString &p) {
                return p.compare(parent, Qt::CaseInsensitive) == 0;
            });
            if (known)
                continue;
            parents << parent;
            counts.push_back(static_cast<int>(std::count_if(folders.cbegin(), folders.cend(), [&](const QString &f) {
                return f.left(parent.size()).compare(parent, Qt::CaseInsensitive) == 0;
            })));
        }
        const int most = counts.empty() ? 0 : *std::max_element(counts.cbegin(), counts.cend());
        if (most >= 2) {
            for (qsizetype i = 0; i < parents.size(); ++i) {
                if (counts[static_cast<size_t>(i)] != most)
                    continue;
                // On a tie the first parent stands unless a later one begins with it: D:/P/Q and
                // D:/P/Q/a give D:/P and D:/P/Q 2 each, and D:/P/Q is taken.
                if (root.isEmpty() || parents[i].left(root.size()).compare(root, Qt::CaseInsensitive) == 0)
                    root = parents[i];
            }
        }
    }
    return root.isEmpty() ? root : withSeparator(root);
}

void clsFindMSFolders::SaveMSFolders()
{
    // Folders found again keep their rows: deleting and re-adding them would give their charts
    // new ids and names, and empty the user's portfolios and links that hold them.
    QStringList dirs;
    for (const QString &found : m_folders)
        dirs << withSeparator(found);
    const QStringList registered = m_store->KeepOnlyDirectories(kMetaStockFoldersSource, dirs);
    m_store->setMSRootDir(kMetaStockFoldersSource, m_rootFolder);
    for (const QString &found : m_folders) {
        // The comparison is exact, so both sides must carry the closing separator.
        if (registered.contains(withSeparator(found)))
            continue;
        // A drive's root folder has no name of its own: its path names its portfolio.
        QString name = QFileInfo(found).fileName();
        if (name.isEmpty())
            name = found;
        m_store->AddDirectory(kMetaStockFoldersSource, withSeparator(found), name);
    }
}
