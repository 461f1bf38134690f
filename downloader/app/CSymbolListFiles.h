#pragma once

#include "downloader/engine/CSymbolList.h"
#include "downloader/quotefiles/SymbolListFiles.h"

namespace TickhaulApp {
class CSymbolList;
}

// The shell's symbol-list and portfolio files as the download engine and the data tools reach
// them: both seams read and write through the shell's own list class.
class CSymbolListFiles : public ISymbolListFiles, public SymbolListFiles
{
public:
    // The list as the engine reads it: its folders absolute, the default folders where it names none.
    static void FromFile(TickhaulApp::CSymbolList &file, CSymbolList &list);
    bool Read(const QString &path, bool skipSymbolCheck, bool filter, CSymbolList &list) override;
    bool Write(const QString &path, const CSymbolList &list) override;
    // Under the list lock from the read to the write; the header lines stay as they were.
    Changed Change(const QString &path, const Edit &edit) override;
    // The lists of the portfolio last opened in the main window.
    QStringList PortfolioLists() override;

    bool ReadPortfolio(const QString &path, QStringList &lists) override;
    bool ReadList(const QString &path, SymbolListData &list) override;
    bool WriteList(const QString &path, const SymbolListData &list) override;
};
