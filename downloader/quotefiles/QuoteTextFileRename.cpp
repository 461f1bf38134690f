// What a change of a security's name or symbol needs of the text quote files: its lines in a
// file it shares with other securities written with the new texts, the names its own files take,
// and the span of its stored dates carried to its new texts.
#include "downloader/quotefiles/CQuoteTextFile.h"

#include "downloader/quotefiles/SecurityLines.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

using namespace TextHelpers;

bool CQuoteTextFile::RewriteRenamedRows(const QString &path, const QList<Renaming> &renamings, QString &fresh,
                                        int &changed, QList<qsizetype> *taken)
{
    fresh.clear();
    changed = 0;
    if (taken)
        taken->clear();
    if (!TellsSecuritiesApart())
        return true;
    // Each security found by its identifying text, read out of a line's columns, and then known
    // by its whole line.
    struct Sought
    {
        SecurityLines::Matcher before, after;
        QString identityAfter, name, symbolText;
        qsizetype renaming = -1;
    };
    SecurityLines &layout = lines();
    QList<Sought> sought;
    QHash<QString, qsizetype> byIdentity, byIdentityAfter;
    for (qsizetype k = 0; k < renamings.size(); ++k) {
        const Renaming &r = renamings.at(k);
        Sought s;
        const QString before = layout.IdentityOfListed(r.name, r.symbol, r.downloadSymbol);
        s.identityAfter = layout.IdentityOfListed(r.newName, r.newSymbol, r.newDownloadSymbol);
        s.before = layout.MatcherFor(before);
        s.after = layout.MatcherFor(s.identityAfter);
        s.name = r.newName.left(SecurityLines::StoredNameLength);
        s.symbolText = r.newSymbol.left(SecurityLines::StoredSymbolLength) + u'|' + r.newDownloadSymbol;
        if (!s.before.IsValid())
            continue;
        byIdentity.insert(before, sought.size());
        // Where the lines say whose they are by a text that stays, they only change in place.
        if (s.identityAfter != before)
            byIdentityAfter.insert(s.identityAfter, sought.size());
        s.renaming = k;
        sought << s;
    }
    if (sought.isEmpty())
        return true;
    // A file gone meanwhile holds nothing to change.
    if (!openReader(path))
        return !QFileInfo::exists(path);
    const int identityColumn = layout.IdentityColumn();
    const auto identityOf = [&layout, identityColumn](const QString &line) {
        return layout.Fields(line).value(identityColumn - 1);
    };
    const SharedRows read = readSharedRows();
    const QStringList &kept = read.lines;
    // Whether the line is of a security that takes new texts.
    QStringList fields;
    const auto renamedLine = [&](const QString &line) {
        const auto found = byIdentity.constFind(identityOf(line));
        return found != byIdentity.constEnd() && sought.at(*found).before.Matches(line, &fields);
    };
    // Lines under a renamed security's new texts already are another security's (one removed from
    // the list only, or listed still): the two would become one, so nothing is written. Lines of
    // a security that moves on itself (a chain or swap of symbols) are none of them.
    QList<qsizetype> held;
    for (const QString &keptLine : std::as_const(kept)) {
        if (renamedLine(keptLine))
            continue;
        const auto found = byIdentityAfter.constFind(identityOf(keptLine));
        if (found != byIdentityAfter.constEnd() && sought.at(*found).after.Matches(keptLine, &fields)
            && !held.contains(sought.at(*found).renaming))
            held << sought.at(*found).renaming;
    }
    if (!held.isEmpty()) {
        if (!taken)
            return false;
        *taken = held;
        return true;
    }
    QStringList written;
    written.reserve(kept.size());
    for (const QString &keptLine : std::as_const(kept)) {
        if (!renamedLine(keptLine)) {
            written << keptLine;
            continue;
        }
        const Sought &s = sought.at(byIdentity.value(identityOf(keptLine)));
        ++changed;
        written << layout.Renamed(s.before, keptLine, s.name, s.symbolText);
    }
    if (changed == 0)
        return true;
    if (!openFresh(path, fresh))
        return false;
    if (!writeSharedRows(read, written)) {
        DiscardNew(fresh, path);
        fresh.clear();
        return false;
    }
    return true;
}

