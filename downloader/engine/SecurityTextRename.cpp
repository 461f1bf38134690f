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
// makes the item's source that name. False at the first item that does not move.
template <typename Item, typename Source, typename Target, typename Move>
bool moveInOrder(QList<Item> items, Source source, Target target, Move move)
{
    while (!items.isEmpty()) {
        const auto free = std::find_if(items.begin(), items.end(), [&](const Item &item) {
            return std::none_of(items.cbegin(), items.cend(),
                                [&](const Item &other) { return &other != &item && source(other) == target(item); });
        });
        const bool aside = free == items.end();
        const auto next = aside ? items.begin() : free;
        if (!move(*next, aside))
            return false;
        if (!aside)
            items.erase(next);
    }
    return true;
}

// The file takes its new name, and its last date goes with it, so the next download appends
// where it left off; each name taken is added to moves. Why the file could not move.
template <typename Moves>
QString moveWithLastDate(const QString &from, const QString &to, Moves &moves)
{
    QDir().mkpath(QFileInfo(to).path());
    if (QString why = moveFile(from, to); !why.isEmpty())
        return QStringLiteral("it could not take its new name ") + native(to) + QStringLiteral(": ") + why;
    moves.append({from, to});
    const QString lastDate = CQuoteTextFile::LastDateFileOf(from);
    if (QFileInfo::exists(lastDate)) {
        const QString newLastDate = CQuoteTextFile::LastDateFileOf(to);
        QDir().mkpath(QFileInfo(newLastDate).path());
        QFile::remove(newLastDate);
        if (QString why = moveFile(lastDate, newLastDate); !why.isEmpty())
            return QStringLiteral("its last-date file ") + native(lastDate) + QStringLiteral(" could not be renamed: ") + why;
        moves.append({lastDate, newLastDate});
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
    // A change its caller did not keep is put back.
    if (m_placed)
        PutBack();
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
    // A rename asks nothing: of files of their own it carries only those its downloads wrote, in
    // its own case. One in other capitals may be another list's (of a portfolio not open here).
    return textFile.StoredFiles(fields, security.name, security.symbol, m_listing.FilesOf(fields), others, nullptr,
                                textFile.NameHoldsSecurity());
}

// "BRVO cannot take the symbol CHRL: the text file … holds the quotes of CHRL.", the name where the
// symbol stays.
QString SecurityTextRename::takenText(const CQuoteTextFile::Renaming &renaming, const QStringList &holding)
{
    const bool bySymbol = renaming.newSymbol != renaming.symbol;
    const QString was = bySymbol ? renaming.symbol : renaming.name;
    const QString now = bySymbol ? renaming.newSymbol : renaming.newName;
    QStringList shown;
    for (qsizetype i = 0; i < holding.size() && i < 3; ++i)
        shown << native(holding.at(i));
    QString files = holding.size() == 1 ? QStringLiteral("the text file ") + shown.first()
                                        : QStringLiteral("the %1 text files ").arg(holding.size()) + shown.join(QStringLiteral(", "));
    if (holding.size() > shown.size())
        files += QStringLiteral(" and %1 more").arg(holding.size() - shown.size());
    return was + (bySymbol ? QStringLiteral(" cannot take the symbol ") : QStringLiteral(" cannot take the name ")) + now
         + QStringLiteral(": ") + files + (holding.size() == 1 ? QStringLiteral(" holds") : QStringLiteral(" hold"))
         + QStringLiteral(" the quotes of ") + now + u'.';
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
    file = File{path, QString(), target, {}, {}};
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
    return rewrite(file);
}

// The file's lines under the changes' new texts written beside it; refused where it holds lines
// under a new text already: another security's, which the change would make one with its own.
bool SecurityTextRename::rewrite(File &file)
{
    CQuoteTextFile textFile(m_format);
    int changed = 0;
    QList<qsizetype> taken;
    if (!textFile.RewriteRenamedRows(file.path, m_lineRenamings, file.fresh, changed, &taken)) {
        m_why = refusal(file.path, QStringLiteral("it could not be written anew."));
        return false;
    }
    if (!taken.isEmpty()) {
        m_why = takenText(m_lineRenamings.at(taken.first()), {file.path});
        return false;
    }
    return true;
}

bool SecurityTextRename::Prepare(const QList<Change> &changes, const SecurityRemoval::Progress &progress)
{
    discard();
    // Prepared again (after a change was put back), the folders are read as they are now.
    m_listing = {};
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
        // A new name whose files hold quotes already (a security removed from the list only, or
        // of another list) is taken, whether or not this security has files to move there.
        for (qsizetype k = 0; k < moving.size() && prepared; ++k) {
            QStringList holding;
            const QStringList ownFiles = storedFiles(moving.at(k).from);
            for (const QString &path : storedFiles(moving.at(k).to)) {
                if (!givenUp.contains(path) && !ownFiles.contains(path))
                    holding << path;
            }
            if (!holding.isEmpty()) {
                m_why = takenText(m_renamings.at(k), holding);
                prepared = false;
            }
        }
        QStringList targets;
        for (const auto &[path, target] : std::as_const(renamed)) {
            if (!prepared)
                break;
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

// Under the file's lock, its new content (written again where the file was stored into since it
// was prepared) takes its place, itself locked first: no writer stores into the file, nor takes
// what it held (kept beside it, named as a new file) for what a stopped writer left, until the
// change is kept or put back.
bool SecurityTextRename::placeFile(File &file)
{
    QString held;
    const auto lock = m_held.emplace(m_held.end());
    if (!CQuoteTextFile::LockForChange(*lock, file.path, held)) {
        m_why = refusal(file.path, held);
        return false;
    }
    if (!file.fresh.isEmpty() && !(FileWrites::IdentityOf(file.path) == file.stamp)) {
        CQuoteTextFile::DiscardNew(std::exchange(file.fresh, QString()), file.path);
        if (!rewrite(file))
            return false;
    }
    if (file.fresh.isEmpty())
        return true;
    if (!step({}))
        return false;
    if (!CQuoteTextFile::LockForChange(m_held.emplace_back(), file.fresh, held)
        || !CQuoteTextFile::PutInPlace(std::exchange(file.fresh, QString()), file.path, file.kept)) {
        m_why = refusal(file.path, QStringLiteral("it could not be replaced."));
        return false;
    }
    // The lock of the new content stands for the file's from here on: one file held per file.
    m_held.erase(lock);
    return true;
}

// The span goes to the renaming's new texts, copies of the span files it changes kept.
bool SecurityTextRename::moveSpan(const QString &folder, const CQuoteTextFile::Renaming &renaming)
{
    SpanMove span{CQuoteTextFile::DaySpanFileOf(folder, renaming.name, renaming.symbol),
                  CQuoteTextFile::DaySpanFileOf(folder, renaming.newName, renaming.newSymbol), {}, {}};
    if (span.from == span.to)
        return true;
    CQuoteTextFile textFile(m_format);
    if (!QFileInfo::exists(span.from)) {
        // No span to move: its mark goes to the new texts alone.
        textFile.MoveDaySpan(folder, renaming, &span.markMade);
        if (span.markMade)
            m_spanMoves << span;
        return true;
    }
    // The copies are named as new files of the spans: held open, no writer that takes a span's
    // lock meanwhile takes them for what a stopped writer left.
    const auto keep = [this](const QString &path) {
        const QString kept = CQuoteTextFile::KeepCopy(path);
        if (!kept.isEmpty()) {
            MetaStockFile &held = m_held.emplace_back();
            held.KeepNoJournal();
            held.Open(kept, MetaStockFile::Mode::Read);
        }
        return kept;
    };
    const bool joined = QFileInfo::exists(span.to);
    span.keptFrom = keep(span.from);
    if (joined && !span.keptFrom.isEmpty())
        span.keptTo = keep(span.to);
    if (span.keptFrom.isEmpty() || (joined && span.keptTo.isEmpty()) || !textFile.MoveDaySpan(folder, renaming, &span.markMade)) {
        if (span.markMade)
            CQuoteTextFile::ForgetSpanMark(span.to);
        if (!span.keptFrom.isEmpty())
            CQuoteTextFile::DiscardNew(span.keptFrom, span.from);
        if (!span.keptTo.isEmpty())
            CQuoteTextFile::DiscardNew(span.keptTo, span.to);
        const QString held = textFile.OpenFailure();
        m_why = renaming.symbol + QStringLiteral(": the span of its stored dates in ") + native(folder)
              + (held.isEmpty() ? QStringLiteral(" could not be moved.") : QStringLiteral(" could not be moved: ") + held);
        return false;
    }
    m_spanMoves << span;
    return true;
}

bool SecurityTextRename::PutInPlace(QStringList &left)
{
    left.clear();
    m_placed = true;
    const auto refused = [&] {
        left = PutBack();
        return false;
    };
    // Each file stays locked until the change is kept or put back.
    QList<File> moving;
    for (File &file : m_files) {
        if (!placeFile(file))
            return refused();
        if (file.target != file.path)
            moving << file;
    }
    // The files move, one taking the name another gives up after it.
    const bool moved = moveInOrder(
        moving, [](const File &file) { return file.path; }, [](const File &file) { return file.target; },
        [this](File &file, bool aside) {
            QString target = file.target;
            for (int n = 1; aside && (n == 1 || QFileInfo::exists(target) || QFileInfo(target).isSymLink()); ++n)
                target = FileWrites::RenamingStepOf(file.path, n);
            if (!step({target, CQuoteTextFile::LastDateFileOf(target)}))
                return false;
            if (QString why = moveWithLastDate(file.path, target, m_moves); !why.isEmpty()) {
                m_why = refusal(file.path, why);
                return false;
            }
            file.path = target;
            return true;
        });
    if (!moved)
        return refused();
    for (const QString &folder : std::as_const(m_folders)) {
        const auto spanOf = [&folder](const QString &name, const QString &symbol) {
            return CQuoteTextFile::DaySpanFileOf(folder, name, symbol);
        };
        const bool spansMoved = moveInOrder(
            m_renamings, [&spanOf](const CQuoteTextFile::Renaming &r) { return spanOf(r.name, r.symbol); },
            [&spanOf](const CQuoteTextFile::Renaming &r) { return spanOf(r.newName, r.newSymbol); },
            [&](CQuoteTextFile::Renaming &renaming, bool aside) {
                CQuoteTextFile::Renaming step = renaming;
                for (int n = 1; aside && (n == 1 || QFileInfo::exists(spanOf(step.newName, step.newSymbol))); ++n)
                    step.newSymbol = QStringLiteral("~renaming%1").arg(n);
                const QString spanTo = spanOf(step.newName, step.newSymbol);
                if (!this->step({spanTo, CQuoteTextFile::SpanMarkOf(spanTo)}) || !moveSpan(folder, step))
                    return false;
                renaming.name = step.newName;
                renaming.symbol = step.newSymbol;
                return true;
            });
        if (!spansMoved)
            return refused();
    }
    return true;
}

bool SecurityTextRename::step(const QStringList &made)
{
    if (!m_stepNote || m_stepNote(made))
        return true;
    m_why = QStringLiteral("The plan of the change could not be written.");
    return false;
}

QStringList SecurityTextRename::Touches() const
{
    QStringList paths;
    for (const File &file : m_files) {
        for (const QString &path : {file.path, file.target})
            paths << path << CQuoteTextFile::LastDateFileOf(path);
    }
    for (const QString &folder : m_folders) {
        for (const CQuoteTextFile::Renaming &renaming : m_renamings) {
            for (const QString &span : {CQuoteTextFile::DaySpanFileOf(folder, renaming.name, renaming.symbol),
                                        CQuoteTextFile::DaySpanFileOf(folder, renaming.newName, renaming.newSymbol)})
                paths << span << CQuoteTextFile::SpanMarkOf(span);
        }
    }
    return paths;
}

QStringList SecurityTextRename::PutBack()
{
    QStringList left;
    for (auto span = m_spanMoves.crbegin(); span != m_spanMoves.crend(); ++span) {
        if (span->markMade)
            CQuoteTextFile::ForgetSpanMark(span->to);
        if (span->keptFrom.isEmpty())
            continue;
        const bool back = (span->keptTo.isEmpty() ? QFile::remove(span->to) || !QFileInfo::exists(span->to)
                                                  : CQuoteTextFile::PutBack(span->keptTo, span->to))
                          && CQuoteTextFile::PutBack(span->keptFrom, span->from);
        if (!back)
            left << native(span->from) + QStringLiteral(", the span of stored dates, could not be put back.");
    }
    for (auto move = m_moves.crbegin(); move != m_moves.crend(); ++move) {
        if (QString why = moveFile(move->to, move->from); !why.isEmpty())
            left << native(move->to) + QStringLiteral(" could not take back its name ") + native(move->from)
                        + QStringLiteral(": ") + why;
    }
    for (File &file : m_files) {
        if (!file.kept.isEmpty() && !CQuoteTextFile::PutBack(std::exchange(file.kept, QString()), file.path))
            left << native(file.path) + QStringLiteral(" could not be put back as it was.");
    }
    m_spanMoves.clear();
    m_moves.clear();
    m_held.clear();
    m_placed = false;
    discard();
    return left;
}

QStringList SecurityTextRename::Keep()
{
    for (const File &file : std::as_const(m_files)) {
        if (!file.kept.isEmpty())
            CQuoteTextFile::DiscardNew(file.kept, file.path);
    }
    for (const SpanMove &span : std::as_const(m_spanMoves)) {
        if (!span.keptFrom.isEmpty())
            CQuoteTextFile::DiscardNew(span.keptFrom, span.from);
        if (!span.keptTo.isEmpty())
            CQuoteTextFile::DiscardNew(span.keptTo, span.to);
    }
    m_spanMoves.clear();
    m_moves.clear();
    m_held.clear();
    m_placed = false;
    m_files.clear();
    return m_alikeNotes;
}
