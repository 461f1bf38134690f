#include "downloader/engine/SecurityRemoval.h"

#include "downloader/engine/ChangePlan.h"
#include "downloader/engine/SnapshotLists.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/FileReplacements.h"
#include "downloader/quotefiles/SecurityLines.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <optional>
#include <vector>

namespace SecurityRemoval {

namespace {

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The folder that keeps the security's records: with letter sub-folders the one of its first
// letter (its overflow folder, that name with "1", is tried after it).
QString securityFolder(const Place &place, const QString &symbol)
{
    QString folder = place.metaStockFolder;
    if (place.metaStockByLetter && !symbol.isEmpty())
        folder += u'/' + symbol.left(1);
    return folder;
}

QStringList folderCandidates(const QString &folder, bool byLetter)
{
    return byLetter ? QStringList{folder, folder + u'1'} : QStringList{folder};
}

// Deletes the security from the folder, or from its overflow folder when the first does not hold
// it. 0 when it is gone or was not there, deletedFrom naming the folder it went from (empty when
// none held it); else the failure, whose text (naming a holder) is kept in why.
int32_t deleteFromFolder(const QString &folder, const QString &symbol, bool byLetter, QString &deletedFrom, QString &why)
{
    int32_t failure = 0;
    for (const QString &candidate : folderCandidates(folder, byLetter)) {
        CMetaStockWriter writer;
        int32_t result = writer.OpenDirectory(candidate);
        if (result >= 0)
            result = writer.DeleteSecurity(symbol);
        writer.CloseDirectory();
        if (result >= 0) {
            deletedFrom = candidate;
            return 0;
        }
        if (MetaStockChangeRefused(result) && failure == 0) {
            failure = result;
            why = RefusalText(candidate, result);
        }
    }
    return failure;
}

// The symbol of another security of the list whose lines in shared files cannot be told from
// the security's own; empty when none.
QString alikeOf(const Place &place, const Security &security, const CTextFormat &format)
{
    QList<SecurityLines::Listed> listed;
    qsizetype self = -1;
    for (const Security &other : place.listed) {
        if (self < 0 && other.name == security.name && other.symbol == security.symbol
            && other.downloadSymbol == security.downloadSymbol)
            self = listed.size();
        listed.append({other.name, other.symbol, other.downloadSymbol});
    }
    if (self < 0) {
        self = listed.size();
        listed.append({security.name, security.symbol, security.downloadSymbol});
    }
    const int other = SecurityLines(format).Alike(listed)[size_t(self)];
    return other < 0 ? QString() : listed.at(other).symbol;
}

QuoteListFields textFieldsOf(const Place &place)
{
    QuoteListFields fields;
    fields.m_strTextFolder = place.textFolder;
    fields.m_bTextByLetter = place.textByLetter;
    fields.m_strListFile = place.listFile;
    return fields;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Up to five paths by name, the rest counted.
QString pathsText(const QStringList &paths)
{
    constexpr qsizetype named = 5;
    QStringList texts;
    for (qsizetype i = 0; i < paths.size() && i < named; ++i)
        texts << native(paths.at(i));
    QString text = texts.join(QStringLiteral(", "));
    if (paths.size() > named)
        text += QStringLiteral(" and %1 more").arg(paths.size() - named);
    return text;
}

// "text file A" or "3 text files A, B, C".
QString filesText(const QStringList &paths)
{
    return paths.size() == 1 ? QStringLiteral("text file ") + pathsText(paths)
                             : QStringLiteral("%1 text files ").arg(paths.size()) + pathsText(paths);
}

// The files a removal deletes: through a link the file it names, which is named in its place; the
// link stays, and the next download writes through it again.
QString deletedFilesText(const QStringList &paths)
{
    QStringList deleted, links;
    for (const QString &path : paths) {
        if (QFileInfo(path).isSymLink()) {
            links << path;
            deleted << FileWrites::WriteTarget(path);
        } else {
            deleted << path;
        }
    }
    QString text = filesText(deleted);
    if (links.size() == 1)
        text += QStringLiteral(" (through the link ") + pathsText(links) + QStringLiteral(", which stays");
    else if (!links.isEmpty())
        text += QStringLiteral(" (through the links ") + pathsText(links) + QStringLiteral(", which stay");
    if (!links.isEmpty())
        text += QStringLiteral(" for the next download to write through)");
    return text;
}

// "the text file A" or "the 3 text files A, B, C".
QString theFilesText(const QStringList &paths)
{
    return QStringLiteral("the ") + filesText(paths);
}

// Removes the span of the security's days kept beside the files of several securities in folder,
// under its lock, so that a security of that symbol stored later starts from none.
void removeDaySpan(const QString &folder, const Security &security)
{
    const QString spanFile = CQuoteTextFile::DaySpanFileOf(folder, security.name, security.symbol);
    if (!QFileInfo::exists(spanFile))
        return;
    MetaStockFile lock;
    lock.KeepNoJournal();
    if (lock.Open(spanFile, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive) == 0)
        QFile::remove(spanFile);
}

} // namespace

Place PlaceOf(const CSymbolList &list, const QString &listFile)
{
    QuoteListFields stored;
    SnapshotLists::SetStoreFolders(SnapshotLists::OneFolderOption::FromSettings(), list, stored);
    Place place;
    place.listFile = listFile;
    place.metaStockFolder = stored.m_strMetaStockFolder;
    place.metaStockByLetter = stored.m_bMetaStockByLetter;
    place.textFolder = stored.m_strTextFolder;
    place.textByLetter = stored.m_bTextByLetter;
    for (int i = 0; i < list.m_names.GetSize(); ++i)
        place.listed.append({list.m_names.at(i), list.m_storeSymbols.GetAtOr(i, QString()), list.m_downloadSymbols.GetAtOr(i, QString())});
    return place;
}

QList<Security> OthersWritingTo(const Place &place, const QStringList &listFiles, ISymbolListFiles &files)
{
    QList<Security> others;
    const QString folder = QDir::cleanPath(place.textFolder);
    for (const QString &listFile : listFiles) {
        CSymbolList list;
        if (QDir::cleanPath(listFile) == QDir::cleanPath(place.listFile) || !files.Read(listFile, true, false, list))
            continue;
        const Place other = PlaceOf(list, listFile);
        if (!other.textFolder.isEmpty() && QDir::cleanPath(other.textFolder) == folder)
            others += other.listed;
    }
    return others;
}

QStringList Listing::FilesOf(const QuoteListFields &list)
{
    const QString key = (list.m_bTextByLetter ? u'1' : u'0') + QDir::cleanPath(list.m_strTextFolder);
    auto found = m_files.constFind(key);
    if (found == m_files.constEnd())
        found = m_files.insert(key, CQuoteTextFile::TextFolderFiles(list));
    return *found;
}

Data Find(const Place &place, const Security &security, const CTextFormat &format, bool metaStock, Listing &listing)
{
    Data data;
    if (metaStock && !place.metaStockFolder.isEmpty()) {
        for (const QString &candidate : folderCandidates(securityFolder(place, security.symbol), place.metaStockByLetter)) {
            CMetaStockReader reader;
            if (reader.OpenDirectory(candidate) >= 0 && reader.HasSymbol(security.symbol)) {
                data.metaStockFolder = candidate;
                break;
            }
        }
    }
    const QuoteListFields fields = textFieldsOf(place);
    CQuoteTextFile textFile(format);
    QList<CQuoteTextFile::NamedSecurity> others;
    for (const QList<Security> *securities : {&place.listed, &place.others}) {
        for (const Security &other : *securities)
            others.append({other.name, other.symbol});
    }
    const QStringList stored = textFile.StoredFiles(fields, security.name, security.symbol, listing.FilesOf(fields), others,
                                                    &data.otherLayout);
    if (textFile.NameHoldsSecurity())
        data.files = stored;
    else if (!textFile.TellsSecuritiesApart())
        data.untold = stored;
    else {
        // Lines written alike with another security's may be that one's: they stay.
        data.alike = alikeOf(place, security, format);
        (data.alike.isEmpty() ? data.sharedFiles : data.alikeFiles) = stored;
    }
    return data;
}

void LeaveToRenames(Data &data, const Place &place, const Security &security, const QList<Renamed> &renames,
                    const CTextFormat &format, Listing &listing)
{
    const QuoteListFields fields = textFieldsOf(place);
    CQuoteTextFile textFile(format);
    const SecurityLines lines(format);
    const QString identity = lines.IdentityOfListed(security.name, security.symbol, security.downloadSymbol);
    for (const Renamed &rename : renames) {
        const Security &from = rename.from, &to = rename.to;
        // The records go to the new symbol.
        if (from.symbol.compare(security.symbol, Qt::CaseInsensitive) == 0 && from.symbol != to.symbol)
            data.metaStockFolder.clear();
        // Files of its own that take its new name: those named in its own case.
        const CQuoteTextFile::Renaming renaming{from.name, from.symbol, from.downloadSymbol, to.name, to.symbol, to.downloadSymbol};
        const QStringList moving = textFile.StoredFiles(fields, from.name, from.symbol, listing.FilesOf(fields), {}, nullptr, true);
        data.files.removeIf([&](const QString &path) {
            return moving.contains(path) && textFile.RenamedFile(fields, path, renaming) != path;
        });
        // Lines in files of several securities that take new texts: all of them where no other
        // listed security (the removed one aside) has lines written alike.
        const QString before = lines.IdentityOfListed(from.name, from.symbol, from.downloadSymbol);
        if (identity.isEmpty() || before != identity || lines.IdentityOfListed(to.name, to.symbol, to.downloadSymbol) == before)
            continue;
        Place staying = place;
        staying.listed.removeIf([&security](const Security &listed) {
            return listed.name == security.name && listed.symbol == security.symbol && listed.downloadSymbol == security.downloadSymbol;
        });
        if (alikeOf(staying, from, format).isEmpty()) {
            data.sharedFiles.clear();
            data.alikeFiles.clear();
            data.alike.clear();
        }
    }
}

QString DataLine(const QString &symbol, const Data &data)
{
    QStringList parts;
    if (!data.metaStockFolder.isEmpty())
        parts << QStringLiteral("its records in the MetaStock folder ") + native(data.metaStockFolder);
    if (!data.files.isEmpty())
        parts << QStringLiteral("its ") + deletedFilesText(data.files);
    // Whether a shared file holds lines of it is seen only as the removal reads the file.
    if (!data.sharedFiles.isEmpty())
        parts << QStringLiteral("its lines in ") + theFilesText(data.sharedFiles) + QStringLiteral(" of several securities");
    return parts.isEmpty() ? QString() : symbol + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

QString StayingLine(const QString &symbol, const Data &data)
{
    QStringList parts;
    if (!data.untold.isEmpty())
        parts << QStringLiteral("its lines in ") + theFilesText(data.untold)
                + QStringLiteral(" of several securities, as those lines do not say whose they are");
    if (!data.alikeFiles.isEmpty())
        parts << QStringLiteral("its lines in ") + theFilesText(data.alikeFiles)
                + QStringLiteral(" of several securities, as they cannot be told from those of ") + data.alike;
    if (!data.otherLayout.isEmpty())
        parts << theFilesText(data.otherLayout)
                + QStringLiteral(" named as an earlier file-name layout names them: only the current layout's files are searched");
    return parts.isEmpty() ? QString() : symbol + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

QString Question(const QString &question, const QStringList &dataLines, const QString &heading, const QStringList &stayingLines)
{
    const auto notEmpty = [](const QStringList &texts) {
        QStringList lines;
        for (const QString &line : texts) {
            if (!line.isEmpty())
                lines << line;
        }
        return lines;
    };
    QString text = question;
    if (const QStringList lines = notEmpty(dataLines); !lines.isEmpty())
        text += QStringLiteral("\n\n") + heading + u'\n' + lines.join(u'\n');
    if (const QStringList lines = notEmpty(stayingLines); !lines.isEmpty())
        text += QStringLiteral("\n\nThese stay as they are:\n") + lines.join(u'\n');
    return text;
}

QString DeletedText(const Outcome &outcome)
{
    if (outcome.deleted.isEmpty())
        return {};
    QString text = outcome.deleted.first();
    for (qsizetype k = 1; k < outcome.deleted.size(); ++k)
        text += (k + 1 == outcome.deleted.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + outcome.deleted.at(k);
    return text + (outcome.deleted.size() == 1 && outcome.deleted.first().startsWith(QLatin1String("its text file "))
                       ? QStringLiteral(" was deleted")
                       : QStringLiteral(" were deleted"));
}

bool RemoveData(const Place &place, const Security &security, const CTextFormat &format, bool metaStock,
                const std::function<bool()> &writable, Listing &listing, const Progress &progress, Outcome &outcome)
{
    outcome = Outcome();
    const Data data = Find(place, security, format, metaStock, listing);
    // Nothing outside the list changes unless the list can take the change after.
    if (!writable()) {
        outcome.why = capitalized(UnwritableList(place.listFile)) + QStringLiteral(" cannot be written.");
        return false;
    }
    const auto stopped = [&] {
        if (!progress.stopped || !progress.stopped())
            return false;
        outcome.stopped = true;
        outcome.why = QStringLiteral("The removal was stopped: its files are as they were.");
        return true;
    };
    // The files it shares are read first, the long part, which the user may stop: each file once,
    // its new content written whole beside it. Nothing of the user's changes until every one is
    // ready; whatever stops it before leaves every file as it was.
    FileReplacements replacements;
    QStringList linesGone;
    QSet<QString> foldersKept;   // folders where some of its lines stay: the span of its days stays too
    const auto keepLines = [&](const QString &path, const QString &why) {
        outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: ") + why;
        foldersKept.insert(QFileInfo(path).path());
    };
    for (const QString &path : data.sharedFiles) {
        if (stopped())
            return false;
        const auto withoutItsLines = [format, security](const QString &source, const QString &target, QString &fresh) {
            CQuoteTextFile textFile(format);
            return textFile.WriteWithoutSecurityRows(source, target, security.name, security.symbol,
                                                     security.downloadSymbol, fresh);
        };
        const int removed = replacements.Prepare(path, withoutItsLines, {CQuoteTextFile::LastDateFileOf(path)});
        if (removed < 0)
            keepLines(path, replacements.Failure().isEmpty() ? QStringLiteral("the file could not be written anew.")
                                                             : replacements.Failure());
        else if (removed > 0)
            linesGone << path;
        if (progress.step)
            progress.step();
    }
    if (stopped())
        return false;
    // A folder or a text file of its own that another program keeps keeps the security listed,
    // and the rest with it: list, folder and files still agree.
    std::vector<MetaStockFile> locks(size_t(data.files.size()));
    for (qsizetype k = 0; k < data.files.size(); ++k) {
        QString held;
        if (!CQuoteTextFile::LockForChange(locks[size_t(k)], data.files.at(k), held)) {
            outcome.filesKept.clear();
            outcome.why = QStringLiteral("Its text file cannot be deleted: ") + held;
            return false;
        }
    }
    QString recordsFrom;
    if (metaStock && !place.metaStockFolder.isEmpty()
        && deleteFromFolder(securityFolder(place, security.symbol), security.symbol, place.metaStockByLetter, recordsFrom,
                            outcome.why)
               != 0) {
        outcome.filesKept.clear();
        return false;
    }
    // From here the removal runs to its end.
    for (const FileReplacements::Kept &kept : replacements.Commit()) {
        keepLines(kept.path, kept.why);
        linesGone.removeAll(kept.path);
    }
    QStringList filesDeleted;
    for (qsizetype k = 0; k < data.files.size(); ++k) {
        const QString &path = data.files.at(k);
        // Through a link the file it names goes; the link stays, so a download writes there again
        // (one whose file is gone already has nothing to delete).
        const QString target = FileWrites::WriteTarget(path);
        QFile file(target);
        if (!file.remove() && QFileInfo::exists(target)) {
            outcome.filesKept << native(path) + QStringLiteral(": ") + file.errorString();
            continue;
        }
        filesDeleted << path;
        // A last-date file left behind would have the next download skip the dates it names.
        QFile lastDate(CQuoteTextFile::LastDateFileOf(path));
        if (lastDate.exists() && !lastDate.remove())
            outcome.filesKept << native(lastDate.fileName()) + QStringLiteral(": ") + lastDate.errorString();
    }
    locks.clear();
    QSet<QString> spanFolders;
    for (const QString &path : data.sharedFiles)
        spanFolders.insert(QFileInfo(path).path());
    for (const QString &folder : std::as_const(spanFolders)) {
        if (!foldersKept.contains(folder))
            removeDaySpan(folder, security);
    }
    for (const QString &path : data.untold)
        outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: they do not say whose they are.");
    for (const QString &path : data.alikeFiles) {
        CQuoteTextFile textFile(format);
        if (textFile.CountSecurityRows(path, security.name, security.symbol, security.downloadSymbol) > 0)
            outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: they cannot be told from those of ")
                    + data.alike + u'.';
    }
    if (!recordsFrom.isEmpty())
        outcome.deleted << QStringLiteral("its records in the MetaStock folder ") + native(recordsFrom);
    if (!filesDeleted.isEmpty())
        outcome.deleted << QStringLiteral("its ") + deletedFilesText(filesDeleted);
    if (!linesGone.isEmpty())
        outcome.deleted << QStringLiteral("its lines in ") + theFilesText(linesGone);
    return true;
}

QStringList FilesTouched(const Security &security, const Data &data)
{
    QStringList paths;
    QSet<QString> folders;
    for (const QStringList *files : {&data.files, &data.sharedFiles}) {
        for (const QString &path : *files) {
            paths << path << CQuoteTextFile::LastDateFileOf(path);
            if (files == &data.sharedFiles)
                folders.insert(QFileInfo(path).path());
        }
    }
    for (const QString &folder : std::as_const(folders)) {
        const QString span = CQuoteTextFile::DaySpanFileOf(folder, security.name, security.symbol);
        paths << span << CQuoteTextFile::SpanMarkOf(span);
    }
    return paths;
}

QStringList MetaStockFoldersTouched(const Place &place, const Security &security, bool metaStock)
{
    if (!metaStock || place.metaStockFolder.isEmpty())
        return {};
    return folderCandidates(securityFolder(place, security.symbol), place.metaStockByLetter);
}

Result RemoveFromList(ISymbolListFiles &files, const QString &listFile, const std::function<int(const CSymbolList &)> &find,
                      const CTextFormat &format, bool metaStock, Listing &listing, const Progress &progress,
                      Outcome &outcome, const QStringList &neighbourLists)
{
    outcome = Outcome();
    bool found = false;
    // The removal is planned first, where the next start finds it: stopped at any step, it is
    // finished where the list was written and put back where it was not.
    std::optional<ChangePlan> plan;
    const auto changed = files.Change(listFile, [&](CSymbolList &list, const std::function<bool()> &writable) {
        const int j = find(list);
        if (j < 0)
            return false;
        found = true;
        const Security security{list.m_names.GetAtOr(j, QString()), list.m_storeSymbols.GetAtOr(j, QString()),
                                list.m_downloadSymbols.GetAtOr(j, QString())};
        Place place = PlaceOf(list, listFile);
        place.others = OthersWritingTo(place, neighbourLists, files);
        plan.emplace(QStringLiteral("The removal of ") + security.symbol + QStringLiteral(" from the symbol list ") + native(listFile));
        bool planned = plan->Begin() && plan->NoteList(listFile)
            && plan->Note(FilesTouched(security, Find(place, security, format, metaStock, listing)));
        for (const QString &folder : MetaStockFoldersTouched(place, security, metaStock))
            planned = planned && plan->NoteMetaStock(folder, {security.symbol});
        if (!planned || !plan->Ready()) {
            outcome.why = QStringLiteral("Nothing was changed: ") + plan->Why();
            return false;
        }
        if (!RemoveData(place, security, format, metaStock, writable, listing, progress, outcome))
            return false;
        plan->Step();
        list.m_names.removeAt(j);
        list.m_storeSymbols.removeAt(j);
        list.m_downloadSymbols.removeAt(j);
        return true;
    });
    if (plan) {
        // A list that could not be written after the data went still names the security, as the
        // outcome says; the copies are not kept for that.
        if (changed == ISymbolListFiles::Changed::Written || changed == ISymbolListFiles::Changed::WriteFailed) {
            plan->ListWritten();
            plan->Finish();
        } else {
            plan->PutBack();
        }
    }
    switch (changed) {
    case ISymbolListFiles::Changed::Written:
        return Result::Removed;
    case ISymbolListFiles::Changed::Unreadable:
        return Result::Unreadable;
    case ISymbolListFiles::Changed::WriteFailed:
        return Result::WriteFailed;
    case ISymbolListFiles::Changed::Unwritable:
    case ISymbolListFiles::Changed::Unchanged:
        break;
    }
    return found ? Result::Kept : Result::NotFound;
}

QString KeptLine(const QString &symbol, const Outcome &outcome)
{
    const QString deleted = DeletedText(outcome);
    return symbol + QStringLiteral(": ") + outcome.why + (deleted.isEmpty() ? QString() : u' ' + capitalized(deleted) + u'.');
}

QString UnwrittenLine(const QString &symbol, const Outcome &outcome, const QString &listFile)
{
    const QString deleted = DeletedText(outcome);
    const QString list = UnwritableList(listFile) + QStringLiteral(" could not be written and still names it.");
    return symbol + QStringLiteral(": ") + (deleted.isEmpty() ? capitalized(list) : deleted + QStringLiteral(", but ") + list);
}

QString UnwritableList(const QString &path)
{
    const QFileInfo file(path);
    QString text = QStringLiteral("the symbol list ") + native(path);
    if ((file.exists() && !file.isWritable()) || !QFileInfo(file.absolutePath()).isWritable())
        return text + QStringLiteral(" (it is read-only)");
    const QStorageInfo disk(file.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < file.size() + 4096)
        return text + QStringLiteral(" (its disk is full)");
    return text;
}

QString RefusalText(const QString &folder, int32_t code)
{
    if (code != MsError::LockViolation && QFileInfo(folder).isDir() && !QFileInfo(folder).isWritable())
        return QStringLiteral("The folder %1 cannot be written.").arg(native(folder));
    return MetaStockFailureText(code);
}

} // namespace SecurityRemoval
