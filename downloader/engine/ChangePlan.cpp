/*
 * Makes a change of several files one that can be undone, even after the program was stopped
 * midway. Each change has a folder with a file "plan" and copies of the old files. Begin creates
 * and locks the plan, the Note calls record what will be touched, and Ready writes it through to
 * disk; only then may the change start. Finish ends a change that holds, and PutBack, which the
 * destructor also calls, undoes one that does not. SettleLeft later finishes or undoes plans left
 * behind, and the lock tells it which of them still belong to a running change.
 */
#include "downloader/engine/ChangePlan.h"

#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/metastock/MetaStockNames.h"
#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

const QByteArray Header = "Tickhaul change plan\n";
const QString PlanFileName = QStringLiteral("plan");

// Kept inside a function so that the hook exists at its first use, whatever the order in which
// globals are set up.
std::function<void()> &waitHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &stepHook()
{
    static std::function<void()> hook;
    return hook;
}

QString planNative(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Encodes a text so that tabs and line breaks in a path cannot upset the plan's lines: a tab
// becomes %09. SettleLeft decodes it again.
QByteArray field(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// Names one state of a file. NoteList stores it and listWasWritten compares it later; a different
// text means the file was written or replaced in between.
QString identityText(const QString &path)
{
    const FileWrites::Identity identity = FileWrites::IdentityOf(path);
    return QStringLiteral("%1:%2:%3:%4").arg(identity.device).arg(identity.inode).arg(identity.size).arg(identity.modified);
}

// The raw target of a link, relative where the link is, so that it is made again as it was.
QString linkTarget(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    // readlink writes no closing zero, so its count sets the length. An empty text stands for a
    // path that is no link or cannot be read.
    return length <= 0 ? QString() : QFile::decodeName(target.left(length));
}

// exists() follows a link and answers false when its target is gone; the second test finds such a
// link all the same.
bool namedOnDisk(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Answers true only once the copy is on the disk, as the undoing may depend on it after a power
// failure. flush() has to come first, because fsync knows nothing of the bytes still in QFile's
// buffer. An empty block before the end is a read error.
bool syncedCopy(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size())
            return false;
    }
    return target.flush() && ::fsync(target.handle()) == 0;
}

// What a killed writer of the files left beside them (their new contents, the copies a change
// kept named as new files) goes, unless a process still has it open.
void removeLeftReplacements(const QString &path)
{
    const QString target = FileWrites::WriteTarget(path);
    for (const QString &left : FileWrites::ReplacementsOf(target)) {
        if (!MetaStockFile::OpenByAProcess(left))
            QFile::remove(left);
    }
    FileWrites::ForgetGoneReplacements(target);
}

} // namespace

QString ChangePlan::Folder()
{
    return TextHelpers::GetProgramDirectory() + QStringLiteral("/Unfinished changes");
}

void ChangePlan::SetWaitHook(std::function<void()> hook)
{
    waitHook() = std::move(hook);
}

void ChangePlan::SetStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

ChangePlan::ChangePlan(const QString &what, const QString &folder) : m_what(what), m_folder(folder) {}

// A change left without Finish, by an early return or an exception, is undone here; m_ended keeps
// one already ended from being touched again.
ChangePlan::~ChangePlan()
{
    if (m_lock && !m_ended)
        PutBack();
}

bool ChangePlan::Begin()
{
    // A new name for each change keeps changes running at the same time apart.
    m_planFolder = m_folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_lock = std::make_unique<MetaStockFile>();
    m_lock->KeepNoJournal();
    if (!QDir().mkpath(m_planFolder)
        || m_lock->Open(m_planFolder + u'/' + PlanFileName, MetaStockFile::Mode::CreateTruncate, MetaStockFile::Lock::Exclusive) != 0) {
        m_why = QStringLiteral("Its plan could not be written in ") + planNative(m_folder) + u'.';
        // Without the lock the later calls see that there is no plan: append and Ready answer
        // false, Finish and PutBack do nothing.
        m_lock.reset();
        QDir(m_planFolder).removeRecursively();
        return false;
    }
    return append({QString::fromLatin1(Header).trimmed(), QStringLiteral("what\t") + QString::fromLatin1(field(m_what))});
}

