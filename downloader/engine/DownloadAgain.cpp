#include "downloader/engine/DownloadAgain.h"

#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/metastock/MetaStockErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace DownloadAgain {

namespace {

const QString MissingList = QStringLiteral("The symbol list does not exist!");

// Why a change of the folder was refused: the holder of a lock kept past the wait, a folder that
// cannot be written (whose files' codes would blame another program), else the library's text.
QString refusalText(const QString &folder, int32_t code)
{
    if (code != MsError::LockViolation && QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable())
        return QStringLiteral("The folder %1 cannot be written.").arg(QDir::toNativeSeparators(folder));
    return MetaStockFailureText(code);
}

// Deletes the security from the folder, and with letter sub-folders from its overflow folder
// ("1") when the first does not hold it. 0 when it is gone or was not there; else the failure,
// whose text (naming a holder) is kept in why.
int32_t deleteFromFolder(const QString &folder, const QString &symbol, bool byLetter, QString &why)
{
    int32_t failure = 0;
    for (const QString &candidate : byLetter ? QStringList{folder, folder + u'1'} : QStringList{folder}) {
        CMetaStockWriter writer;
        int32_t result = writer.OpenDirectory(candidate);
        if (result >= 0)
            result = writer.DeleteSecurity(symbol);
        writer.CloseDirectory();
        if (result >= 0)
            return 0;
        if (MetaStockChangeRefused(result) && failure == 0) {
            failure = result;
            why = refusalText(candidate, result);
        }
    }
    return failure;
}

} // namespace

// The name keeps its case: on a case-sensitive file system the next download again finds the
// list it came from only by its own name.
QString TemporaryListName(const QString &listFile)
{
    QString name = listFile;
    if (!name.endsWith(QLatin1String("tk"), Qt::CaseInsensitive))
        name.chop(1);
    return name;
}

bool IsTemporaryList(const QString &listFile)
{
    return listFile.endsWith(QLatin1String(".tk"), Qt::CaseInsensitive);
}

QList<CDownloadErrorLog::Entry> WorkingEntries(CDownloadErrorLog &log, int kind)
{
    QList<CDownloadErrorLog::Entry> entries;
    if (kind == Errors || kind == ErrorsAndWarnings)
        entries += log.Errors();
    if (kind == Warnings || kind == ErrorsAndWarnings)
        entries += log.Warnings();
    return entries;
}

