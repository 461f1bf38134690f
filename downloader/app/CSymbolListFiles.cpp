/*
 * Translates between the shell's list class, which reads and writes the file, and the structures
 * callers pass: the engine's ::CSymbolList and SymbolListData. A read fills a local file object
 * and copies its fields out; a write fills one and saves it. Nothing is kept between calls. Change
 * takes the list lock itself and holds it across its reads, the caller's edit and the final write.
 */
#include "downloader/app/CSymbolListFiles.h"

#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/base/TickhaulProfile.h"

bool CSymbolListFiles::Read(const QString &path, bool skipSymbolCheck, bool filter, ::CSymbolList &list)
{
    TickhaulApp::CSymbolList file;
    // On failure list stays as the caller passed it, since the file is read into an object of its
    // own first.
    if (!file.Read(path, skipSymbolCheck, filter))
        return false;
    FromFile(file, list);
    return true;
}

void CSymbolListFiles::FromFile(TickhaulApp::CSymbolList &file, ::CSymbolList &list)
{
    list.m_strServerName = file.GetServerName();
    list.m_nServer = file.m_iServer;
    list.m_strMetaStockFolder = file.GetMetaStockFolder(true);
    list.m_strAsciiFolder = file.GetAsciiFolder(true);
    list.m_nMetaStockByLetter = file.m_bMetaStockSubDirs;
    list.m_nTextByLetter = file.m_bAsciiSubDirs;
    list.m_names = file.m_arrNames;
    list.m_storeSymbols = file.m_arrSymbols;
    list.m_downloadSymbols = file.m_arrDownloadSymbols;
}

bool CSymbolListFiles::Write(const QString &path, const ::CSymbolList &list)
{
    // Starts from a fresh object, not from what path holds; of the server only the name is handed
    // on, not m_nServer.
    TickhaulApp::CSymbolList file;
    file.SetServerName(list.m_strServerName);
    file.SetMetaStockFolder(list.m_strMetaStockFolder);
    file.SetAsciiFolder(list.m_strAsciiFolder);
    file.m_bMetaStockSubDirs = list.m_nMetaStockByLetter;
    file.m_bAsciiSubDirs = list.m_nTextByLetter;
    file.m_arrNames = list.m_names;
    file.m_arrSymbols = list.m_storeSymbols;
    file.m_arrDownloadSymbols = list.m_downloadSymbols;
    return file.Write(path);
}

ISymbolListFiles::Changed CSymbolListFiles::Change(const QString &path, const Edit &edit)
{
    const TickhaulApp::SymbolListLock lock(path);
    if (!lock.Held())
        return Changed::Unreadable;
    // The file is read twice: file keeps the header values for writing back, and list is the
    // engine's form for edit. Only the names and the two symbol arrays are taken over afterwards,
    // so a folder or server changed in list has no effect.
    TickhaulApp::CSymbolList file;
    ::CSymbolList list;
    if (!file.Read(path, true, false) || !Read(path, true, false, list))
        return Changed::Unreadable;
    bool refused = false;
    // The list as it was read, written back: what refuses it refuses the change too.
    const auto writable = [&] {
        refused = !file.WriteHeld(path);
        return !refused;
    };
    // Unwritable needs both a refused trial write and an edit that gives up; an edit that returns
    // false for its own reasons gives Unchanged.
    if (!edit(list, writable))
        return refused ? Changed::Unwritable : Changed::Unchanged;
    file.m_arrNames = list.m_names;
    file.m_arrSymbols = list.m_storeSymbols;
    file.m_arrDownloadSymbols = list.m_downloadSymbols;
    return file.WriteHeld(path) ? Changed::Written : Changed::WriteFailed;
}

QStringList CSymbolListFiles::PortfolioLists()
{
    CStringArrayEx lists;
    CPortfolioFile::ReadLists(TickhaulProfile::GetProfileString(QStringLiteral("Directories"), QStringLiteral("IntradayDLList")),
                              lists);
    return lists;
}

bool CSymbolListFiles::ReadPortfolio(const QString &path, QStringList &lists)
{
    CStringArrayEx found;
    if (!CPortfolioFile::ReadLists(path, found))
        return false;
    lists = found;
    return true;
}

bool CSymbolListFiles::ReadList(const QString &path, SymbolListData &list)
{
    TickhaulApp::CSymbolList file;
    if (!file.Read(path, true, false))
        return false;
    // The folder as stored goes beside the resolved one, because WriteList puts only
    // metaStockFolder back.
    list.metaStockFolder = file.m_strMetaStockFolder;
    list.resolvedMetaStockFolder = file.GetMetaStockFolder(true);
    list.names = file.m_arrNames;
    list.symbols = file.m_arrSymbols;
    list.downloadSymbols = file.m_arrDownloadSymbols;
    return true;
}

bool CSymbolListFiles::WriteList(const QString &path, const SymbolListData &list)
{
    // Keep the header values of an existing file; only folder and securities change.
    TickhaulApp::CSymbolList file;
    // A failed read does not stop the write, so the same call can create a list.
    file.Read(path, true, false);
    file.SetMetaStockFolder(list.metaStockFolder);
    file.m_arrNames = list.names;
    file.m_arrSymbols = list.symbols;
    file.m_arrDownloadSymbols = list.downloadSymbols;
    return file.Write(path);
}