// Once Ready has passed, each addition is written through at once, because the step it announces
// follows directly. With no lines it only tells whether a plan is open.
bool ChangePlan::append(const QStringList &lines)
{
    if (!m_lock || lines.isEmpty())
        return m_lock != nullptr;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    // Before Ready the plan is written through once, whole.
    const bool written = m_lock->SeekEnd() >= 0 && m_lock->Write(bytes.constData(), bytes.size()) && (!m_ready || m_lock->Sync());
    if (!written)
        m_why = QStringLiteral("Its plan could not be written in ") + planNative(m_folder) + u'.';
    return written;
}

bool ChangePlan::noteOne(const QString &path, bool inPlace, QStringList &lines, bool aside)
{
    const QString clean = QDir::cleanPath(path);
    // The first note of a path counts. A second one, made after the change has begun, would keep
    // the changed content as if it were the old one.
    if (clean.isEmpty() || m_noted.contains(clean))
        return true;
    m_noted.insert(clean);
    const QFileInfo info(clean);
    Record record{aside ? QStringLiteral("aside") : QStringLiteral("absent"), clean, {}};
    if (info.isSymLink()) {
        record = {QStringLiteral("link"), clean, linkTarget(clean)};
    } else if (info.isFile()) {
        // The copies are named 1, 2, 3 and so on, which never clashes with the name "plan".
        const QString copy = QString::number(++m_copies);
        const QString copyPath = m_planFolder + u'/' + copy;
        // A file the change only replaces by renaming a new one over it keeps its bytes under a
        // second name; one changed in place, or on another disk, is copied.
        const bool kept = (!inPlace && ::link(QFile::encodeName(clean).constData(), QFile::encodeName(copyPath).constData()) == 0)
            || syncedCopy(clean, copyPath);
        if (!kept) {
            m_why = QStringLiteral("A copy of ") + planNative(clean) + QStringLiteral(" could not be kept to put it back.");
            return false;
        }
        // The kind is kept because putBack treats a file changed in place differently: it also
        // removes its journal.
        record = {inPlace ? QStringLiteral("inplace") : QStringLiteral("file"), clean, copy};
    } else if (info.exists()) {
        return true;   // a folder: the change makes and removes none
    }
    m_records << record;
    lines << record.kind + u'\t' + QString::fromLatin1(field(record.path)) + u'\t' + QString::fromLatin1(field(record.detail));
    // Through a link, the file it names is what changes.
    if (record.kind == u"link")
        return noteOne(FileWrites::WriteTarget(clean), inPlace, lines, aside);
    return true;
}

bool ChangePlan::Note(const QStringList &paths, bool inPlace)
{
    return note(paths, inPlace, false);
}

bool ChangePlan::note(const QStringList &paths, bool inPlace, bool aside)
{
    QStringList lines;
    for (const QString &path : paths) {
        if (!noteOne(path, inPlace, lines, aside)) {
            // What was noted before the failure still goes into the plan, so that the file tells
            // the same as m_records.
            append(lines);
            return false;
        }
    }
    return append(lines);
}

// Notes the index files that exist and the data files of the given symbols, all as changed in
// place and so with real copies. A symbol that is not found is passed over, and without a folder
// there is nothing to keep.
bool ChangePlan::NoteMetaStock(const QString &folder, const QStringList &symbols)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return true;
    QStringList files;
    for (const QString &name : {MetaStockNames::Master, MetaStockNames::Emaster, MetaStockNames::Xmaster}) {
        if (MetaStockFile::Exists(folder, name))
            files << MetaStockFile::Resolve(folder, name);
    }
    if (!symbols.isEmpty()) {
        CMetaStockReader reader;
        if (reader.OpenDirectory(folder) >= 0) {
            for (const QString &symbol : symbols) {
                if (reader.FindSecurity(symbol) >= 0) {
                    const QFileInfo data(reader.GetDataFilePath());
                    files << MetaStockFile::Resolve(data.path(), data.fileName());
                }
                reader.CloseSecurity();
            }
        }
        reader.CloseDirectory();
    }
    return Note(files, true);
}

// Has to run before the list is written: it keeps no copy but the list's identity, by which
// listWasWritten later sees whether the writing happened. The detail consists of numbers and
// colons and so goes in unencoded.
bool ChangePlan::NoteList(const QString &listFile)
{
    const Record record{QStringLiteral("list"), QDir::cleanPath(listFile), identityText(listFile)};
    m_records << record;
    return append({record.kind + u'\t' + QString::fromLatin1(field(record.path)) + u'\t' + record.detail});
}

