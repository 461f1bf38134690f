/*
 * Walks a portfolio's symbol lists in order, notes the symbols an earlier list already held, and
 * keeps them as row texts and as occurrences for a semicolon-separated export. FindDuplicates has
 * to run first, since Export works from the stored occurrences and writes only the header without
 * them. RemoveRow takes the symbol and the list path back out of the row text, so building and
 * cutting the texts depend on the same separators. A removal leaves the stored rows and
 * occurrences as they are until the next search.
 */
#include "downloader/quotefiles/DuplicateSecurities.h"

#include "downloader/base/CStringArrayEx.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/SymbolListFiles.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QIODevice>

#include <algorithm>

namespace {

const QString RowSeparator = QStringLiteral(" - ");
const QString OccurrenceSeparator = QStringLiteral(" | ");

QString piece(const QString &text, const QString &separator, int index)
{
    CStringArrayEx pieces;
    TextHelpers::SplitText(text, pieces, separator);
    return pieces.GetAtOr(index, QString());
}

} // namespace

const QString DuplicateSecurities::ExportHeader = QStringLiteral("Exchange;Name;RIC;ISIN;Last;Volume");

void DuplicateSecurities::FindDuplicates(const QString &portfolioFile, const Step &onList)
{
    m_rows.clear();
    m_occurrences.clear();
    QStringList lists;
    m_files.ReadPortfolio(portfolioFile, lists);
    QStringList seenSymbols, seenLists;
    for (const QString &path : lists) {
        SymbolListData list;
        if (m_files.ReadList(path, list)) {
            for (const QString &symbol : list.symbols) {
                // indexOf gives the first list that held the symbol. With X in lists A, B and C, B
                // is paired with A and C is paired with A again, so the text for A is stored
                // twice.
                const qsizetype d = seenSymbols.indexOf(symbol);
                if (d < 0)
                    continue;
                m_rows.append(symbol + RowSeparator + path);
                m_rows.append(symbol + RowSeparator + seenLists.at(d));
                m_occurrences.append(path + OccurrenceSeparator + symbol);
                m_occurrences.append(seenLists.at(d) + OccurrenceSeparator + symbol);
            }
            // Added after the list's own check, so repeats within one list are not reported.
            for (const QString &symbol : list.symbols) {
                // The two lists grow together: position d of one names the list of the symbol at
                // position d of the other.
                seenSymbols.append(symbol);
                seenLists.append(path);
            }
        }
        if (onList)
            onList();
    }
}

QString DuplicateSecurities::RowListPath(const QString &rowText)
{
    return piece(rowText, RowSeparator, 1);
}

bool DuplicateSecurities::RemoveRow(const QString &rowText)
{
    const QString symbol = piece(rowText, RowSeparator, 0);
    const QString path = RowListPath(rowText);
    SymbolListData list;
    if (!m_files.ReadList(path, list))
        return false;
    const qsizetype k = list.symbols.indexOf(symbol);
    // A symbol no longer in the list counts as removed. The same row text can occur twice, so a
    // second removal ends here without touching the folder.
    if (k < 0)
        return true;
    list.RemoveAt(k);
    m_files.WriteList(path, list);
    // The folder as resolved against the MetaStock root, as the export reads it: a relative
    // folder text would otherwise name a folder below the program's working folder.
    CMetaStockWriter writer;
    if (writer.OpenDirectory(list.resolvedMetaStockFolder) >= 0) {
        writer.DeleteSecurity(symbol);
        writer.CloseDirectory();
    }
    return true;
}

QString DuplicateSecurities::ExchangeOf(const QString &listPath)
{
    QString name = TextHelpers::GetFileNameFromPath(listPath, true);
    // Lists that split one exchange by letters get the same name this way: "Nyse a-k" and "Nyse
    // l-z" both become "Nyse ", the blank included. The match is case-sensitive, so "A-K" stays.
    for (const char *range : {"a-k", "l-z", "a-h", "i-r", "s-z"})
        name.remove(QString::fromLatin1(range));
    return name;
}

QString DuplicateSecurities::ExportNumber(double value)
{
    return QString::number(value, 'f', 2).replace(u'.', u',');
}

bool DuplicateSecurities::Export(QIODevice &device, const Step &onText)
{
    auto writeLine = [&device](const QString &line) {
        return device.write((line + QStringLiteral("\r\n")).toUtf8()) >= 0;
    };
    bool written = writeLine(ExportHeader);
    // Sorting brings the occurrences of one list together, so the loop below reads a list and
    // opens its folder once per run of equal list texts. It also puts repeated occurrences next to
    // each other, which the check for repeats relies on.
    std::stable_sort(m_occurrences.begin(), m_occurrences.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });

    QString previousListText, previousSymbol, previousExchange, exchange, name, downloadSymbol;
    SymbolListData list;
    CMetaStockReader reader;
    bool folderOpen = false;
    for (const QString &text : std::as_const(m_occurrences)) {
        if (onText)
            onText();
        const QString listText = piece(text, QStringLiteral("|"), 0);
        QString symbol = piece(text, QStringLiteral("|"), 1);
        // Cutting at the bare bar leaves the separator's blanks on both parts: "a.lst | XYZ" gives
        // "a.lst " and " XYZ".
        while (symbol.startsWith(u' '))
            symbol.remove(0, 1);
        if (listText != previousListText || previousListText.isEmpty()) {
            // The list text ends in the blank before "|", which no file name has.
            const QString path = listText.endsWith(u' ') ? listText.chopped(1) : listText;
            // Emptied first, so that a list that cannot be read does not leave the symbols and
            // folder of the previous one in use.
            list = SymbolListData();
            m_files.ReadList(path, list);
            previousListText = listText;
            exchange = ExchangeOf(path);
            if (folderOpen)
                reader.CloseDirectory();
            folderOpen = reader.OpenDirectory(list.resolvedMetaStockFolder) >= 0;
        }
        // A security that is not in its folder (removed, or a missing folder) exports as no trade.
        float close = 0.0f, volume = 0.0f;
        if (folderOpen && reader.FindSecurity(symbol) >= 0) {
            // Stepping back one record from the end makes the next read deliver the last record,
            // the latest price stored.
            reader.GotoEnd();
            reader.SkipRecords(-1);
            if (reader.ReadNextRecord() >= 0) {
                close = reader.GetClose();
                volume = reader.GetVolume();
            }
        }
        const qsizetype k = list.symbols.indexOf(symbol);
        if (k >= 0) {
            // A semicolon inside the name would shift the columns after it.
            name = list.names.value(k).replace(u';', u' ');
            downloadSymbol = list.downloadSymbols.value(k);
        }
        // Only neighbours are compared, and by exchange rather than by path, so a symbol that
        // successive occurrences give for two letter ranges of one exchange is written once.
        if (exchange == previousExchange && symbol == previousSymbol)
            continue;
        QString line = exchange + u';' + name + u';' + downloadSymbol + u';' + symbol + u';';
        // The volume decides: a last record without volume exports as 0;0 even when it has a
        // close.
        if (volume > 0)
            line += ExportNumber(close) + QStringLiteral("; ") + ExportNumber(volume);
        else
            line += QStringLiteral("0;0");
        // The write stands before && so that later lines are still attempted after one has failed,
        // while the failure stays in the result.
        written = writeLine(line) && written;
        previousSymbol = symbol;
        previousExchange = exchange;
    }
    if (folderOpen)
        reader.CloseDirectory();
    return written;
}
