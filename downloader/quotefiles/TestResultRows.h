#pragma once

#include "downloader/quotefiles/SymbolListFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

// One gap-filling download the test results ask for: a symbol of a folder, with the dates
// the finding names (empty for the whole range).
struct GapFillList
{
    QString symbol;
    QString folder;
    QString from;
    QString to;
};

// The texts of the price-data test's result rows: a name "SYMBOL (folder)" and a message.
namespace TestResultRows {

// The symbol: the name up to its first blank.
QString SymbolOfName(const QString &name);
// The folder of a new symbol list: what follows the name's first blank, without parentheses.
QString ListFolderOfName(const QString &name);
// A new symbol list of the rows' symbols, each once, under the folder of the first row.
SymbolListData SymbolListOfRows(const QStringList &names);
// The chosen file name of a new symbol list with the extension ".tkh" once, in lower case.
QString SymbolListFileName(const QString &chosenPath);
// Whether a row asks for a gap-filling download ("Error: 1000" to "Error: 1008", "Large gap").
bool IsGapRow(const QString &message);
// The download of a row: symbol, folder after the first "(", and the day of the record the
// finding names (yyyymmdd) as both first and last date; no dates when that day is 0.
GapFillList GapOfRow(const QString &name, int date);

} // namespace TestResultRows
