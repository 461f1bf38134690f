#pragma once

#include "platform/metastock/CMetaStockFolder.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

// What the search shows while it runs: the "Searching Securities" window of the split tool,
// or nothing. The window itself belongs to that tool.
class ISearchSecuritiesView
{
public:
    virtual ~ISearchSecuritiesView() = default;
    virtual void SetTitle(const QString &title) = 0;
    virtual void SetStatus(const QString &status, const QString &folder) = 0;
    virtual void AddHit(const QString &name, const QString &symbol, const QString &folder) = 0;
};

// Finds every MetaStock folder below a root whose index holds a symbol (or a symbol pattern
// with "*" and "?"), one hit at a time.
class CMetaStockSearch : public CMetaStockFolder
{
public:
    CMetaStockSearch() = default;

    int32_t SearchFirst(const QString &searchText, const QString &rootFolder, ISearchSecuritiesView *view);
    int32_t SearchNext();
    int32_t ShowResult();
    int32_t Close();
    int32_t CloseWindow();

    bool m_bIncludeSubfolders = true;
    bool m_bShowWindow = true;
    QString m_strTitle = QStringLiteral("Searching Securities...");

    int HitRow() const { return m_hitRow; }
    const QStringList &Folders() const { return m_folders; }

private:
    int findMatch(int after) const;
    int32_t walk(bool continueLoaded);
    void showStatus(int position);

    QString m_searchText;
    QStringList m_folders;
    int m_hitRow = -1;
    int m_folderPosition = -1;
    QString m_loadedFolder;
    QString m_statusText;
    ISearchSecuritiesView *m_view = nullptr;
};

// CollectSubfolders: every sub-folder of folder at any depth, each folder's children after it;
// folder links and folders with a "." in their names are left out.
// A set cancel flag ends the walk early.
void CollectSubfolders(const QString &folder, QStringList &list, const std::atomic_bool *cancel = nullptr);
// CollectFiles: the files matching the pattern's last part (wildcards allowed, case ignored),
// each appended once.
void CollectFiles(const QString &pattern, QStringList &list);
