/*
 * Takes the texts of test result rows apart to build symbol lists and gap-filling downloads.
 * SymbolOfName supplies the symbol for both, while the folder is cut in two ways: at the first
 * blank for a list, at the first "(" for a download.
 */
#include "downloader/quotefiles/TestResultRows.h"

#include "downloader/quotefiles/TextHelpers.h"

#include <QFileInfo>

namespace TestResultRows {

QString SymbolOfName(const QString &name)
{
    const qsizetype blank = name.indexOf(u' ');
    QString symbol = blank < 0 ? name : name.left(blank);
    while (symbol.endsWith(u' '))
        symbol.chop(1);
    return symbol;
}

QString ListFolderOfName(const QString &name)
{
    const qsizetype blank = name.indexOf(u' ');
    QString folder = blank < 0 ? QString() : name.mid(blank + 1);
    folder.remove(u'(');
    folder.remove(u')');
    return folder;
}

SymbolListData SymbolListOfRows(const QStringList &names)
{
    SymbolListData list;
    if (names.isEmpty())
        return list;
    // The parentheses go first, since a closing one would hide the trailing backslash. Later rows
    // add symbols only; their folders are not looked at.
    list.metaStockFolder = TextHelpers::StripTrailingBackslash(ListFolderOfName(names.first()));
    list.resolvedMetaStockFolder = list.metaStockFolder;
    for (const QString &name : names) {
        const QString symbol = SymbolOfName(name);
        if (list.symbols.contains(symbol))
            continue;
        list.names.append(symbol);
        list.symbols.append(symbol);
        list.downloadSymbols.append(symbol);
    }
    return list;
}

// "/Data/My.TKH" becomes "/Data/my.tkh": lowering the name first lets an extension in any case be
// found and cut before ".tkh" is added.
QString SymbolListFileName(const QString &chosenPath)
{
    // Only the file name goes to lower case: the folders of the path are matched with case here.
    const QFileInfo info(chosenPath);
    QString name = info.fileName().toLower();
    if (name.endsWith(QStringLiteral(".tkh")))
        name.chop(4);
    name += QStringLiteral(".tkh");
    // Measured on the name as chosen, not on the changed one, whose length may differ.
    const QString folder = chosenPath.left(chosenPath.size() - info.fileName().size());
    return folder + name;
}

bool IsGapRow(const QString &message)
{
    // Eleven characters are "Error: " (7) and a four-digit number.
    const QString head = message.left(11);
    for (int n = 1000; n <= 1008; ++n) {
        if (head == QStringLiteral("Error: ") + QString::number(n))
            return true;
    }
    return message.contains(QStringLiteral("Large gap"));
}

GapFillList GapOfRow(const QString &name, int date)
{
    GapFillList gap;
    gap.symbol = SymbolOfName(name);
    const qsizetype open = name.indexOf(u'(');
    gap.folder = open < 0 ? QString() : name.mid(open + 1);
    gap.folder.remove(u')');
    // The finding's text shows the date in the user's format; the download needs it as the
    // record holds it.
    if (date > 0) {
        // One day serves as both ends: 20240105 gives "20240105" twice.
        gap.from = QString::number(date);
        gap.to = gap.from;
    }
    return gap;
}

} // namespace TestResultRows
