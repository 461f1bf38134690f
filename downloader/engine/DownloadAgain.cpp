#include "downloader/engine/DownloadAgain.h"

#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStorageInfo>
#include <QUrl>

#include <vector>

namespace DownloadAgain {

namespace {

const QString MissingList = QStringLiteral("The symbol list does not exist!");

// A text that begins a sentence.
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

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

// What a symbol list that could not be written is called, with the cause where the file system
// shows it.
QString unwritableList(const QString &path)
{
    const QFileInfo file(path);
    QString text = QStringLiteral("the symbol list ") + QDir::toNativeSeparators(path);
    if ((file.exists() && !file.isWritable()) || !QFileInfo(file.absolutePath()).isWritable())
        return text + QStringLiteral(" (it is read-only)");
    const QStorageInfo disk(file.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < file.size() + 4096)
        return text + QStringLiteral(" (its disk is full)");
    return text;
}

// Takes the lock a Tickhaul storing the text file holds, so none stores into it while it is
// deleted: one that waits for it then makes the file anew. False when another held it past the
// wait (why names the holder); a file that is not there, or cannot be opened, holds nothing.
bool lockTextFile(MetaStockFile &lock, const QString &path, QString &why)
{
    lock.KeepNoJournal();
    const int32_t locked = lock.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
    if (locked != MsError::LockViolation)
        return true;
    why = QStringLiteral("Its text file cannot be deleted: ") + MetaStockFailureText(locked);
    return false;
}

// A look-up of a symbol that did not give the server's answer: why, in a few words.
QString lookUpFailure(const CWebSession &session, const QString &shown)
{
    if (session.HttpStatus() >= 400)
        return QStringLiteral("the server answered with the error %1").arg(session.HttpStatus());
    if (session.PageRefused())
        return QStringLiteral("the server answered with a web page");
    const QString why = session.LastError().isEmpty() ? shown : session.LastError();
    return why.isEmpty() ? QStringLiteral("the server did not answer") : why;
}

// The last text a session showed: on a failed fetch, its cause.
class LastShown : public IStatusLine
{
public:
    void SetText(const QString &text) override { m_text = text; }
    QString Text() const override { return m_text; }

private:
    QString m_text;
};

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
                           QStringList &listsNotWritten, const std::function<void()> &step)
{
    CQuoteTextFile namer(format);
    bool allRemoved = true;
    for (const auto &entry : checked) {
        QString removedFrom;   // what went before the list was written: the folder, the text file
        // The list is read and written back as one change: a list another Tickhaul saves
        // meanwhile is neither written over nor left naming a security deleted here.
        const auto changed = files.Change(entry.listFile, [&](CSymbolList &list, const std::function<bool()> &writable) {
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
                // Nothing outside the list changes unless the list can take the change after.
                if (!writable()) {
                    notRemoved << entry.symbol + QStringLiteral(": ") + capitalized(unwritableList(entry.listFile))
                                      + QStringLiteral(" cannot be written.");
                    allRemoved = false;
                    return false;
                }
                // A folder or a text file that keeps the security keeps it listed, and the rest
                // with it: list, folder and files still agree.
                QString why;
                std::vector<MetaStockFile> textLocks(textPaths.size());
                bool textFilesFree = true;
                for (qsizetype k = 0; k < textPaths.size() && textFilesFree; ++k)
                    textFilesFree = lockTextFile(textLocks[size_t(k)], textPaths[k], why);
                if (!textFilesFree || deleteFromFolder(folder, symbol, byLetter, why) != 0) {
                    notRemoved << entry.symbol + QStringLiteral(": ") + why;
                    allRemoved = false;
                    return false;
                }
                removedFrom = QStringLiteral("the MetaStock folder ") + QDir::toNativeSeparators(folder);
                for (const QString &textFile : textPaths) {
                    if (QFile::remove(textFile))
                        removedFrom += QStringLiteral(" and its text file ") + QDir::toNativeSeparators(textFile);
                }
                for (MetaStockFile &textLock : textLocks)
                    textLock.Close();
                list.m_names.removeAt(j);
                list.m_storeSymbols.removeAt(j);
                list.m_downloadSymbols.removeAt(j);
                return true;
            }
            return false;
        });
        if (changed == ISymbolListFiles::Changed::Unreadable) {
            unreadableLists << entry.listFile;
            allRemoved = false;
        } else if (changed == ISymbolListFiles::Changed::WriteFailed) {
            listsNotWritten << entry.symbol + QStringLiteral(" was deleted from ") + removedFrom + QStringLiteral(", but ")
                                   + unwritableList(entry.listFile) + QStringLiteral(" could not be written and still names it.");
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
    LastShown shown;
    CWebSession session;
    // Only an answer of the server tells whether a symbol changed; the symbols whose look-up
    // failed, by the cause, are named in the report.
    session.ExpectQuotes(true);
    QMap<QString, QStringList> unchecked;
    qsizetype uncheckedCount = 0;
    for (const auto &entry : errors) {
        if (step)
            step();
        QString answer;
        if (!session.ReadUrl(InspectUrl(entry.symbol), answer, QString(), &shown)) {
            unchecked[lookUpFailure(session, shown.Text())] << entry.symbol;
            ++uncheckedCount;
            continue;
        }
        const QString changed = ChangedSymbol(answer);
        if (changed.isEmpty())
            continue;
        report += entry.symbol + QStringLiteral(" is no longer valid. It has changed to ") + changed + u'\n';
        // The list and the folder's index change together, the list held from its read on; a
        // folder that keeps the old symbol keeps the list's too, so the next run adds no second
        // security without the history.
        QString why;
        QString folder;
        const auto renamed = files.Change(entry.listFile, [&](CSymbolList &list, const std::function<bool()> &writable) {
            const int j = list.m_storeSymbols.Find(entry.symbol);
            if (j < 0)
                return false;
            // The folder is renamed only when the list can take the new symbol after.
            if (!writable())
                return false;
            CMetaStockWriter writer;
            folder = list.GetMetaStockFolder();
            int32_t result = writer.OpenDirectory(folder);
            if (result >= 0)
                result = writer.ChangeSecurity(entry.symbol, QStringLiteral("-1"), changed);
            writer.CloseDirectory();
            if (MetaStockChangeRefused(result)) {
                why = refusalText(folder, result);
                return false;
            }
            list.m_storeSymbols[j] = changed;
            list.m_downloadSymbols[j] = changed;
            return true;
        });
        const QString notRenamed = entry.symbol + QStringLiteral(" was not renamed to ") + changed;
        if (!why.isEmpty())
            report += notRenamed + QStringLiteral(": its MetaStock folder could not be changed. ") + why + u'\n';
        else if (renamed == ISymbolListFiles::Changed::Unreadable && entry.listFile != u"-" && !entry.listFile.isEmpty())
            report += notRenamed + QStringLiteral(": the symbol list ") + QDir::toNativeSeparators(entry.listFile)
                      + QStringLiteral(" could not be read.\n");
        else if (renamed == ISymbolListFiles::Changed::Unwritable)
            report += notRenamed + QStringLiteral(": ") + unwritableList(entry.listFile) + QStringLiteral(" cannot be written.\n");
        else if (renamed == ISymbolListFiles::Changed::WriteFailed)
            report += entry.symbol + QStringLiteral(" was renamed to ") + changed + QStringLiteral(" in the MetaStock folder ")
                      + QDir::toNativeSeparators(folder) + QStringLiteral(", but ") + unwritableList(entry.listFile)
                      + QStringLiteral(" could not be written and still names ") + entry.symbol + QStringLiteral(".\n");
    }
    if (uncheckedCount == 0)
        return report;
    // Said first: a report cut to its first lines still tells that the check was not whole.
    QString summary = QStringLiteral("%1 of %2 symbols could not be checked, so they may have changed all the same:\n")
                          .arg(uncheckedCount)
                          .arg(errors.size());
    constexpr qsizetype Named = 10;
    for (auto cause = unchecked.cbegin(); cause != unchecked.cend(); ++cause) {
        const QStringList &symbols = cause.value();
        summary += capitalized(cause.key()) + QStringLiteral(" (%1): ").arg(symbols.size())
                   + symbols.mid(0, Named).join(QStringLiteral(", "));
        if (symbols.size() > Named)
            summary += QStringLiteral(" and %1 more").arg(symbols.size() - Named);
        summary += u'\n';
    }
    return report.isEmpty() ? summary : summary + u'\n' + report;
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
