/*
 * Pure text functions on symbols and table rows, with no state and no file access. ExportText and
 * ImportLines are no exact mirror: the export writes three fields per row, while the import reads
 * two chosen columns.
 */
#include "downloader/app/SymbolListEdits.h"

namespace SymbolListEdits {

QString DefaultAffix(const Row &first)
{
    const QString text = first.downloadSymbol.isEmpty() ? first.symbol : first.downloadSymbol;
    // The first dot counts, so "ABC.X.DE" gives ".X.DE".
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? text : text.mid(dot);
}

QString ChangeAffix(QString symbol, const QString &affix, bool suffix, bool remove)
{
    if (suffix) {
        // Everything from the first dot goes before the new suffix is added: "VOD.L" with ".DE"
        // becomes "VOD.DE", not "VOD.L.DE".
        if (const qsizetype dot = symbol.indexOf(u'.'); dot >= 0)
            symbol = symbol.left(dot);
        // The suffix is dropped with the old one; "Remove" takes out what is left of it.
        if (remove)
            return affix.isEmpty() ? symbol : QString(symbol).remove(affix);
        return symbol + affix;
    }
    if (remove)
        return affix.isEmpty() ? symbol : symbol.remove(affix);
    return affix + symbol;
}

QString ExportText(const QList<Row> &rows, const QString &separator, bool noLineBreaks)
{
    const QString end = noLineBreaks ? separator : QStringLiteral("\n");
    QString text;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        text += row.name + separator + row.symbol + separator + row.downloadSymbol;
        if (i + 1 < rows.size())
            text += end;
    }
    return text;
}

QList<Row> ImportLines(const QStringList &lines, const ImportSettings &settings)
{
    const QString separator = settings.separator == u"T" ? QStringLiteral("\t") : settings.separator;
    QList<Row> rows;
    for (qsizetype i = settings.skipRows; i < lines.size(); ++i) {
        // An empty separator makes the whole line field 1.
        const QStringList fields = separator.isEmpty() ? QStringList{lines.at(i)} : lines.at(i).split(separator);
        // Columns count from 1 and list indexes from 0; value() gives an empty string for a column
        // the line lacks.
        const QString name = fields.value(settings.nameColumn - 1);
        const QString symbol = fields.value(settings.symbolColumn - 1);
        // The symbol also serves as the download symbol: "Acme;ACM" becomes Acme, ACM, ACM.
        rows << Row{name, symbol, symbol};
    }
    return rows;
}

} // namespace SymbolListEdits