bool ChangePlan::Ready()
{
    if (!m_lock)
        return false;
    // The order matters: the plan's content reaches the disk first, then the folder entries by
    // which the plan and its copies are found again. Only after that does m_ready allow the change
    // to begin.
    if (!append({QStringLiteral("ready")}) || !m_lock->Sync() || !FileWrites::SyncFolderOf(m_planFolder + u'/' + PlanFileName)
        || !FileWrites::SyncFolder(m_planFolder)) {
        m_why = QStringLiteral("Its plan could not be written in ") + planNative(m_folder) + u'.';
        return false;
    }
    m_ready = true;
    return Step();
}

// Call this before the names in made are created. They are noted as "aside", so that they are
// removed both when the change is finished and when it is undone. On false the step must not be
// taken, as the plan does not know of it.
bool ChangePlan::Step(const QStringList &made)
{
    if (!made.isEmpty() && !note(made, false, true))
        return false;
    if (stepHook())
        stepHook()();
    return true;
}

// From this mark on, SettleLeft finishes a stopped change instead of undoing it.
bool ChangePlan::ListWritten()
{
    const bool written = append({QStringLiteral("written")});
    Step();
    return written;
}

void ChangePlan::end()
{
    // Set first, so that the destructor does not undo a change that has ended. The plan is closed
    // before its folder goes; a SettleLeft that waited for the lock then finds no plan file and
    // moves on.
    m_ended = true;
    if (m_lock)
        m_lock->Close();
    m_lock.reset();
    QDir(m_planFolder).removeRecursively();
}

// Keeps the new contents; the copies of the old ones go with the plan's folder.
void ChangePlan::Finish()
{
    if (!m_lock)
        return;
    finish(m_planFolder, m_records);
    end();
}

// Returns one sentence for each file that could not be put back. Before Ready no step was taken,
// so only leftovers are cleared away.
QStringList ChangePlan::PutBack()
{
    if (!m_lock)
        return {};
    // The change's own steps have put back the names they made: a file another program made
    // under such a name meanwhile stays.
    const QStringList left = m_ready ? putBack(m_planFolder, m_records, false) : QStringList();
    if (!m_ready)
        finish(m_planFolder, m_records);
    end();
    return left;
}

void ChangePlan::finish(const QString &planFolder, const QList<Record> &records)
{
    for (const Record &record : records) {
        // A name a step stepped aside to (and the mark of a span moved there) is no name of the
        // change's end.
        if (record.kind == u"aside" && namedOnDisk(record.path) && !QFileInfo(record.path).isDir())
            QFile::remove(record.path);
        if (record.kind != u"list")
            removeLeftReplacements(record.path);
    }
    Q_UNUSED(planFolder);
}

// The changed identity covers a program stopped after it wrote the list but before it added the
// mark.
bool ChangePlan::listWasWritten(const QList<Record> &records, bool marked)
{
    if (marked)
        return true;
    for (const Record &record : records) {
        if (record.kind == u"list" && identityText(record.path) != record.detail)
            return true;
    }
    return false;
}

