#include "downloader/engine/SecurityTextRename.h"

#include "downloader/quotefiles/SecurityLines.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


#include <algorithm>
#include <utility>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A file takes its new name; a link is what is renamed, so it names the same file after. A link
// named relative to its folder that moves to another folder is made anew with the whole path.
QString moveFile(const QString &from, const QString &to)
{
    const QFileInfo link(from);
    if (link.isSymLink() && QFileInfo(to).absolutePath() != link.absolutePath()) {
        if (!QFile::link(link.symLinkTarget(), to))
            return QStringLiteral("the link could not be made anew.");
        QFile::remove(from);
        return {};
    }
    QFile file(from);
    return file.rename(to) ? QString() : file.errorString();
}

// Moves each item from source(item) to target(item) through move(item, false), which answers
// whether it moved: an item whose target another still holds waits until that one has moved; in
// a ring (a swap) one first steps aside to a name of its own through move(item, true), which then
// makes the item's source that name. An item that does not move is given up.
template <typename Item, typename Source, typename Target, typename Move>
void moveInOrder(QList<Item> items, Source source, Target target, Move move)
{
    while (!items.isEmpty()) {
        const auto free = std::find_if(items.begin(), items.end(), [&](const Item &item) {
            return std::none_of(items.cbegin(), items.cend(),
                                [&](const Item &other) { return &other != &item && source(other) == target(item); });
        });
        const bool aside = free == items.end();
        const auto next = aside ? items.begin() : free;
        if (!move(*next, aside) || !aside)
            items.erase(next);
    }
}

// The file takes its new name, and its last date goes with it, so the next download appends
// where it left off (what of that could not go is added to left); why the file could not move.
QString moveWithLastDate(const QString &from, const QString &to, QStringList &left)
{
    QDir().mkpath(QFileInfo(to).path());
    if (QString why = moveFile(from, to); !why.isEmpty())
        return why;
    const QString lastDate = CQuoteTextFile::LastDateFileOf(from);
    if (QFileInfo::exists(lastDate)) {
        const QString newLastDate = CQuoteTextFile::LastDateFileOf(to);
        QDir().mkpath(QFileInfo(newLastDate).path());
        QFile::remove(newLastDate);
        if (!moveFile(lastDate, newLastDate).isEmpty())
            left << native(lastDate) + QStringLiteral(" could not be renamed: the next download may store its records again.");
    }
    FileWrites::SyncFolderOf(to);
    return {};
}

bool sameSecurity(const SecurityRemoval::Security &a, const SecurityRemoval::Security &b)
{
    return a.name == b.name && a.symbol == b.symbol && a.downloadSymbol == b.downloadSymbol;
}

} // namespace

SecurityTextRename::SecurityTextRename(const SecurityRemoval::Place &place, const CTextFormat &format)
    : m_place(place), m_format(format)
{
}

SecurityTextRename::~SecurityTextRename()
{
    discard();
}

void SecurityTextRename::discard()
{
    for (const File &file : std::as_const(m_files)) {
        if (!file.fresh.isEmpty())
            CQuoteTextFile::DiscardNew(file.fresh, file.path);
    }
    m_files.clear();
}

QStringList SecurityTextRename::storedFiles(const SecurityRemoval::Security &security)
{
    QuoteListFields fields;
    fields.m_strTextFolder = m_place.textFolder;
    fields.m_bTextByLetter = m_place.textByLetter;
    fields.m_strListFile = m_place.listFile;
    // A file whose name differs only in case is the security's only where no other security of
    // the list, or of another list writing to the folder, has that name: as a removal finds it.
    QList<CQuoteTextFile::NamedSecurity> others;
    for (const QList<SecurityRemoval::Security> *securities : {&m_place.listed, &m_place.others}) {
        for (const SecurityRemoval::Security &other : *securities)
            others.append({other.name, other.symbol});
    }
    CQuoteTextFile textFile(m_format);
    return textFile.StoredFiles(fields, security.name, security.symbol, m_listing.FilesOf(fields), others);
}

int SecurityTextRename::Steps(const QList<Change> &changes)
{
    if (m_place.textFolder.isEmpty())
        return 0;
    CQuoteTextFile textFile(m_format);
    int steps = 0;
    for (const Change &change : changes) {
        if (sameSecurity(change.from, change.to))
            continue;
        // Files of several securities are read once for all.
        if (!textFile.NameHoldsSecurity())
            return int(storedFiles(change.from).size());
        steps += int(storedFiles(change.from).size());
    }
    return steps;
}

QString SecurityTextRename::refusal(const QString &path, const QString &held) const
{
    return QStringLiteral("The text file ") + native(path) + QStringLiteral(" cannot be changed: ") + held;
}

