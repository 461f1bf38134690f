#pragma once

#include "downloader/base/CStringArrayEx.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/metastock/MetaStockFolderLock.h"

#include <QByteArray>
#include <QString>

// In a namespace of its own while the download engine keeps a data class of the same name for
// its list seam (CSymbolListFiles copies between the two).
namespace TickhaulApp {

// Keeps every other Tickhaul from writing a symbol list of the folder that holds path for as
// long as it lives (the folder's lock: the lists are replaced whole under their names). Waits
// for another holder as a MetaStock folder's writers do; Held() says whether the lock was got
// (or the file system keeps no locks). For a list kept in its own MetaStock folder, a security
// the holding thread adds or deletes there meanwhile goes under the lock it holds.
class SymbolListLock
{
public:
    explicit SymbolListLock(const QString &path);
    bool Held() const { return m_lock.Result() == 0; }

private:
    MetaStockFolderLock m_lock;
};

// A symbol-list file (.tkh): eleven header lines (version, count, folders, quote server,
// first-letter sub-folder flags, filter) and three lines per security (name, symbol in the
// MetaStock data, download symbol). Short-lived: construct, Read, use, perhaps Write again.
class CSymbolList
{
public:
    CSymbolList();
    virtual ~CSymbolList();

    void Reset();
    // False when the file cannot be opened; the object is then left as it was. With the
    // MetaStock check, securities already in the list's MetaStock data are left out; with the
    // filter, only securities whose download symbol is in the header's filter list are kept.
    bool Read(const QString &path, bool skipMetaStockCheck, bool useFilter);
    // Writes the list under the list lock. A list read from this path is not written over a
    // file that another program changed since (ChangedElsewhere then says so): the caller
    // merges or asks, and may then WriteOver.
    bool Write(const QString &path, const QString &filterText = {});
    bool WriteOver(const QString &path, const QString &filterText = {});
    // Write, for a caller that holds the list lock from its read on.
    bool WriteHeld(const QString &path, const QString &filterText = {});
    bool ChangedElsewhere() const { return m_bChangedElsewhere; }
    // The file's bytes as this list last read or wrote them; a list built anew takes them from
    // the list it stands for, so its write is checked the same way.
    QByteArray FileContent() const { return m_fileContent; }
    void ExpectFileContent(const QString &path, const QByteArray &content)
    {
        m_strFile = path;
        m_fileContent = content;
    }

    QString GetMetaStockFolder(bool absolute);
    QString GetAsciiFolder(bool absolute);
    void SetMetaStockFolder(const QString &folder);
    void SetAsciiFolder(const QString &folder);
    void SetServerName(const QString &name) { m_strServer = name; }
    QString GetServerName() const { return m_strServer; }
    void AddDownloadSymbol(const QString &symbol) { m_arrDownloadSymbols.Add(symbol); }
    void ClearEntries();
    // This list is the newer one; lines "New security: ..." and "Removed: ..." go to report.
    bool CompareForUpdate(const CSymbolList &oldList, CStringArrayEx &report);

    int GetCount() const { return m_arrNames.GetSize(); }

    CStringArrayEx m_arrNames;
    CStringArrayEx m_arrSymbols;
    CStringArrayEx m_arrDownloadSymbols;
    int m_iServer = 22;
    CStringArrayEx m_arrNewNames;
    CStringArrayEx m_arrNewSymbols;
    CStringArrayEx m_arrNewDownloadSymbols;
    CMetaStockWriter m_writer;
    QString m_strMetaStockFolder;
    QString m_strAsciiFolder;
    QString m_strVersion;
    QString m_strCount;
    QString m_strFile;
    QString m_strServer;
    int m_bMetaStockSubDirs = 0;
    int m_bAsciiSubDirs = 0;
    int m_iExtra = 0;
    QString m_strMetaStockRoot;
    QString m_strAsciiRoot;
    CStringArrayEx m_arrFilter;   // header line 7 split at ";"

    static constexpr char16_t ProgramVersion[] = u"Tickhaul V7.1";
    static constexpr char16_t Reserved[] = u"Reserved";
    static constexpr char16_t DefaultServer[] = u"Yahoo USA";
    static constexpr int DefaultServerIndex = 22;

private:
    QByteArray m_fileContent;
    bool m_bChangedElsewhere = false;

    static QString resolve(QString &folder, const QString &root, bool absolute);
};

} // namespace TickhaulApp
