#include "downloader/engine/SecurityRemoval.h"

#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/SecurityLines.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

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
// it. 0 when it is gone or was not there; else the failure, whose text (naming a holder) is kept
// in why.
int32_t deleteFromFolder(const QString &folder, const QString &symbol, bool byLetter, QString &why)
{
    int32_t failure = 0;
    for (const QString &candidate : folderCandidates(folder, byLetter)) {
        CMetaStockWriter writer;
        int32_t result = writer.OpenDirectory(candidate);
        if (result >= 0)
            result = writer.DeleteSecurity(symbol);
        writer.CloseDirectory();
        if (result >= 0)
            return 0;
        if (MetaStockChangeRefused(result) && failure == 0) {
            failure = result;
            why = RefusalText(candidate, result);
        }
    }
    return failure;
}

// Takes the lock a Tickhaul storing the text file holds, so none stores into it while it
// changes: one that waits for it then finds the file as this change leaves it. False when
// another held it past the wait (why names the holder); a file that is not there, or cannot be
// opened, holds nothing.
bool lockTextFile(MetaStockFile &lock, const QString &path, QString &why)
{
    lock.KeepNoJournal();
    const int32_t locked = lock.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
    if (locked != MsError::LockViolation)
        return true;
    why = MetaStockFailureText(locked);
    return false;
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

QString filesText(const QStringList &paths)
{
    return (paths.size() == 1 ? QStringLiteral("text file ") : QStringLiteral("text files ")) + pathsText(paths);
}

} // namespace

Place PlaceOf(const CSymbolList &list, const QString &listFile)
{
    Place place;
    place.listFile = listFile;
    place.metaStockFolder = list.GetMetaStockFolder();
    place.metaStockByLetter = list.m_nMetaStockByLetter == 1;
    place.textFolder = list.GetAsciiFolder();
    place.textByLetter = list.m_nTextByLetter == 1;
    for (int i = 0; i < list.m_names.GetSize(); ++i)
        place.listed.append({list.m_names.at(i), list.m_storeSymbols.GetAtOr(i, QString()), list.m_downloadSymbols.GetAtOr(i, QString())});
    return place;
}

Data Find(const Place &place, const Security &security, const CTextFormat &format, bool metaStock)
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
    CQuoteTextFile textFile(format);
    const QStringList stored = textFile.StoredFiles(textFieldsOf(place), security.name, security.symbol);
    if (textFile.NameHoldsSecurity()) {
        data.files = stored;
    } else if (!textFile.TellsSecuritiesApart()) {
        data.untold = stored;
    } else {
        // Lines written alike with another security's may be that one's: they stay.
        data.alike = alikeOf(place, security, format);
        for (const QString &path : stored) {
            if (textFile.CountSecurityRows(path, security.name, security.symbol, security.downloadSymbol) > 0)
                (data.alike.isEmpty() ? data.sharedFiles : data.alikeFiles) << path;
        }
    }
    return data;
}

