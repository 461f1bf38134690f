#include "downloader/engine/DownloadAgain.h"

#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/ServiceHosts.h"

#include <QFile>
#include <QFileInfo>

namespace DownloadAgain {

namespace {

const QString MissingList = QStringLiteral("The symbol list does not exist!");

QString lowerName(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.left(slash + 1) + path.mid(slash + 1).toLower();
}

} // namespace

QString TemporaryListName(const QString &listFile)
{
    QString name = lowerName(listFile);
    if (!name.endsWith(QLatin1String("tk")))
        name.chop(1);
    return name;
}

void BuildAgainLists(CDownloadErrorLog &log, int kind, ISymbolListFiles &files, CStringArrayEx &againLists,
                     const std::function<void()> &step)
{
    QList<CDownloadErrorLog::Entry> entries;
    if (kind == Errors || kind == ErrorsAndWarnings)
        entries += log.Errors();
    if (kind == Warnings || kind == ErrorsAndWarnings)
        entries += log.Warnings();

    for (const auto &entry : std::as_const(entries)) {
        if (entry.listFile != QLatin1String("-") && !entry.listFile.isEmpty())
            QFile::remove(TemporaryListName(entry.listFile));
    }

    CSymbolList source, again;
    QString current;            // the source list whose securities "again" collects
    bool currentRead = false;
    auto flush = [&] {
        if (current.isEmpty())
            return;
        const QString name = TemporaryListName(current);
        // A list that could not be read collects nothing.
        if (currentRead)
            files.Write(name, again);
        againLists.append(name);
    };
    for (const auto &entry : std::as_const(entries)) {
        if (step)
            step();
        if (entry.reason == MissingList) {
            if (!againLists.contains(entry.listFile))
                againLists.append(entry.listFile);
            continue;
        }
        QString list = entry.listFile;
        if (list == QLatin1String("-") || list.isEmpty())
            continue;
        if (list.toLower().endsWith(QLatin1String("tk")))
            list += u'h';
        if (lowerName(list) != lowerName(current)) {
            flush();
            source = CSymbolList();
            currentRead = files.Read(list, true, false, source);
            again = source;
            again.m_names.clear();
            again.m_storeSymbols.clear();
            again.m_downloadSymbols.clear();
            current = list;
        }
        const int j = source.m_downloadSymbols.Find(entry.symbol);
        if (currentRead && j >= 0) {
            again.m_names.append(source.m_names.GetAtOr(j, QString()));
            again.m_storeSymbols.append(source.m_storeSymbols.GetAtOr(j, QString()));
            again.m_downloadSymbols.append(source.m_downloadSymbols.at(j));
        }
    }
    flush();
}

QString InspectUrl(const QString &symbol)
{
    return ServiceHosts::SnapshotSite(QStringLiteral("us")) + QStringLiteral("/d/quotes.csv?s=") + symbol
           + QStringLiteral("&f=e1");
}

QString ChangedSymbol(const QString &answer)
{
    if (!answer.contains(QLatin1String("Ticker symbol has changed to")))
        return {};
    const qsizetype bracket = answer.indexOf(u'>');
    QString symbol = bracket < 0 ? answer : answer.mid(bracket + 1);
    symbol.remove(u'"');
    symbol.remove(QLatin1String("</a>"));
    return symbol.trimmed();
}

} // namespace DownloadAgain
