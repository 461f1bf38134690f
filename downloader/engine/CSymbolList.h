#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QString>
#include <QStringList>

#include <functional>

// A symbol-list file (.tkh) as the engine reads it: its header values and, per security, the
// name, the symbol in the list's MetaStock folder and the download symbol, kept parallel.
// The shell owns the file format; the engine reads lists through ISymbolListFiles.
class CSymbolList
{
public:
    QString GetServerName() const { return m_strServerName; }
    QString GetMetaStockFolder() const { return m_strMetaStockFolder; }   // absolute
    QString GetAsciiFolder() const { return m_strAsciiFolder; }           // absolute

    QString m_strServerName = QStringLiteral("Yahoo USA");
    QString m_strMetaStockFolder;
    QString m_strAsciiFolder;
    int m_nServer = -1;
    int m_nMetaStockByLetter = 0;
    int m_nTextByLetter = 0;
    CStringArrayEx m_names;            // first lines
    CStringArrayEx m_storeSymbols;     // second lines
    CStringArrayEx m_downloadSymbols;  // third lines
};

// The shell's symbol-list files as the engine reaches them.
class ISymbolListFiles
{
public:
    virtual ~ISymbolListFiles() = default;
    // False when the file cannot be opened or read (the list is then left as it was). With
    // skipSymbolCheck clear, securities missing from the list's MetaStock folder are left out;
    // filter is the run's redownload flag.
    virtual bool Read(const QString &path, bool skipSymbolCheck, bool filter, CSymbolList &list) = 0;
    // Creates or overwrites the file with the list's header and securities.
    virtual bool Write(const QString &path, const CSymbolList &list) = 0;
    // How a Change ended: the list written with edit's change, left as it was (edit answered
    // false), not read, or written neither before nor after edit's change (see Change).
    enum class Changed { Written, Unchanged, Unreadable, Unwritable, WriteFailed };
    // Reads the list (every security, unfiltered), lets edit change it and writes it back when
    // edit answers true, as one change that no other writer of the list comes between. Before edit
    // changes anything outside the list (a MetaStock folder, a text file) it asks writable()
    // whether the list can take the change: the list is written back as it was read, which a
    // read-only list, a full disk or another program's change meanwhile refuses. When edit then
    // gives up the answer is Unwritable; WriteFailed when edit's change could not be written
    // after all, whatever edit changed outside the list staying changed.
    using Edit = std::function<bool(CSymbolList &list, const std::function<bool()> &writable)>;
    virtual Changed Change(const QString &path, const Edit &edit)
    {
        CSymbolList list;
        if (!Read(path, true, false, list))
            return Changed::Unreadable;
        const CSymbolList read = list;
        bool refused = false;
        const auto writable = [&] {
            refused = !Write(path, read);
            return !refused;
        };
        if (!edit(list, writable))
            return refused ? Changed::Unwritable : Changed::Unchanged;
        return Write(path, list) ? Changed::Written : Changed::WriteFailed;
    }
    // The lists of the portfolio the program has open: other lists whose downloads may write to
    // the same folders as one of them. Empty where none is known.
    virtual QStringList PortfolioLists() { return {}; }
};