QString DataLine(const QString &symbol, const Data &data)
{
    QStringList parts;
    if (!data.metaStockFolder.isEmpty())
        parts << QStringLiteral("its records in the MetaStock folder ") + native(data.metaStockFolder);
    if (!data.files.isEmpty())
        parts << QStringLiteral("its ") + filesText(data.files);
    if (!data.sharedFiles.isEmpty())
        parts << QStringLiteral("its lines in the ") + filesText(data.sharedFiles) + QStringLiteral(" of several securities");
    if (!data.untold.isEmpty())
        parts << QStringLiteral("not its lines in the ") + filesText(data.untold)
                + QStringLiteral(" of several securities, whose lines do not say whose they are");
    if (!data.alikeFiles.isEmpty())
        parts << QStringLiteral("not its lines in the ") + filesText(data.alikeFiles)
                + QStringLiteral(" of several securities, which cannot be told from those of ") + data.alike;
    return parts.isEmpty() ? QString() : symbol + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

QString Question(const QString &question, const QStringList &dataLines, const QString &heading)
{
    QStringList lines;
    for (const QString &line : dataLines) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines.isEmpty() ? question : question + QStringLiteral("\n\n") + heading + u'\n' + lines.join(u'\n');
}

bool RemoveData(const Place &place, const Security &security, const CTextFormat &format, bool metaStock,
                const std::function<bool()> &writable, Outcome &outcome)
{
    outcome = Outcome();
    const Data data = Find(place, security, format, metaStock);
    // Nothing outside the list changes unless the list can take the change after.
    if (!writable()) {
        outcome.why = capitalized(UnwritableList(place.listFile)) + QStringLiteral(" cannot be written.");
        return false;
    }
    // A folder or a text file that another program keeps keeps the security listed, and the
    // rest with it: list, folder and files still agree.
    std::vector<MetaStockFile> locks(size_t(data.files.size()));
    for (qsizetype k = 0; k < data.files.size(); ++k) {
        QString held;
        if (!lockTextFile(locks[size_t(k)], data.files.at(k), held)) {
            outcome.why = QStringLiteral("Its text file cannot be deleted: ") + held;
            return false;
        }
    }
    if (metaStock && !place.metaStockFolder.isEmpty()) {
        const QString folder = securityFolder(place, security.symbol);
        if (deleteFromFolder(folder, security.symbol, place.metaStockByLetter, outcome.why) != 0)
            return false;
        outcome.removedFrom = QStringLiteral("the MetaStock folder ") + native(folder);
    }
    QStringList deleted;
    for (qsizetype k = 0; k < data.files.size(); ++k) {
        const QString &path = data.files.at(k);
        QFile file(path);
        if (!file.remove()) {
            outcome.filesKept << native(path) + QStringLiteral(": ") + file.errorString();
            continue;
        }
        deleted << path;
        // A last-date file left behind would have the next download skip the dates it names.
        QFile lastDate(CQuoteTextFile::LastDateFileOf(path));
        if (lastDate.exists() && !lastDate.remove())
            outcome.filesKept << native(lastDate.fileName()) + QStringLiteral(": ") + lastDate.errorString();
    }
    locks.clear();
    QStringList changed;
    for (const QString &path : data.sharedFiles) {
        MetaStockFile lock;
        QString held;
        if (!lockTextFile(lock, path, held)) {
            outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: ") + held;
            continue;
        }
        CQuoteTextFile textFile(format);
        bool emptied = false;
        if (textFile.RemoveSecurityRows(path, security.name, security.symbol, security.downloadSymbol, emptied) < 0)
            outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: the file could not be written anew.");
        else if (emptied)
            deleted << path;
        else
            changed << path;
    }
    for (const QString &path : data.untold)
        outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: they do not say whose they are.");
    for (const QString &path : data.alikeFiles)
        outcome.filesKept << native(path) + QStringLiteral(" keeps its lines: they cannot be told from those of ")
                + data.alike + u'.';
    const auto add = [&outcome](const QString &text) {
        outcome.removedFrom += (outcome.removedFrom.isEmpty() ? QString() : QStringLiteral(" and ")) + text;
    };
    if (!deleted.isEmpty())
        add(QStringLiteral("its ") + filesText(deleted));
    if (!changed.isEmpty())
        add(QStringLiteral("the ") + filesText(changed));
    return true;
}

Result RemoveFromList(ISymbolListFiles &files, const QString &listFile, const std::function<int(const CSymbolList &)> &find,
                      const CTextFormat &format, bool metaStock, Outcome &outcome)
{
    outcome = Outcome();
    bool found = false;
    const auto changed = files.Change(listFile, [&](CSymbolList &list, const std::function<bool()> &writable) {
        const int j = find(list);
        if (j < 0)
            return false;
        found = true;
        const Security security{list.m_names.GetAtOr(j, QString()), list.m_storeSymbols.GetAtOr(j, QString()),
                                list.m_downloadSymbols.GetAtOr(j, QString())};
        if (!RemoveData(PlaceOf(list, listFile), security, format, metaStock, writable, outcome))
            return false;
        list.m_names.removeAt(j);
        list.m_storeSymbols.removeAt(j);
        list.m_downloadSymbols.removeAt(j);
        return true;
    });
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