// Under the file's lock: held elsewhere, or a file or folder that cannot be written, refuses. A
// new name that another file of the change gives up (a chain or swap of symbols) is not taken.
bool SecurityTextRename::prepareFile(const QString &path, const QString &target, const QStringList &givenUp, File &file)
{
    file = File{path, QString(), target, {}};
    MetaStockFile lock;
    QString held;
    if (!CQuoteTextFile::LockForChange(lock, path, held)) {
        m_why = refusal(path, held);
        return false;
    }
    // A linked file's new content is written beside the file the link names; the link itself is
    // what a new name renames.
    const QFileInfo info(FileWrites::WriteTarget(path));
    if (!info.isWritable() || !QFileInfo(info.path()).isWritable()
        || (target != path && !QFileInfo(QFileInfo(path).path()).isWritable())) {
        m_why = refusal(path, QStringLiteral("the file or its folder is read-only."));
        return false;
    }
    if (target != path) {
        if (QFileInfo::exists(target) && !givenUp.contains(target)) {
            m_why = refusal(path, QStringLiteral("its new name ") + native(target) + QStringLiteral(" is taken."));
            return false;
        }
        const QFileInfo targetFolder(QFileInfo(target).path());
        if (targetFolder.exists() && !targetFolder.isWritable()) {
            m_why = refusal(path, QStringLiteral("the folder ") + native(targetFolder.filePath()) + QStringLiteral(" is read-only."));
            return false;
        }
    }
    file.stamp = FileWrites::IdentityOf(path);
    CQuoteTextFile textFile(m_format);
    int changed = 0;
    if (!textFile.RewriteRenamedRows(path, m_lineRenamings, file.fresh, changed)) {
        m_why = refusal(path, QStringLiteral("it could not be written anew."));
        return false;
    }
    return true;
}

bool SecurityTextRename::Prepare(const QList<Change> &changes, const SecurityRemoval::Progress &progress)
{
    discard();
    m_why.clear();
    m_renamings.clear();
    m_lineRenamings.clear();
    m_folders.clear();
    m_alikeNotes.clear();
    if (m_place.textFolder.isEmpty())
        return true;
    CQuoteTextFile textFile(m_format);
    // In files of several securities, a security whose lines cannot be told from another's keeps
    // them as they are: they may be the other's.
    QList<SecurityLines::Listed> listed;
    for (const SecurityRemoval::Security &other : m_place.listed)
        listed.append({other.name, other.symbol, other.downloadSymbol});
    const bool shared = !textFile.NameHoldsSecurity() && textFile.TellsSecuritiesApart();
    const std::vector<int> alike = shared ? SecurityLines(m_format).Alike(listed) : std::vector<int>(size_t(listed.size()), -1);
    QList<Change> moving;
    for (const Change &change : changes) {
        if (sameSecurity(change.from, change.to))
            continue;
        moving << change;
        const CQuoteTextFile::Renaming renaming{change.from.name, change.from.symbol, change.from.downloadSymbol,
                                                change.to.name,   change.to.symbol,   change.to.downloadSymbol};
        m_renamings << renaming;
        int other = -1;
        for (qsizetype i = 0; i < m_place.listed.size() && other < 0; ++i) {
            if (sameSecurity(m_place.listed.at(i), change.from))
                other = alike[size_t(i)];
        }
        if (other < 0)
            m_lineRenamings << renaming;
        else
            m_alikeNotes << change.from.symbol + QStringLiteral(": its lines in the text files of several securities stay as "
                                                                "they were, as they cannot be told from those of ")
                    + listed.at(other).symbol + u'.';
    }
    if (moving.isEmpty())
        return true;
    const QString textFolder = QDir::cleanPath(m_place.textFolder);
    m_folders << textFolder;
    QuoteListFields fields;
    fields.m_strTextFolder = m_place.textFolder;
    fields.m_bTextByLetter = m_place.textByLetter;
    fields.m_strListFile = m_place.listFile;
    const auto prepare = [&](const QString &path, const QString &target, const QStringList &givenUp) {
        if (progress.stopped && progress.stopped()) {
            m_why = QStringLiteral("The change was stopped.");
            return false;
        }
        File file;
        const bool prepared = prepareFile(path, target, givenUp, file);
        if (!file.fresh.isEmpty() || file.target != file.path)
            m_files << file;
        const QString folder = QFileInfo(path).path();
        if (!m_folders.contains(folder))
            m_folders << folder;
        if (progress.step)
            progress.step();
        return prepared;
    };
    bool prepared = true;
    if (!textFile.NameHoldsSecurity()) {
        // Files of several securities: each read once for all the changes.
        for (const QString &path : storedFiles(moving.first().from)) {
            if (!(prepared = prepare(path, path, {})))
                break;
        }
    } else {
        // Every file of the change with its new name first: one may take the name another gives up.
        QList<std::pair<QString, QString>> renamed;
        QStringList givenUp;
        for (qsizetype k = 0; k < moving.size(); ++k) {
            for (const QString &path : storedFiles(moving.at(k).from)) {
                const QString target = textFile.RenamedFile(fields, path, m_renamings.at(k));
                renamed.append({path, target});
                if (target != path)
                    givenUp << path;
            }
        }
        QStringList targets;
        for (const auto &[path, target] : std::as_const(renamed)) {
            // Two securities given one name would leave one file for both.
            if (target != path && targets.contains(target)) {
                m_why = refusal(path, QStringLiteral("its new name ") + native(target) + QStringLiteral(" is taken."));
                prepared = false;
                break;
            }
            targets << target;
            if (!(prepared = prepare(path, target, givenUp)))
                break;
        }
    }
    if (!prepared)
        discard();
    return prepared;
}

