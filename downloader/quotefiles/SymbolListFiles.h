#pragma once

#include <QString>
#include <QStringList>

// One symbol-list file (.tkh) as the data tools need it: its MetaStock folder and, per
// security, the name (first line), the symbol in the folder (second line) and the download
// symbol (third line), the three lists kept parallel.
struct SymbolListData
{
    QString metaStockFolder;          // as the list stores it
    QString resolvedMetaStockFolder;  // made absolute against the MetaStock root folder
    QStringList names;
    QStringList symbols;
    QStringList downloadSymbols;

    void RemoveAt(qsizetype i)
    {
        names.removeAt(i);
        symbols.removeAt(i);
        downloadSymbols.removeAt(i);
    }
};

// The symbol-list and portfolio files of the downloader's shell, reached through this seam so
// the data tools neither know their format nor need the shell to be tested.
class SymbolListFiles
{
public:
    virtual ~SymbolListFiles() = default;

    // The paths of the portfolio's lists whose flag is "1", in file order; false when unreadable.
    virtual bool ReadPortfolio(const QString &path, QStringList &lists) = 0;
    // Every security of the list, whether or not it exists in the folder; false when unreadable.
    virtual bool ReadList(const QString &path, SymbolListData &list) = 0;
    // Creates or overwrites the list file with the list's header and securities.
    virtual bool WriteList(const QString &path, const SymbolListData &list) = 0;
};
