/*
 * Carries out a move, copy, delete or rename over a list of paths, whether files, folders or
 * links. Sources, targets and flags are collected in the object first; SetOperation or
 * SetOperationFlags marks it ready, and Execute checks the set-up before handing over to run.
 * There the sources of an operation that removes them are vetted, then each source is expanded
 * into paths and each path is deleted or transferred. Failures during the run go through fail,
 * while the loop still tries the remaining sources.
 */
#include "downloader/base/CShellFileTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool isPattern(const QString &name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// folderPart and namePart look only for "/", so a path with backslashes has to pass through here
// before it is split.
QString normalised(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

// "a/b.txt" gives "a" and "/b.txt" gives "/", so the root is not mistaken for the empty result of
// a bare name.
QString folderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

QString namePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The path as the file system resolves it, so a link to the home folder counts as the home folder.
QString resolved(const QString &path)
{
    // The canonical path is empty for something that does not exist; the cleaned absolute path
    // then stands in, with links left unresolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

void CShellFileTask::Reset()
{
    *this = CShellFileTask();
}

bool CShellFileTask::AddSource(const QString &path)
{
    m_sources << path;
    return true;
}

bool CShellFileTask::AddTarget(const QString &path)
{
    m_targets << path;
    return true;
}

// Packs the options into one flag word that replaces the earlier one: silent with noConfirmation
// gives 0x4 | 0x10 = 0x14.
void CShellFileTask::SetOperation(Operation operation, bool silent, bool allowUndo, bool filesOnly, bool noConfirmation,
                                  bool noConfirmMakeDir, bool renameOnCollision, bool simpleProgress)
{
    int flags = 0;
    const struct { bool on; Flag flag; } options[] = {
        {silent, Silent}, {allowUndo, AllowUndo}, {filesOnly, FilesOnly}, {noConfirmation, NoConfirmation},
        {noConfirmMakeDir, NoConfirmMakeDir}, {renameOnCollision, RenameOnCollision}, {simpleProgress, SimpleProgress}};
    for (const auto &option : options) {
        if (option.on)
            flags |= option.flag;
    }
    SetOperationFlags(operation, flags);
}

// Any number is accepted as the operation here; Execute checks its range.
void CShellFileTask::SetOperationFlags(int operation, int flags)
{
    m_operation = operation;
    m_flags = flags;
    m_ready = true;
}

bool CShellFileTask::MayRemove(const QString &pathText)
{
    const QString path = normalised(pathText);
    if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // The folder must be named directly: a ".." could lead anywhere above it.
    if (path.split(u'/').contains(QStringLiteral("..")))
        return false;
    const bool pattern = isPattern(namePart(path));
    const QString folder = pattern ? folderPart(path) : path;
    if (folder.isEmpty())
        return false;
    // The entries of a linked folder lie outside the folder named.
    if (pattern && QFileInfo(folder).isSymLink())
        return false;
    const QString target = resolved(folder);
    if (target == u"/" || QDir::cleanPath(folder) == u"/")
        return false;
    // With "/home/user" as home, "/home" is refused because home starts with "/home/", while
    // "/home/user/x" passes. The added slash keeps "/home/us" from counting as a parent. Home is
    // compared both resolved and as spelled, in case it is itself reached through a link.
    for (const QString &home : {resolved(QDir::homePath()), QDir::cleanPath(QDir::homePath())}) {
        if (target == home || home.startsWith(target + u'/'))
            return false;
    }
    return true;
}

bool CShellFileTask::fail(const QString &why)
{
    // The first message stays, so the entry that caused the trouble is reported and not the folder
    // around it, which fails afterwards.
    if (m_errorString.isEmpty())
        m_errorString = why;
    m_aborted = true;
    return false;
}

bool CShellFileTask::Execute(bool *started, int *result, bool *aborted)
{
    m_started = false;
    m_aborted = false;
    m_errorString.clear();
    if (started)
        *started = false;
    const bool removing = m_operation == Delete;
    // Deleting needs no target; the others need one shared target or one for each source, so three
    // sources with two targets are refused. run relies on this when it indexes the targets.
    const bool fits = removing || m_targets.size() == 1 || m_targets.size() == m_sources.size();
    if (!m_ready || m_operation < Move || m_operation > Rename || m_sources.isEmpty() || !fits) {
        m_errorString = QStringLiteral("The file operation is not complete.");
        if (result)
            *result = Failed;
        return false;
    }
    // The flag is visible through GetFlags; run itself goes by the number of targets.
    if (!removing && m_targets.size() > 1)
        m_flags |= MultiDestFiles;
    m_started = true;
    if (started)
        *started = true;
    const bool done = run();
    if (result)
        *result = done ? 0 : Failed;
    if (aborted)
        *aborted = m_aborted;
    return done;
}

bool CShellFileTask::expand(const QString &source, QStringList &paths)
{
    const QString path = normalised(source);
    const QString name = namePart(path);
    if (!isPattern(name)) {
        const QFileInfo info(path);
        // exists() follows links, so a link whose destination is gone would look missing without
        // the second test.
        if (!info.exists() && !info.isSymLink())
            return fail(QStringLiteral("\"%1\" does not exist.").arg(path));
        paths << path;
        return true;
    }
    // Hidden and system entries match too, and folders unless FilesOnly is set. A pattern that
    // matches nothing adds no path and still counts as handled.
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    if (!(m_flags & FilesOnly))
        filters |= QDir::Dirs | QDir::NoDotAndDotDot;
    // "*.*" names every entry, also those without a dot.
    const QString filter = name == u"*.*" ? QStringLiteral("*") : name;
    const QString folder = folderPart(path);
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList({filter}, filters);
    for (const QString &entry : entries)
        paths << (folder.isEmpty() ? entry : QDir(folder).filePath(entry));
    return true;
}

// Works depth first, as rmdir takes only an empty folder. With AllowUndo the path goes to the
// trash whole, without descending.
bool CShellFileTask::removePath(const QString &path)
{
    const QFileInfo info(path);
    if (m_flags & AllowUndo)
        return QFile::moveToTrash(path) || fail(QStringLiteral("\"%1\" could not be moved to the trash.").arg(path));
    // A link goes, never what it points to.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path) || fail(QStringLiteral("\"%1\" could not be deleted.").arg(path));
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool all = true;
    // The call stands before "&& all" so that the remaining entries are still tried after one has
    // failed.
    while (entries.hasNext())
        all = removePath(entries.next()) && all;
    return (QDir().rmdir(path) && all) || fail(QStringLiteral("\"%1\" could not be deleted.").arg(path));
}

// Counts up from 2 until a name is free, keeping the last suffix: "report.tar.gz" becomes
// "report.tar (2).gz".
QString CShellFileTask::freeName(const QString &path) const
{
    const QFileInfo info(path);
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(info.completeBaseName() + QStringLiteral(" (%1)").arg(n)
                                                      + (info.suffix().isEmpty() ? QString() : u'.' + info.suffix()));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool CShellFileTask::transfer(const QString &from, const QString &toPath, bool move)
{
    QString to = toPath;
    const QFileInfo source(from);
    const QFileInfo target(to);
    // A folder meeting an existing folder is no collision: the two are merged, and collisions are
    // settled entry by entry further down.
    if (target.exists() && !(source.isDir() && target.isDir())) {
        if (m_flags & RenameOnCollision)
            to = freeName(to);
        else if (!(m_flags & NoConfirmation))
            return fail(QStringLiteral("\"%1\" exists already.").arg(to));
        else if (!removePath(to))
            return false;
    }
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return fail(QStringLiteral("The folder of \"%1\" could not be created.").arg(to));
    // A rename moves the path in one step. When folders are merged or the rename fails, the code
    // below copies first and removes the source afterwards.
    if (move && !QFileInfo::exists(to) && QFile::rename(from, to))
        return true;
    bool copied = true;
    // Links are tested before folders because isDir() follows them; a linked folder would
    // otherwise be copied with its contents.
    if (source.isSymLink()) {
        copied = QFile::link(source.symLinkTarget(), to);
    } else if (source.isDir()) {
        copied = QDir().mkpath(to);
        QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (copied && entries.hasNext()) {
            const QString entry = entries.next();
            // Entries are copied even during a move; the source tree is removed at the end, once
            // all of it has been copied, so a failed copy leaves the source in place.
            copied = transfer(entry, QDir(to).filePath(QFileInfo(entry).fileName()), false);
        }
    } else {
        copied = QFile::copy(from, to);
    }
    if (!copied)
        return fail(QStringLiteral("\"%1\" could not be copied to \"%2\".").arg(from, to));
    return !move || removePath(from);
}

bool CShellFileTask::run()
{
    const bool removesSources = m_operation != Copy;
    // All sources are vetted before the first one is touched, so a single refused path stops the
    // operation with nothing changed.
    if (removesSources) {
        for (const QString &source : std::as_const(m_sources)) {
            if (!MayRemove(source))
                return fail(QStringLiteral("\"%1\" is not a folder that may be emptied or moved.").arg(source));
        }
    }
    bool all = true;
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        QStringList paths;
        if (!expand(m_sources.at(i), paths)) {
            all = false;
            continue;
        }
        const bool pattern = isPattern(namePart(normalised(m_sources.at(i))));
        for (const QString &path : std::as_const(paths)) {
            if (m_operation == Delete) {
                all = removePath(path) && all;
                continue;
            }
            const QString target = normalised(m_targets.size() == 1 ? m_targets.first() : m_targets.at(i));
            // One target for several sources, or an existing folder, receives them by name.
            const bool intoFolder = (m_targets.size() == 1 && (m_sources.size() > 1 || pattern)) || pattern
                || (m_operation != Rename && QFileInfo(target).isDir() && !QFileInfo(path).isDir());
            // A file "/a/x.txt" sent to the existing folder "/b" becomes "/b/x.txt". A single
            // folder "/a/d" sent there takes "/b" itself as its target, so its contents are merged
            // into it.
            const QString to = intoFolder ? QDir(target).filePath(QFileInfo(path).fileName()) : target;
            all = transfer(path, to, m_operation != Copy) && all;
        }
    }
    return all;
}