void BuildAgainLists(CDownloadErrorLog &log, int kind, ISymbolListFiles &files, CStringArrayEx &againLists,
                     const std::function<void()> &step)
{
    const QList<CDownloadErrorLog::Entry> entries = WorkingEntries(log, kind);

    for (const auto &entry : std::as_const(entries)) {
        if (entry.listFile != QLatin1String("-") && !entry.listFile.isEmpty())
            QFile::remove(TemporaryListName(entry.listFile));
    }

    const auto listOf = [](const CDownloadErrorLog::Entry &entry) {
        QString list = entry.listFile;
        if (list == QLatin1String("-") || list.isEmpty())
            return QString();
        if (list.toLower().endsWith(QLatin1String("tk")))
            list += u'h';
        return list;
    };
    // An error of a whole list (its request failed before any security was asked for) names
    // the list or no symbol: the whole list is downloaded again.
    QStringList wholeLists;
    for (const auto &entry : std::as_const(entries)) {
        const QString list = listOf(entry);
        if (entry.reason != MissingList && !list.isEmpty() && (entry.symbol == u"-" || entry.symbol == entry.listFile)
            && !wholeLists.contains(list))
            wholeLists << list;
    }

    CSymbolList source, again;
    QString current;            // the source list whose securities "again" collects
    bool currentRead = false;
    auto flush = [&] {
        if (current.isEmpty())
            return;
        // A list that could not be read, or none of whose securities is known, collects
        // nothing: no empty list is left behind to be "downloaded".
        if (!currentRead || again.m_downloadSymbols.isEmpty())
            return;
        const QString name = TemporaryListName(current);
        files.Write(name, again);
        againLists.append(name);
    };
    for (const QString &list : std::as_const(wholeLists)) {
        if (!againLists.contains(list))
            againLists.append(list);
    }
    for (const auto &entry : std::as_const(entries)) {
        if (step)
            step();
        if (entry.reason == MissingList) {
            if (!againLists.contains(entry.listFile))
                againLists.append(entry.listFile);
            continue;
        }
        const QString list = listOf(entry);
        if (list.isEmpty() || wholeLists.contains(list))
            continue;
        if (list != current) {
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

bool RemoveFromSymbolLists(const QList<CDownloadErrorLog::Entry> &checked, const CTextFormat &format,
                           ISymbolListFiles &files, QStringList &unreadableLists, QStringList &notRemoved,
                           const std::function<void()> &step)
{
    CQuoteTextFile namer(format);
    bool allRemoved = true;
    for (const auto &entry : checked) {
        // The list is read and written back as one change: a list another Tickhaul saves
        // meanwhile is neither written over nor left naming a security deleted here.
        const bool changed = files.Change(entry.listFile, [&](CSymbolList &list) {
            int j = list.m_downloadSymbols.Find(entry.symbol);
            if (j < 0)
                j = list.m_downloadSymbols.Find(entry.symbol.toLower());
            if (j < 0)
                j = list.m_downloadSymbols.Find(entry.symbol.toUpper());
            if (j >= 0) {
                const QString name = list.m_names.GetAtOr(j, QString());
                const QString symbol = list.m_storeSymbols.GetAtOr(j, QString());
                // The files the list's downloads stored, of whichever interval they were run with.
                QuoteListFields textFiles;
                textFiles.m_strTextFolder = list.GetAsciiFolder();
                textFiles.m_bTextByLetter = list.m_nTextByLetter == 1;
                textFiles.m_strListFile = entry.listFile;
                const QStringList textPaths = namer.SecurityPaths(textFiles, name, symbol);
                QString folder = list.GetMetaStockFolder();
                const bool byLetter = list.m_nMetaStockByLetter == 1;
                if (byLetter && !symbol.isEmpty())
                    folder += u'/' + symbol.left(1);
                // A folder that keeps the security keeps it listed, and its text file with it:
                // list, folder and files still agree.
                QString why;
                if (deleteFromFolder(folder, symbol, byLetter, why) != 0) {
                    notRemoved << entry.symbol + QStringLiteral(": ") + why;
                    allRemoved = false;
                    return false;
                }
                for (const QString &textFile : textPaths)
                    QFile::remove(textFile);
                list.m_names.removeAt(j);
                list.m_storeSymbols.removeAt(j);
                list.m_downloadSymbols.removeAt(j);
                return true;
            }
            return false;
        });
        if (!changed) {
            unreadableLists << entry.listFile;
            allRemoved = false;
        }
        if (step)
            step();
    }
    return allRemoved;
}

QString InspectInvalidSymbols(const QList<CDownloadErrorLog::Entry> &errors, ISymbolListFiles &files,
                              const std::function<void()> &step)
{
    QString report;
    // Without the look-up site nothing can be inspected: say which setting is missing.
    if (const QString missing = ServiceHosts::MissingSetting(InspectUrl(QString())); !missing.isEmpty())
        return ServiceHosts::MissingHostText(missing) + u'\n';
    CWebSession session;
    for (const auto &entry : errors) {
        if (step)
            step();
        QString answer;
        session.ReadUrl(InspectUrl(entry.symbol), answer, QString(), nullptr);
        const QString changed = ChangedSymbol(answer);
        if (changed.isEmpty())
            continue;
        report += entry.symbol + QStringLiteral(" is no longer valid. It has changed to ") + changed + u'\n';
        // The list and the folder's index change together, the list held from its read on; a
        // folder that keeps the old symbol keeps the list's too, so the next run adds no second
        // security without the history.
        QString why;
        files.Change(entry.listFile, [&](CSymbolList &list) {
            const int j = list.m_storeSymbols.Find(entry.symbol);
            if (j < 0)
                return false;
            CMetaStockWriter writer;
            const QString folder = list.GetMetaStockFolder();
            int32_t renamed = writer.OpenDirectory(folder);
            if (renamed >= 0)
                renamed = writer.ChangeSecurity(entry.symbol, QStringLiteral("-1"), changed);
            writer.CloseDirectory();
            if (MetaStockChangeRefused(renamed)) {
                why = refusalText(folder, renamed);
                return false;
            }
            list.m_storeSymbols[j] = changed;
            list.m_downloadSymbols[j] = changed;
            return true;
        });
        if (!why.isEmpty())
            report += entry.symbol + QStringLiteral(" was not renamed to ") + changed
                + QStringLiteral(": its MetaStock folder could not be changed. ") + why + u'\n';
    }
    return report;
}

QString InspectUrl(const QString &symbol)
{
    return ServiceHosts::SnapshotSite(QStringLiteral("us")) + QStringLiteral("/d/quotes.csv?s=")
           + QString::fromLatin1(QUrl::toPercentEncoding(symbol)) + QStringLiteral("&f=e1");
}

QString ChangedSymbol(const QString &answer)
{
    if (!answer.contains(QLatin1String("Ticker symbol has changed to")))
        return {};
    const qsizetype bracket = answer.indexOf(u'>');
    QString symbol = bracket < 0 ? answer : answer.mid(bracket + 1);
    symbol.remove(u'"');
    symbol.remove(QLatin1String("</a>"));
    symbol = symbol.trimmed();
    // The answer goes into symbol lists and MetaStock folders: only a symbol such as those hold
    // is taken, 1 to 14 printable characters without the lists' separators.
    if (symbol.isEmpty() || symbol.size() > 14)
        return {};
    for (const QChar c : std::as_const(symbol)) {
        if (!c.isPrint() || c == u'|' || c == u';')
            return {};
    }
    return symbol;
}

} // namespace DownloadAgain
