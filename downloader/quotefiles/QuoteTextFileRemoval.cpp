// What a removal of a security needs of the text quote files: the files its downloads stored,
// and its lines taken out of a file it shares with other securities.
#include "downloader/quotefiles/CQuoteTextFile.h"

#include "downloader/quotefiles/SecurityLines.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace TextHelpers;

namespace {

// The file names the template gives the security, whatever the date and interval, as a pattern
// matched without case: fixed parts as the writer makes them, values as it puts them in, "/"
// removed from both.
QRegularExpression namePattern(const QString &nameTemplate, const QString &name, const QString &symbol,
                               const QString &listName)
{
    const auto value = [](QString text) { return QRegularExpression::escape(text.remove(u'/')); };
    static const QRegularExpression token(QStringLiteral("<(DATE|SYMBOL|NAME|DLLIST|DLNAME|INTERVAL)>"));
    const QString upper = nameTemplate.toUpper();
    QString pattern = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = token.globalMatch(upper); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pattern += value(upper.mid(at, match.capturedStart() - at));
        const QString kind = match.captured(1);
        if (kind == u"DATE")
            pattern += QStringLiteral("\\d{8}");
        else if (kind == u"INTERVAL")
            pattern += QStringLiteral("(?:D|W|M|\\d+)");
        else if (kind == u"SYMBOL")
            pattern += value(symbol);
        else if (kind == u"NAME")
            pattern += value(name);
        else
            pattern += value(listName);
        at = match.capturedEnd();
    }
    pattern += value(upper.mid(at)) + u'$';
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// The name a file had before the reserved-name rule gave it another.
QString nameBeforeReservedRule(const QString &fileName)
{
    if (GetFileNameFromPath(fileName, true).compare(u"CON_.DE", Qt::CaseInsensitive) != 0)
        return fileName;
    return fileName.left(3) + fileName.mid(4);
}

const QString rowBreak = QStringLiteral("\r\n");

} // namespace

QStringList CQuoteTextFile::TextFolderFiles(const QuoteListFields &list)
{
    const QString textFolder = StripTrailingBackslash(list.m_strTextFolder);
    if (textFolder.isEmpty())
        return {};
    // With letter sub-folders a file lies in the folder of its name's first character.
    QStringList folders;
    if (list.m_bTextByLetter) {
        for (const QString &letter : QDir(textFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (letter.size() == 1)
                folders << letter + u'/';
        }
    } else {
        folders << QString();
    }
    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &fileName : QDir(textFolder + u'/' + folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            files << folder + fileName;
    }
    return files;
}

QStringList CQuoteTextFile::StoredFiles(const QuoteListFields &list, const QString &name, const QString &symbol,
                                        const QStringList &folderFiles)
{
    const QString textFolder = StripTrailingBackslash(list.m_strTextFolder);
    if (textFolder.isEmpty())
        return {};
    const QRegularExpression pattern
        = namePattern(m_format.m_strFileName, name, symbol, GetFileNameFromPath(list.m_strListFile, true));
    QStringList files;
    for (const QString &file : folderFiles) {
        const qsizetype slash = file.indexOf(u'/');
        QString fileName = file.mid(slash + 1);
        // The copy a split keeps goes with the file it was made of.
        if (FileWrites::IsSplitCopyName(fileName))
            fileName.chop(FileWrites::SplitCopyOf(QString()).size());
        const QString original = nameBeforeReservedRule(fileName);
        const bool inItsFolder = slash < 0 || original.startsWith(file.left(slash), Qt::CaseInsensitive);
        if (inItsFolder && pattern.match(original).hasMatch())
            files << textFolder + u'/' + file;
    }
    return files;
}

bool CQuoteTextFile::TellsSecuritiesApart()
{
    return lines().TellsApart();
}

// A line is the security's when its identifying column holds the text the writer writes for it
// there (SecurityLines): the symbol, or the download symbol with "-" for "." where the format asks
// for that, else the name as a download stores it.
bool CQuoteTextFile::isSecurityRow(const QString &line, const QString &name, const QString &symbol,
                                   const QString &downloadSymbol)
{
    return lines().CachedMatcherFor(lines().IdentityOfListed(name, symbol, downloadSymbol)).Matches(line);
}

int CQuoteTextFile::CountSecurityRows(const QString &path, const QString &name, const QString &symbol,
                                      const QString &downloadSymbol)
{
    if (!TellsSecuritiesApart() || !OpenForReading(path))
        return -1;
    int count = 0;
    QString line;
    while (readLine(line)) {
        if (!line.isEmpty() && line != m_format.m_strEndLine && isSecurityRow(line, name, symbol, downloadSymbol))
            ++count;
    }
    CloseReader();
    return count;
}

int CQuoteTextFile::RemoveSecurityRows(const QString &path, const QString &name, const QString &symbol,
                                       const QString &downloadSymbol, bool &emptied)
{
    emptied = false;
    if (!TellsSecuritiesApart() || !openReader(path))
        return -1;
    QStringList kept;
    int removed = 0;
    bool endLine = false;
    QString line;
    while (readLine(line)) {
        if (line.isEmpty())
            continue;
        if (!m_format.m_strEndLine.isEmpty() && line == m_format.m_strEndLine) {
            endLine = true;
            continue;
        }
        if (isSecurityRow(line, name, symbol, downloadSymbol))
            ++removed;
        else
            kept << line;
    }
    const QStringList startLines = m_readStartLines;
    m_reader.close();
    if (removed == 0)
        return 0;
    if (kept.isEmpty()) {
        // Nothing of another security in it: the file goes, and the date its last record had.
        if (!QFile::remove(path))
            return -1;
        QFile::remove(LastDateFileOf(path));
        emptied = true;
        return removed;
    }
    // The other lines stay as they stand, under the start lines the file had; the last date
    // stays the file's, so the next download appends as it would have.
    m_strPath = path;
    const bool lastDateKept = QFile::exists(LastDateFileOf(path));
    readLastDateFile();
    QString fresh;
    if (!openFresh(path, fresh))
        return -1;
    writeStartLines(startLines.join(QStringLiteral("\\L")));
    for (const QString &keptLine : std::as_const(kept))
        writeText(keptLine + rowBreak);
    if (endLine)
        writeText(m_format.m_strEndLine + rowBreak);
    if (!replaceWithFresh(fresh, path))
        return -1;
    // Where no download left a last date, none is made.
    if (!lastDateKept)
        QFile::remove(LastDateFileOf(path));
    return removed;
}
