#include "downloader/quotefiles/FileReplacements.h"

#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"

#include <QFile>


#include <cstdio>
#include <utility>

FileReplacements::~FileReplacements()
{
    Abandon();
}

bool FileReplacements::IsEmpty() const
{
    for (const Entry &entry : m_entries) {
        if (entry.gone || !entry.fresh.isEmpty())
            return false;
    }
    return true;
}

int FileReplacements::Prepare(const QString &path, const Change &change, const QStringList &goingWith)
{
    m_failure.clear();
    qsizetype at = 0;
    while (at < m_entries.size() && m_entries.at(at).path != path)
        ++at;
    // Read under the shared lock: no writer of this system changes the file meanwhile.
    MetaStockFile lock;
    lock.KeepNoJournal();
    const int32_t locked = lock.Open(path, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared);
    if (locked == MsError::LockViolation) {
        m_failure = MetaStockFailureText(locked);
        return -1;
    }
    if (locked != 0)
        return QFile::exists(path) ? -1 : 0;
    if (at == m_entries.size()) {
        Entry entry;
        entry.path = path;
        entry.read = FileWrites::IdentityOf(path);
        m_entries.append(entry);
    }
    Entry &entry = m_entries[at];
    if (entry.gone)
        return 0;
    // What was prepared before may have been taken by another writer of the file meanwhile.
    if (!entry.fresh.isEmpty() && FileWrites::IdentityOf(entry.fresh) != entry.written && !remake(entry))
        return -1;
    QString fresh;
    const int changed = change(entry.fresh.isEmpty() ? path : entry.fresh, path, fresh);
    if (changed <= 0) {
        if (!fresh.isEmpty())
            QFile::remove(fresh);
        if (entry.changes.isEmpty())
            m_entries.removeAt(at);
        return changed;
    }
    if (!entry.fresh.isEmpty())
        QFile::remove(entry.fresh);
    entry.changes.append(change);
    for (const QString &file : goingWith) {
        if (!entry.goingWith.contains(file))
            entry.goingWith.append(file);
    }
    entry.fresh = fresh;
    entry.gone = fresh.isEmpty();
    entry.written = FileWrites::IdentityOf(fresh);
    return changed;
}

bool FileReplacements::remake(Entry &entry)
{
    if (!entry.fresh.isEmpty())
        QFile::remove(entry.fresh);
    entry.fresh.clear();
    entry.gone = false;
    entry.read = FileWrites::IdentityOf(entry.path);
    for (const Change &change : std::as_const(entry.changes)) {
        QString fresh;
        const int changed = change(entry.fresh.isEmpty() ? entry.path : entry.fresh, entry.path, fresh);
        if (changed < 0) {
            if (!fresh.isEmpty())
                QFile::remove(fresh);
            if (!entry.fresh.isEmpty())
                QFile::remove(entry.fresh);
            entry.fresh.clear();
            return false;
        }
        if (changed == 0)
            continue;
        if (!entry.fresh.isEmpty())
            QFile::remove(entry.fresh);
        entry.fresh = fresh;
        if (fresh.isEmpty()) {
            entry.gone = true;
            break;
        }
    }
    entry.written = FileWrites::IdentityOf(entry.fresh);
    return true;
}

// Empty once the file is as prepared (or there is nothing left to change); else why it stayed.
QString FileReplacements::commitOne(Entry &entry)
{
    MetaStockFile lock;
    lock.KeepNoJournal();
    const int32_t locked = lock.Open(entry.path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
    if (locked != 0) {
        if (!entry.fresh.isEmpty())
            QFile::remove(entry.fresh);
        FileWrites::ForgetGoneReplacements(FileWrites::WriteTarget(entry.path));
        if (locked == MsError::LockViolation)
            return MetaStockFailureText(locked);
        // A file gone meanwhile holds nothing to take out.
        return QFile::exists(entry.path) ? QStringLiteral("the file could not be opened.") : QString();
    }
    // A linked file's new files lie beside the file the link names, which the change goes to.
    const QString target = FileWrites::WriteTarget(entry.path);
    // Held alone, the file has no writer but this one: a new file for it that no process has open
    // was left by a writer that stopped.
    if (!lock.HeldWithoutLock()) {
        for (const QString &left : FileWrites::ReplacementsOf(target)) {
            if (left != entry.fresh && !MetaStockFile::OpenByAProcess(left))
                QFile::remove(left);
        }
    }
    // Another writer may have written the file, or taken the new file, since it was prepared:
    // the changes are made again from the file as it is now.
    if ((FileWrites::IdentityOf(entry.path) != entry.read || (!entry.gone && FileWrites::IdentityOf(entry.fresh) != entry.written))
        && !remake(entry)) {
        FileWrites::ForgetGoneReplacements(target);
        return QStringLiteral("the file could not be written anew.");
    }
    if (!entry.gone && entry.fresh.isEmpty())
        return {};
    MetaStockFile::PassStep(MetaStockFile::Step::CopyWritten, entry.path);
    QString why;
    if (entry.gone) {
        // What goes with the file goes first: a last date left without its file would have the
        // next writer skip the dates it names.
        for (const QString &file : std::as_const(entry.goingWith))
            QFile::remove(file);
        // Through a link the file it names goes; the link stays, so the next download writes
        // where it did.
        QFile file(target);
        if (!file.remove())
            why = QStringLiteral("the file could not be deleted: ") + file.errorString() + u'.';
    } else if (std::rename(QFile::encodeName(entry.fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(entry.fresh);
        why = QStringLiteral("the file could not be written anew.");
    }
    entry.fresh.clear();
    FileWrites::SyncFolderOf(target);
    FileWrites::ForgetGoneReplacements(target);
    return why;
}

QList<FileReplacements::Kept> FileReplacements::Commit()
{
    QList<Kept> kept;
    for (Entry &entry : m_entries) {
        if (QString why = commitOne(entry); !why.isEmpty())
            kept.append({entry.path, why});
    }
    m_entries.clear();
    return kept;
}

void FileReplacements::Abandon()
{
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.fresh.isEmpty())
            QFile::remove(entry.fresh);
        FileWrites::ForgetGoneReplacements(FileWrites::WriteTarget(entry.path));
    }
    m_entries.clear();
}
