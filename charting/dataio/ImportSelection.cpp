/*
 * Keeps the list of files chosen for import: filled from paths or a command line, pruned of files
 * that have gone, and sorted by date. Paths enter through AddToSelectedFiles, which drops whatever
 * is not an existing file or is already listed, so the command line parser can hand it raw tokens.
 * The sort by name works on a caller's list instead.
 */
#include "charting/dataio/ImportSelection.h"

#include "charting/formats/clsImportFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int ProgressEvery = 10;

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Insertion sort from the back of the list: items with equal keys end in the reverse of
// their order, as the files were always ordered.
template <typename Item, typename Key>
void insertionSort(QList<Item> &list, Key key, const ImportSelection::Progress &progress)
{
    if (progress)
        progress(0);
    if (list.isEmpty()) {
        if (progress)
            progress(1);
        return;
    }
    using KeyType = decltype(key(list.front()));
    QList<Item> sorted;
    // Keys are kept in step with sorted, so a key that reads the disk, such as a file's date, is
    // fetched once per item.
    QList<KeyType> keys;
    sorted.append(list.back());
    keys.append(key(list.back()));
    const qsizetype total = list.size();
    for (qsizetype i = total - 2; i >= 0; --i) {
        const KeyType k = key(list[i]);
        qsizetype at = 0;
        while (at < keys.size() && !(k < keys[at]))
            ++at;
        sorted.insert(at, list[i]);
        keys.insert(at, k);
        // With 25 items the calls come at i = 19 and i = 9, reporting 6/25 and 16/25.
        if (progress && (i + 1) % ProgressEvery == 0)
            progress(float(double(sorted.size()) / double(total)));
    }
    // Until here the list keeps its old order, which is what a progress callback sees.
    list = std::move(sorted);
    if (progress)
        progress(1);
}

} // namespace

QStringList ImportSelection::AddToSelectedFiles(const QStringList &paths)
{
    QStringList added;
    for (const QString &path : paths) {
        if (!isFile(path))
            continue;
        // Case is ignored, and files added earlier in this same call count as known too.
        const QString upper = path.toUpper();
        const bool known = std::any_of(m_files.cbegin(), m_files.cend(),
                                       [&](const QString &f) { return f.toUpper() == upper; });
        if (known)
            continue;
        m_files.append(path);
        added.append(path);
    }
    return added;
}

QString ImportSelection::listEntry(const QString &path)
{
    return QFileInfo(path).fileName() + QStringLiteral(" (") + path + u')';
}

void ImportSelection::CheckSelectedFiles()
{
    // Going backwards keeps the positions still to be visited valid after a removal.
    for (qsizetype i = m_files.size() - 1; i >= 0; --i) {
        if (!isFile(m_files[i]))
            m_files.removeAt(i);
    }
}

void ImportSelection::RemoveSpecifiedFiles(const QList<int32_t> &positions)
{
    // Each position applies to the list as earlier removals left it, so callers pass the highest
    // first: from A, B, C, {1, 0} removes B and A, but {0, 1} removes A and C.
    for (const int32_t p : positions) {
        if (p >= 0 && p < m_files.size())
            m_files.removeAt(p);
    }
}

// Positions are 1-based and 0 means none. A blank inside a quoted part is passed over: for "a b"
// c, quotes included, the answer is 6, not 3. Without a closing quote the first blank counts.
int32_t ImportSelection::GetNextSpacePos(int32_t start, const QString &text)
{
    const auto find = [&](QChar c, int32_t from) -> int32_t {
        if (from < 1)
            from = 1;
        const qsizetype at = text.indexOf(c, from - 1);
        return at < 0 ? 0 : int32_t(at + 1);
    };
    int32_t blank = find(u' ', start);
    if (blank == 0)
        return 0;
    const int32_t quote = find(u'"', start);
    if (quote != 0 && quote < blank) {
        const int32_t closing = find(u'"', quote + 1);
        if (closing != 0)
            start = closing + 1;
        blank = find(u' ', start);
    }
    return blank;
}

bool ImportSelection::ValidCommandLine(const QString &commandLine, QString &portfolioFile)
{
    QStringList tokens;
    const auto take = [&](QString token) {
        if (token.startsWith(u'"'))
            token.remove(0, 1);
        if (token.endsWith(u'"'))
            token.chop(1);
        if (token.right(3).toUpper() == u"CVP")
            portfolioFile = token;
        else
            tokens.append(token);
    };
    if (commandLine.toUpper().contains(u"TEMPORARY INTERNET FILES")) {
        // The browser's cache folder has blanks in its name and comes unquoted.
        tokens.append(commandLine.trimmed());
    } else {
        // A blank's 1-based position is also the 0-based start of the token after it, so last
        // serves directly in mid. Doubled blanks give empty tokens, which AddToSelectedFiles
        // drops.
        int32_t last = 0;
        int32_t next = GetNextSpacePos(1, commandLine);
        do {
            const QString token = next == 0 ? commandLine.mid(last)
                                            : commandLine.mid(last, next - 1 - last);
            take(token);
            last = next;
            next = GetNextSpacePos(last + 1, commandLine);
        } while (last != 0);
    }
    AddToSelectedFiles(tokens);
    return !portfolioFile.isEmpty() || !m_files.isEmpty();
}

void ImportSelection::sortByDate(const Progress &progress)
{
    insertionSort(m_files, [](const QString &path) { return QFileInfo(path).lastModified(); },
                  progress);
}

void ImportSelection::sortByName(QList<clsImportFile *> &files, const Progress &progress)
{
    // Character codes, not the locale's order: capitals before every lower-case letter.
    insertionSort(files, [](clsImportFile *f) { return f->FileName(); }, progress);
}

bool ImportSelection::isMetastockFileName(const QString &fileName)
{
    const QString upper = fileName.toUpper();
    if (upper == u"EMASTER" || upper == u"MASTER")
        return true;
    // The shortest match is F1.DOP, 6 characters; the size test also guards the access to
    // upper[1]. FILE.DOP fails for want of a digit.
    return upper.size() >= 6 && upper.startsWith(u'F') && upper[1] >= u'0' && upper[1] <= u'9'
        && upper.endsWith(u".DOP");
}

bool ImportSelection::hasMetastockFile() const
{
    return std::any_of(m_files.cbegin(), m_files.cend(), [](const QString &path) {
        const QFileInfo info(path);
        return isMetastockFileName(info.exists() ? info.fileName() : QString());
    });
}
