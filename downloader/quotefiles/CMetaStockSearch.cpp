/*
 * Searches a folder, and if wanted its subfolders, for symbols that match a text or wildcard
 * pattern, one hit per call. SearchFirst builds the folder list and SearchNext goes on from the
 * last hit; both use walk, which loads one index after another until findMatch succeeds.
 * m_folderPosition, m_hitRow and m_loadedFolder hold the place between calls, so SearchFirst has
 * to come first. ShowResult copies the hit's fields and reports it to the view.
 */
#include "downloader/quotefiles/CMetaStockSearch.h"

#include "downloader/base/CStringArrayEx.h"
#include "platform/metastock/MetaStockNames.h"

#include <QDir>
#include <QFileInfo>

// Appends each folder ahead of its own subfolders, in name order, without the starting folder
// itself. Cancelling keeps what was already collected.
void CollectSubfolders(const QString &folderText, QStringList &list, const std::atomic_bool *cancel)
{
    if (cancel && *cancel)
        return;
    const QString folder = CMetaStockFolder::StripSeparator(folderText);
    // Links are not followed (a link back up the tree would never end). Folders with a dot in
    // their names are left out, which keeps hidden folders out too.
    const QFileInfoList children = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                              QDir::Name);
    for (const QFileInfo &child : children) {
        if (child.fileName().contains(u'.'))
            continue;
        const QString path = folder + u'/' + child.fileName();
        list.append(path);
        CollectSubfolders(path, list, cancel);
    }
}

void CollectFiles(const QString &pattern, QStringList &list)
{
    const QFileInfo info(QString(pattern).replace(u'\\', u'/'));
    const QFileInfoList files = info.dir().entryInfoList({info.fileName()}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString path = info.dir().path() + u'/' + file.fileName();
        // The list may already hold files from another pattern; a path is added just once.
        if (!list.contains(path))
            list.append(path);
    }
}

int CMetaStockSearch::findMatch(int after) const
{
    for (int row = after + 1; row < m_symbolsLower.size(); ++row) {
        const QString &symbol = m_symbolsLower.at(row);
        // Both sides are lower case, so case doesn't matter. The plain comparison lets a symbol
        // match its own text whatever WildMatch makes of its characters.
        if (symbol == m_searchText || CStringArrayEx::WildMatch(symbol, m_searchText))
            return row;
    }
    return -1;
}

void CMetaStockSearch::showStatus(int position)
{
    m_statusText = QStringLiteral("Scanning directories... ") + QString::number(position + 1)
        + QStringLiteral(" of ") + QString::number(m_folders.size());
    // The view is optional; m_statusText is kept up to date without one.
    if (m_view && m_bShowWindow) {
        m_view->SetTitle(m_strTitle);
        m_view->SetStatus(m_statusText, m_folders.at(position));
    }
}

int32_t CMetaStockSearch::SearchFirst(const QString &searchText, const QString &rootFolder,
                                      ISearchSecuritiesView *view)
{
    m_view = view;
    if (m_view && m_bShowWindow)
        m_view->SetTitle(m_strTitle);
    m_searchText = searchText.toLower();
    m_folders.clear();
    m_hitRow = -1;
    m_folderPosition = -1;
    m_loadedFolder.clear();
    m_folders.append(StripSeparator(rootFolder));
    if (m_bIncludeSubfolders) {
        m_statusText = QStringLiteral("Searching for sub folders... Please wait!");
        if (m_view && m_bShowWindow)
            m_view->SetStatus(m_statusText, m_folders.first());
        CollectSubfolders(m_folders.first(), m_folders);
    }
    return walk(false);
}

int32_t CMetaStockSearch::SearchNext()
{
    return walk(true);
}

int32_t CMetaStockSearch::walk(bool continueLoaded)
{
    int start = continueLoaded ? qMax(m_folderPosition, 0) : 0;
    for (int i = start; i < m_folders.size(); ++i) {
        showStatus(i);
        m_folderPosition = i;
        const QString folder = StripSeparator(m_folders.at(i));
        // Goes on in the rows still in memory: after a hit in row 3 the search resumes at row 4,
        // without loading the index again. This relies on the rows outlasting the CloseIndexFile
        // call in ShowResult.
        if (continueLoaded && i == start && folder == m_loadedFolder && m_hitRow >= 0) {
            m_hitRow = findMatch(m_hitRow);
            if (m_hitRow >= 0)
                break;
            continue;
        }
        m_hitRow = -1;
        // A folder without a master file is passed over, whereas an index that fails to load ends
        // the walk with its error.
        if (!MetaStockFile::Exists(folder, MetaStockNames::Master))
            continue;
        const int32_t loaded = LoadIndex(folder);
        if (loaded < 0)
            return loaded;
        m_loadedFolder = folder;
        m_hitRow = findMatch(-1);
        if (m_hitRow >= 0)
            break;
    }
    return ShowResult();
}

int32_t CMetaStockSearch::ShowResult()
{
    // Also how SearchNext reports that no hits are left; the fields of the previous hit stay as
    // they were.
    if (m_hitRow == -1) {
        CloseIndexFile();
        return MsError::NameMissing;
    }
    m_strSymbol = m_symbols.at(m_hitRow);
    m_strName = m_names.at(m_hitRow);
    m_strDataPath = m_dataPaths.at(m_hitRow);
    m_strPeriodicity = m_periodicities.at(m_hitRow);
    m_strFirstDate = m_firstDates.at(m_hitRow);
    m_strLastDate = m_lastDates.at(m_hitRow);
    if (m_view && m_bShowWindow)
        m_view->AddHit(m_strName, m_strSymbol, QFileInfo(m_strDataPath).path());
    CloseIndexFile();
    return 0;
}

int32_t CMetaStockSearch::Close()
{
    CloseIndexFile();
    return 0;
}

int32_t CMetaStockSearch::CloseWindow()
{
    // Only forgets the view, without deleting it; a later search reports nothing to it unless
    // SearchFirst is given one again.
    m_view = nullptr;
    return 0;
}