bool CQuoteTextFile::PutInPlace(const QString &fresh, const QString &path, QString &kept)
{
    MetaStockFile::PassStep(MetaStockFile::Step::CopyWritten, path);
    // Through a link the file it names takes the new content, and the link stays.
    const QString target = FileWrites::WriteTarget(path);
    const QByteArray from = QFile::encodeName(fresh), to = QFile::encodeName(target);
    // The two names trade their files, so what the file held stays whole under the new file's
    // name. Where the file system cannot trade names, a copy of it is kept first.
    kept.clear();
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        kept = fresh;
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        kept = KeepCopy(path);
        if (!kept.isEmpty() && std::rename(from.constData(), to.constData()) != 0)
            DiscardNew(std::exchange(kept, QString()), path);
    }
    if (kept.isEmpty()) {
        DiscardNew(fresh, path);
        return false;
    }
    FileWrites::SyncFolderOf(target);
    return true;
}

bool CQuoteTextFile::PutBack(const QString &kept, const QString &path)
{
    const QString target = FileWrites::WriteTarget(path);
    if (std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    FileWrites::SyncFolderOf(target);
    FileWrites::ForgetGoneReplacements(target);
    return true;
}

QString CQuoteTextFile::KeepCopy(const QString &path)
{
    const QString target = FileWrites::WriteTarget(path);
    QFile from(target);
    if (!from.open(QIODevice::ReadOnly))
        return {};
    // The slot of gathered records: the file's new content may hold the first.
    const QString kept = FileWrites::CreateReplacement(target, 1);
    if (kept.isEmpty())
        return {};
    QFile to(kept);
    bool copied = to.open(QIODevice::WriteOnly);
    while (copied && !from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        copied = !block.isEmpty() && to.write(block.constData(), FileWrites::Allowed(block.size(), kept)) == block.size();
    }
    copied = copied && to.flush() && ::fsync(to.handle()) == 0;
    to.close();
    if (!copied) {
        DiscardNew(kept, path);
        return {};
    }
    return kept;
}

void CQuoteTextFile::DiscardNew(const QString &fresh, const QString &path)
{
    QFile::remove(fresh);
    FileWrites::ForgetGoneReplacements(FileWrites::WriteTarget(path));
}

QString CQuoteTextFile::RenamedFile(const QuoteListFields &list, const QString &file, const Renaming &renaming)
{
    const QFileInfo info(file);
    QString fileName = info.fileName();
    // The copy a split keeps goes with the file it was made of.
    QString copy;
    if (FileWrites::IsSplitCopyName(fileName)) {
        copy = FileWrites::SplitCopyOf(QString());
        fileName.chop(copy.size());
    }
    fileName = nameBeforeReservedRule(fileName);
    // The name's pieces as the template made them: its fixed parts and each value, every one
    // kept but the security's name and symbol.
    QStringList pieces;
    const QRegularExpressionMatch match
        = namePattern(m_format.m_strFileName, renaming.name, renaming.symbol, GetFileNameFromPath(list.m_strListFile, true),
                      false, &pieces)
              .match(fileName);
    if (!match.hasMatch())
        return file;
    QString newName;
    for (int n = 1; n <= pieces.size(); ++n) {
        const QString &kind = pieces.at(n - 1);
        newName += kind == u"SYMBOL" ? QString(renaming.newSymbol).remove(u'/')
                   : kind == u"NAME" ? QString(renaming.newName).remove(u'/')
                                     : match.captured(n);
    }
    QString folder = info.path();
    if (list.m_bTextByLetter)
        folder = StripTrailingBackslash(list.m_strTextFolder) + u'/' + newName.left(1);
    const QString renamed = ReservedNameRule(folder + u'/' + newName) + copy;
    // The same file where only the case of the name it was found by differs from the list's.
    return renamed == file || GetFileNameFromPath(renamed) == GetFileNameFromPath(file) ? file : renamed;
}

bool CQuoteTextFile::MoveDaySpan(const QString &folder, const Renaming &renaming, bool *markMade)
{
    const QString from = DaySpanFileOf(folder, renaming.name, renaming.symbol);
    const QString to = DaySpanFileOf(folder, renaming.newName, renaming.newSymbol);
    if (markMade)
        *markMade = false;
    if (from == to)
        return true;
    // The lines renamed with it are in the files already: where its span is missing or cannot be
    // moved, the new texts' span is rebuilt from the files.
    if (spanWasKept(from) && !spanWasKept(to)) {
        if (!markSpanKept(to).isEmpty())
            return false;
        if (markMade)
            *markMade = true;
    }
    if (!QFileInfo::exists(from))
        return true;
    MetaStockFile fromLock, toLock;
    if (!lockFile(fromLock, from, MetaStockFile::Lock::Exclusive, false)
        || !lockFile(toLock, to, MetaStockFile::Lock::Exclusive, true))
        return false;
    return joinDaySpan(fromLock, toLock, to) && QFile::remove(from);
}
