#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text work of the symbol-list editor, apart from its window: symbol prefixes and
// suffixes, the export of the table and the import of names and symbols from a text file.
namespace SymbolListEdits {

struct Row
{
    QString name;
    QString symbol;
    QString downloadSymbol;
};

// The affix the prefix/suffix dialog starts with: the first row's download symbol (or symbol)
// from its first "." on, or the whole text without a ".".
QString DefaultAffix(const Row &first);
// One symbol with the affix applied as a suffix or prefix, or removed.
QString ChangeAffix(QString symbol, const QString &affix, bool suffix, bool remove);

// The table as text: fields joined by the separator, rows ended by "\n" (or by the separator
// with noLineBreaks); the last row has no ending.
QString ExportText(const QList<Row> &rows, const QString &separator, bool noLineBreaks);

struct ImportSettings
{
    int nameColumn = 1;           // counted from 1
    int symbolColumn = 2;
    QString separator = QStringLiteral(";");   // "T" alone stands for a tab
    int skipRows = 0;
};
// One (name, symbol) pair per line after the skipped ones; missing fields are empty and
// nothing is trimmed, so an empty line gives an empty pair.
QList<Row> ImportLines(const QStringList &lines, const ImportSettings &settings);

} // namespace SymbolListEdits
