/*
 * Answers reads of portfolios and symbol lists from two hash maps keyed by the exact path string,
 * which a test fills directly or through addList. WriteList replaces the stored list, so a later
 * ReadList of that path sees it, and also logs the path.
 */
#pragma once

#include "downloader/quotefiles/SymbolListFiles.h"

#include <QHash>
#include <QStringList>

// Portfolios and symbol lists kept in memory; a path it does not know cannot be read.
class MemoryListFiles : public SymbolListFiles
{
public:
    bool ReadPortfolio(const QString &path, QStringList &lists) override
    {
        // An unknown path empties the caller's lists here, while ReadList leaves its output
        // untouched.
        lists = portfolios.value(path);
        return portfolios.contains(path);
    }
    bool ReadList(const QString &path, SymbolListData &list) override
    {
        if (!lists.contains(path))
            return false;
        list = lists.value(path);
        return true;
    }
    bool WriteList(const QString &path, const SymbolListData &list) override
    {
        lists[path] = list;
        written.append(path);
        return true;
    }

    void addList(const QString &path, const QStringList &symbols, const QString &folder = QString())
    {
        SymbolListData list;
        list.metaStockFolder = list.resolvedMetaStockFolder = folder;
        for (const QString &symbol : symbols) {
            // Symbol A gives "A Corp", "A" and "A.X", one entry at the same index of each list.
            list.names.append(symbol + QStringLiteral(" Corp"));
            list.symbols.append(symbol);
            list.downloadSymbols.append(symbol + QStringLiteral(".X"));
        }
        lists[path] = list;
    }

    QHash<QString, QStringList> portfolios;
    QHash<QString, SymbolListData> lists;
    // Paths in call order, repeats kept; addList adds none.
    QStringList written;
};
