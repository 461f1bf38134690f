#include "downloader/engine/DownloadAgain.h"

#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/IStatusLine.h"
#include "downloader/engine/SecurityRemoval.h"
#include "downloader/engine/ChangePlan.h"
#include "downloader/engine/SecurityTextRename.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/metastock/MetaStockErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <optional>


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

// Where the entry's security stands in the list: its download symbol as the entry names it, else
// in lower case, else in upper case; -1 when it is not there.
int findEntry(const CSymbolList &list, const QString &symbol)
{
    int j = list.m_downloadSymbols.Find(symbol);
    if (j < 0)
        j = list.m_downloadSymbols.Find(symbol.toLower());
    if (j < 0)
        j = list.m_downloadSymbols.Find(symbol.toUpper());
    return j;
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

// The text files of a rename that could not be put back, for the report.
QString notPutBack(const QStringList &textLeft)
{
    return textLeft.isEmpty() ? QString() : QStringLiteral(" These text files could not be put back: ") + textLeft.join(u' ');
}

// After a rename whose list could not be written: the MetaStock folder's change (folderChanged)
// undone, and the text files put back (what could not be in textLeft), so that the folder, the
// text files and the list all keep the old symbol; what is so.
QString undoneRename(const QString &folder, bool folderChanged, const QString &changed, const QString &old,
                     const QStringList &textLeft)
{
    int32_t result = 0;
    if (folderChanged) {
        CMetaStockWriter writer;
        result = writer.OpenDirectory(folder);
        if (result >= 0)
            result = writer.ChangeSecurity(changed, QStringLiteral("-1"), old);
        writer.CloseDirectory();
    }
    if (result == 0)
        return (textLeft.isEmpty() ? QStringLiteral("The MetaStock folder and the text files keep ") : QStringLiteral("The MetaStock folder keeps "))
               + old + u'.' + notPutBack(textLeft);
    return (textLeft.isEmpty() ? QStringLiteral("The text files keep ") + old + QStringLiteral(", but the MetaStock folder ")
                               : QStringLiteral("The MetaStock folder "))
           + QDir::toNativeSeparators(folder) + QStringLiteral(" names it ") + changed + QStringLiteral(": ") + MetaStockFailureText(result)
           + notPutBack(textLeft);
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

QStringList RemovalData(const QList<CDownloadErrorLog::Entry> &checked, const CTextFormat &format, ISymbolListFiles &files,
                        SecurityRemoval::Listing &listing, int *sharedFiles, QStringList *stayingLines)
{
    QStringList lines;
    if (sharedFiles)
        *sharedFiles = 0;
    const QStringList portfolio = files.PortfolioLists();
    for (const auto &entry : checked) {
        CSymbolList list;
        if (!files.Read(entry.listFile, true, false, list))
            continue;
        const int j = findEntry(list, entry.symbol);
        if (j < 0)
            continue;
        const SecurityRemoval::Security security{list.m_names.GetAtOr(j, QString()), list.m_storeSymbols.GetAtOr(j, QString()),
                                                 list.m_downloadSymbols.GetAtOr(j, QString())};
        // The other lists of the portfolio writing to the folder keep the files of their names.
        SecurityRemoval::Place place = SecurityRemoval::PlaceOf(list, entry.listFile);
        place.others = SecurityRemoval::OthersWritingTo(place, portfolio, files);
        const SecurityRemoval::Data data = SecurityRemoval::Find(place, security, format, true, listing);
        if (sharedFiles)
            *sharedFiles += int(data.sharedFiles.size());
        const QString line = SecurityRemoval::DataLine(entry.symbol, data);
        if (!line.isEmpty())
            lines << line;
        if (const QString staying = SecurityRemoval::StayingLine(entry.symbol, data); stayingLines && !staying.isEmpty())
            *stayingLines << staying;
    }
    return lines;
}

bool RemoveFromSymbolLists(const QList<CDownloadErrorLog::Entry> &checked, const CTextFormat &format,
                           ISymbolListFiles &files, QStringList &unreadableLists, QStringList &notRemoved,
                           QStringList &partlyRemoved, QStringList &filesKept, const SecurityRemoval::Progress &progress,
                           SecurityRemoval::Listing *listing)
{
    SecurityRemoval::Listing ownListing;
    SecurityRemoval::Listing &folders = listing ? *listing : ownListing;
    bool allRemoved = true;
    bool stopped = false;
    const QStringList portfolio = files.PortfolioLists();
    for (const auto &entry : checked) {
        if (stopped || (progress.stopped && progress.stopped())) {
            stopped = true;
            notRemoved << entry.symbol + QStringLiteral(": The removal was stopped: its files are as they were.");
            allRemoved = false;
            continue;
        }
        SecurityRemoval::Outcome outcome;
        const auto find = [&entry](const CSymbolList &list) { return findEntry(list, entry.symbol); };
        switch (SecurityRemoval::RemoveFromList(files, entry.listFile, find, format, true, folders, progress, outcome, portfolio)) {
        case SecurityRemoval::Result::Removed:
        case SecurityRemoval::Result::NotFound:
            break;
        case SecurityRemoval::Result::Unreadable:
            unreadableLists << entry.listFile;
            allRemoved = false;
            break;
        case SecurityRemoval::Result::Kept:
            (outcome.deleted.isEmpty() ? notRemoved : partlyRemoved) << SecurityRemoval::KeptLine(entry.symbol, outcome);
            stopped = outcome.stopped;
            allRemoved = false;
            break;
        case SecurityRemoval::Result::WriteFailed:
            partlyRemoved << SecurityRemoval::UnwrittenLine(entry.symbol, outcome, entry.listFile);
            allRemoved = false;
            break;
        }
        for (const QString &kept : std::as_const(outcome.filesKept))
            filesKept << entry.symbol + QStringLiteral(": ") + kept;
        if (!outcome.filesKept.isEmpty())
            allRemoved = false;
        if (progress.step)
            progress.step();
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
    const QStringList portfolio = files.PortfolioLists();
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
        // security without the history. The text files are put in place first, and with the
        // folder's change put back where the list is not written.
        QString why, textWhy;
        QStringList textLeft;
        QString folder;
        std::optional<SecurityTextRename> text;
        bool folderChanged = false;
        // The rename is planned first, where the next start finds it: stopped at any step, it is
        // finished where the list was written and put back where it was not.
        ChangePlan plan(QStringLiteral("The rename of ") + entry.symbol + QStringLiteral(" to ") + changed
                        + QStringLiteral(" in the symbol list ") + QDir::toNativeSeparators(entry.listFile));
        const auto renamed = files.Change(entry.listFile, [&](CSymbolList &list, const std::function<bool()> &writable) {
            const int j = list.m_storeSymbols.Find(entry.symbol);
            if (j < 0)
                return false;
            // The folder is renamed only when the list can take the new symbol after.
            if (!writable())
                return false;
            if (!plan.Begin() || !plan.NoteList(entry.listFile) || !plan.NoteMetaStock(list.GetMetaStockFolder())
                || !plan.Ready()) {
                textWhy = plan.Why();
                return false;
            }
            // Its text files and lines go with it, first: where they cannot, the folder and the
            // list keep the old symbol too, and the next download and a removal find them. The
            // other lists of the portfolio writing to the folder keep the files of their names.
            SecurityRemoval::Place place = SecurityRemoval::PlaceOf(list, entry.listFile);
            place.others = SecurityRemoval::OthersWritingTo(place, portfolio, files);
            text.emplace(place, CQuoteTextFile().m_format);
            const SecurityRemoval::Security from{list.m_names.GetAtOr(j, QString()), list.m_storeSymbols.GetAtOr(j, QString()),
                                                 list.m_downloadSymbols.GetAtOr(j, QString())};
            text->SetStepNote([&plan](const QStringList &made) { return plan.Step(made); });
            if (!text->Prepare({{from, {from.name, changed, changed}}}) || !plan.Note(text->Touches())
                || !text->PutInPlace(textLeft)) {
                textWhy = text->Why().isEmpty() ? plan.Why() : text->Why();
                return false;
            }
            if (!plan.Step()) {
                textWhy = plan.Why();
                textLeft = text->PutBack();
                return false;
            }
            CMetaStockWriter writer;
            folder = list.GetMetaStockFolder();
            int32_t result = writer.OpenDirectory(folder);
            if (result >= 0)
                result = writer.ChangeSecurity(entry.symbol, QStringLiteral("-1"), changed);
            writer.CloseDirectory();
            if (MetaStockChangeRefused(result)) {
                why = SecurityRemoval::RefusalText(folder, result);
                textLeft = text->PutBack();
                return false;
            }
            folderChanged = result == 0;
            list.m_storeSymbols[j] = changed;
            list.m_downloadSymbols[j] = changed;
            return true;
        });
        const QString notRenamed = entry.symbol + QStringLiteral(" was not renamed to ") + changed;
        if (renamed == ISymbolListFiles::Changed::Written) {
            plan.ListWritten();
            for (const QString &left : text->Keep())
                report += left + u'\n';
            plan.Finish();
        }
        if (!textWhy.isEmpty())
            report += notRenamed + QStringLiteral(": ") + textWhy + notPutBack(textLeft) + u'\n';
        else if (!why.isEmpty())
            report += notRenamed + QStringLiteral(": its MetaStock folder could not be changed. ") + why + notPutBack(textLeft) + u'\n';
        else if (renamed == ISymbolListFiles::Changed::Unreadable && entry.listFile != u"-" && !entry.listFile.isEmpty())
            report += notRenamed + QStringLiteral(": the symbol list ") + QDir::toNativeSeparators(entry.listFile)
                      + QStringLiteral(" could not be read.\n");
        else if (renamed == ISymbolListFiles::Changed::Unwritable)
            report += notRenamed + QStringLiteral(": ") + SecurityRemoval::UnwritableList(entry.listFile) + QStringLiteral(" cannot be written.\n");
        else if (renamed == ISymbolListFiles::Changed::WriteFailed)
            report += notRenamed + QStringLiteral(": ") + SecurityRemoval::UnwritableList(entry.listFile)
                      + QStringLiteral(" could not be written. ")
                      + undoneRename(folder, folderChanged, changed, entry.symbol, text->PutBack()) + u'\n';
        // What was not put back above is put back from the plan's copies.
        if (renamed != ISymbolListFiles::Changed::Written)
            plan.PutBack();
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

bool StillListed(ISymbolListFiles &files, const CDownloadErrorLog::Entry &entry)
{
    CSymbolList list;
    return !files.Read(entry.listFile, true, false, list) || findEntry(list, entry.symbol) >= 0;
}

} // namespace DownloadAgain