QStringList SecurityTextRename::PutInPlace()
{
    QStringList left;
    // Each file stays locked until it has its new name.
    std::vector<MetaStockFile> locks(size_t(m_files.size()));
    QList<File> moving;
    for (qsizetype k = 0; k < m_files.size(); ++k) {
        File &file = m_files[k];
        QString held;
        if (!CQuoteTextFile::LockForChange(locks[size_t(k)], file.path, held)) {
            left << native(file.path) + QStringLiteral(" keeps the old name and symbol: ") + held;
            continue;
        }
        CQuoteTextFile textFile(m_format);
        if (!file.fresh.isEmpty() && !(FileWrites::IdentityOf(file.path) == file.stamp)) {
            // Stored into meanwhile: its lines are changed again as they stand now.
            CQuoteTextFile::DiscardNew(file.fresh, file.path);
            int changed = 0;
            if (!textFile.RewriteRenamedRows(file.path, m_lineRenamings, file.fresh, changed)) {
                file.fresh.clear();
                left << native(file.path) + QStringLiteral(" keeps the old name and symbol: it could not be written anew.");
                continue;
            }
        }
        if (!file.fresh.isEmpty() && !CQuoteTextFile::PutInPlace(std::exchange(file.fresh, QString()), file.path)) {
            left << native(file.path) + QStringLiteral(" keeps the old name and symbol: it could not be replaced.");
            continue;
        }
        if (file.target != file.path)
            moving << file;
    }
    // Files that keep their place (held, or not written anew) keep their names; the others move,
    // one taking the name another gives up after it.
    moveInOrder(
        moving, [](const File &file) { return file.path; }, [](const File &file) { return file.target; },
        [&left](File &file, bool aside) {
            QString target = file.target;
            for (int n = 1; aside && (n == 1 || QFileInfo::exists(target) || QFileInfo(target).isSymLink()); ++n)
                target = file.path + QStringLiteral(".renaming%1").arg(n);
            if (QString why = moveWithLastDate(file.path, target, left); !why.isEmpty()) {
                left << native(file.path) + QStringLiteral(" keeps its name: ") + why;
                return false;
            }
            file.path = target;
            return true;
        });
    locks.clear();
    m_files.clear();
    for (const QString &folder : std::as_const(m_folders)) {
        CQuoteTextFile textFile(m_format);
        const auto spanOf = [&folder](const QString &name, const QString &symbol) {
            return CQuoteTextFile::DaySpanFileOf(folder, name, symbol);
        };
        moveInOrder(
            m_renamings, [&spanOf](const CQuoteTextFile::Renaming &r) { return spanOf(r.name, r.symbol); },
            [&spanOf](const CQuoteTextFile::Renaming &r) { return spanOf(r.newName, r.newSymbol); },
            [&](CQuoteTextFile::Renaming &renaming, bool aside) {
                CQuoteTextFile::Renaming step = renaming;
                for (int n = 1; aside && (n == 1 || QFileInfo::exists(spanOf(step.newName, step.newSymbol))); ++n)
                    step.newSymbol = QStringLiteral("~renaming%1").arg(n);
                if (!textFile.MoveDaySpan(folder, step)) {
                    left << renaming.symbol + QStringLiteral(": the span of its stored dates in ") + native(folder)
                            + QStringLiteral(" could not be moved.");
                    return false;
                }
                renaming.name = step.newName;
                renaming.symbol = step.newSymbol;
                return true;
            });
    }
    return left + m_alikeNotes;
}