QStringList ChangePlan::putBack(const QString &planFolder, const QList<Record> &records, bool removeMade)
{
    QStringList left;
    // Goes backwards, so that what was noted last is undone first: a link is noted before the file
    // it names, so the file is put back before the link.
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        const QString &path = record->path;
        if (record->kind == u"absent" || record->kind == u"aside") {
            // The running change has taken back its own new names, so PutBack passes false and
            // leaves these alone. SettleLeft passes true, since the program that made them is
            // gone.
            if (!removeMade && record->kind == u"absent")
                continue;
            if (namedOnDisk(path) && !QFileInfo(path).isDir() && !QFile::remove(path))
                left << planNative(path) + QStringLiteral(" could not be removed.");
        } else if (record->kind == u"link") {
            // The link still points where it did, so there is nothing to make again.
            if (linkTarget(path) == record->detail)
                continue;
            if (namedOnDisk(path))
                QFile::remove(path);
            if (!QFile::link(record->detail, path))
                left << planNative(path) + QStringLiteral(" could not be made again as the link it was.");
        } else if (record->kind == u"file" || record->kind == u"inplace") {
            const QString copy = planFolder + u'/' + record->detail;
            // A MetaStock file's journal left by a killed writer would put back a content of the
            // change's, over the one put back here.
            if (record->kind == u"inplace") {
                QFile::remove(path + u'~');
                QFile::remove(path + QStringLiteral("~writer"));
            }
            const QByteArray from = QFile::encodeName(copy);
            // The rename swaps the old file in at one stroke, so the path never holds half a
            // content. Where both names still belong to the same file, rename does nothing and
            // reports success.
            bool back = std::rename(from.constData(), QFile::encodeName(path).constData()) == 0;
            // A rename cannot cross to another disk. The copy is therefore first written beside
            // the target and then renamed there, which again avoids a half-written file under the
            // real name.
            if (!back && errno == EXDEV) {
                const QString beside = path + QStringLiteral(".tkrestore");
                back = syncedCopy(copy, beside)
                    && std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) == 0;
                QFile::remove(beside);
            }
            // The second name of a file that kept its name throughout is the file itself.
            QFile::remove(copy);
            if (back)
                FileWrites::SyncFolderOf(path);
            else
                left << planNative(path) + QStringLiteral(" could not be put back as it was.");
        }
    }
    finish(planFolder, records);
    return left;
}

QStringList ChangePlan::SettleLeft(const QString &folder)
{
    QStringList said;
    const QDir plans(folder);
    for (const QString &entry : plans.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString planFolder = plans.filePath(entry);
        const QString planFile = planFolder + u'/' + PlanFileName;
        MetaStockFile lock;
        lock.KeepNoJournal();
        // Opens the plan without creating it. A lock violation means that its change is still
        // running.
        int32_t opened = lock.Open(planFile, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
        // Its change still runs in another Tickhaul: it ends it, whatever the wait.
        for (bool told = false; opened == MsError::LockViolation; told = true) {
            // The hook runs at most once for each plan, however often the opening is tried again.
            if (!told && waitHook())
                waitHook()();
            opened = lock.Open(planFile, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
        }
        // A plan its change ended while this waited is gone.
        if (opened != 0 || !QFileInfo::exists(planFile)) {
            // A folder without a plan file holds nothing to settle by and is removed; a plan that
            // exists but cannot be opened is left as it is.
            if (opened != 0 && !QFileInfo::exists(planFile))
                QDir(planFolder).removeRecursively();
            continue;
        }
        QByteArray content(lock.Length(), '\0');
        if (lock.ReadAt(0, content.data(), content.size()) != content.size())
            continue;
        QString what;
        QList<Record> records;
        bool ready = false, written = false;
        // A record has three fields: "file", "%2Fdata%2Fa.txt" and "3" mean that copy 3 holds the
        // old /data/a.txt. The heading and the empty piece after the last line break fit no case
        // and are passed over.
        for (const QByteArray &line : content.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            const QString kind = QString::fromUtf8(fields.first());
            const auto text = [&fields](int n) {
                return n < fields.size() ? QUrl::fromPercentEncoding(fields.at(n)) : QString();
            };
            if (kind == u"what")
                what = text(1);
            else if (kind == u"ready")
                ready = true;
            else if (kind == u"written")
                written = true;
            else if (fields.size() == 3)
                records << Record{kind, text(1), kind == u"list" ? QString::fromUtf8(fields.at(2)) : text(2)};
        }
        if (!ready) {
            // Stopped before its first step: nothing was changed.
            finish(planFolder, records);
        } else if (listWasWritten(records, written)) {
            finish(planFolder, records);
            said << what + QStringLiteral(" was stopped before it ended. It has been finished: the symbol list, its text "
                                          "files and its MetaStock folder hold the change.");
        } else {
            // The copies are still needed here, so the plan's folder is removed only after this.
            const QStringList left = putBack(planFolder, records, true);
            QString text = what + QStringLiteral(" was stopped before it ended. It has been undone: the symbol list, its "
                                                 "text files and its MetaStock folder are as they were before it.");
            if (!left.isEmpty())
                text += QStringLiteral(" Not all could be put back:\n") + left.join(u'\n');
            said << text;
        }
        lock.Close();
        QDir(planFolder).removeRecursively();
    }
    return said;
}
