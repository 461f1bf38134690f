#pragma once

#include "downloader/base/CStringArrayEx.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include <QString>

// In a namespace of its own while the download engine keeps a data class of the same name for
// its list seam (CSymbolListFiles copies between the two).
namespace TickhaulApp {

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
    bool Write(const QString &path, const QString &filterText = {});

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
    static QString resolve(QString &folder, const QString &root, bool absolute);
};

} // namespace TickhaulApp
