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

#include <unistd.h>

using namespace TextHelpers;

namespace {

// A value as the writer puts it in a name, "/" removed, as a pattern: with exactCase its case
// must be the same.
QString valuePattern(QString text, bool exactCase)
{
    const QString escaped = QRegularExpression::escape(text.remove(u'/'));
    return exactCase ? QStringLiteral("(?-i:") + escaped + u')' : escaped;
}

// The names every other layout the format window makes gives files that may hold the security's
// quotes: its own files named by symbol, name or both, and files of every day, each with or
// without the date and interval, under any extension.
QRegularExpression otherLayoutsPattern(const QString &name, const QString &symbol, const QString &listName)
{
    QStringList names{QStringLiteral("(?:%1_)?\\d{8}").arg(valuePattern(listName, false))};
    if (!symbol.isEmpty())
        names << valuePattern(symbol, true) + QStringLiteral("(?:_\\d{8})?");
    if (!name.isEmpty())
        names << valuePattern(name, true) + QStringLiteral("(?:_\\d{8})?");
    if (!symbol.isEmpty() && !name.isEmpty())
        names << valuePattern(name, true) + u'_' + valuePattern(symbol, true) + QStringLiteral("(?:_\\d{8})?");
    return QRegularExpression(QStringLiteral("^(?:%1)(?:_(?:D|W|M|\\d+))?\\.[^.]*$").arg(names.join(u'|')),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

QRegularExpression CQuoteTextFile::namePattern(const QString &nameTemplate, const QString &name, const QString &symbol,
                                               const QString &listName, bool exactCase, QStringList *pieces)
{
    static const QRegularExpression token(QStringLiteral("<(DATE|SYMBOL|NAME|DLLIST|DLNAME|INTERVAL)>"));
    const QString upper = nameTemplate.toUpper();
    QString pattern = QStringLiteral("^");
    const auto piece = [&pattern, pieces](const QString &kind, const QString &text) {
        pattern += u'(' + text + u')';
        if (pieces)
            *pieces << kind;
    };
    qsizetype at = 0;
    for (auto it = token.globalMatch(upper); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        piece(QString(), valuePattern(upper.mid(at, match.capturedStart() - at), false));
        const QString kind = match.captured(1);
        if (kind == u"DATE")
            piece(kind, QStringLiteral("\\d{8}"));
        else if (kind == u"INTERVAL")
            piece(kind, QStringLiteral("D|W|M|\\d+"));
        else if (kind == u"SYMBOL")
            piece(kind, valuePattern(symbol, exactCase));
        else if (kind == u"NAME")
            piece(kind, valuePattern(name, exactCase));
        else
            piece(kind, valuePattern(listName, false));
        at = match.capturedEnd();
    }
    piece(QString(), valuePattern(upper.mid(at), false));
    return QRegularExpression(pattern + u'$', QRegularExpression::CaseInsensitiveOption);
}

QString CQuoteTextFile::nameBeforeReservedRule(const QString &fileName)
{
    if (GetFileNameFromPath(fileName, true).compare(u"CON_.DE", Qt::CaseInsensitive) != 0)
        return fileName;
    return fileName.left(3) + fileName.mid(4);
}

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
        const QDir dir(textFolder + u'/' + folder);
        for (const QString &fileName : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            files << folder + fileName;
        // A link whose file is gone (a removal deleted it) is still the security's: the next
        // download writes through it, and a rename or removal takes it along.
        for (const QString &fileName : dir.entryList(QDir::System | QDir::Hidden, QDir::Name)) {
            if (QFileInfo(dir.filePath(fileName)).isSymLink())
                files << folder + fileName;
        }
    }
    return files;
}

QStringList CQuoteTextFile::StoredFiles(const QuoteListFields &list, const QString &name, const QString &symbol,
                                        const QStringList &folderFiles, const QList<NamedSecurity> &others,
                                        QStringList *otherLayout, bool exactCase)
{
    const QString textFolder = StripTrailingBackslash(list.m_strTextFolder);
    if (textFolder.isEmpty())
        return {};
    const QString listName = GetFileNameFromPath(list.m_strListFile, true);
    const QRegularExpression pattern = namePattern(m_format.m_strFileName, name, symbol, listName);
    const QRegularExpression exact = namePattern(m_format.m_strFileName, name, symbol, listName, true);
    // A name that differs in case is the security's only where no other security has it.
    const auto namedByAnother = [&](const QString &fileName) {
        for (const NamedSecurity &other : others) {
            const bool itself = other.name == name && other.symbol == symbol;
            if (!itself && namePattern(m_format.m_strFileName, other.name, other.symbol, listName).match(fileName).hasMatch())
                return true;
        }
        return false;
    };
    const QRegularExpression earlier = otherLayout ? otherLayoutsPattern(name, symbol, listName) : QRegularExpression();
    QStringList files;
    for (const QString &file : folderFiles) {
        const qsizetype slash = file.indexOf(u'/');
        QString fileName = file.mid(slash + 1);
        // The copy a split keeps goes with the file it was made of.
        if (FileWrites::IsSplitCopyName(fileName))
            fileName.chop(FileWrites::SplitCopyOf(QString()).size());
        const QString original = nameBeforeReservedRule(fileName);
        const bool inItsFolder = slash < 0 || original.startsWith(file.left(slash), Qt::CaseInsensitive);
        if (pattern.match(original).hasMatch()) {
            if (inItsFolder && (exact.match(original).hasMatch() || (!exactCase && !namedByAnother(original))))
                files << textFolder + u'/' + file;
        } else if (otherLayout && earlier.match(original).hasMatch() && QFileInfo(textFolder + u'/' + file).size() > 0) {
            // An empty file holds no quotes of anyone.
            *otherLayout << textFolder + u'/' + file;
        }
    }
    return files;
}

CQuoteTextFile::SharedRows CQuoteTextFile::readSharedRows()
{
    SharedRows read;
    QString line;
    while (readLine(line)) {
        if (line.isEmpty())
            continue;
        if (!m_format.m_strEndLine.isEmpty() && line == m_format.m_strEndLine) {
            read.endLine = true;
            continue;
        }
        read.lines << line;
    }
    read.startLines = m_readStartLines;
    m_reader.close();
    return read;
}

bool CQuoteTextFile::writeSharedRows(const SharedRows &read, const QStringList &rows)
{
    const QString lineEnd = QStringLiteral("\r\n");
    writeStartLines(read.startLines.join(QStringLiteral("\\L")));
    for (const QString &row : rows)
        writeText(row + lineEnd);
    if (read.endLine)
        writeText(m_format.m_strEndLine + lineEnd);
    const bool written = m_file.flush() && !m_writeFailed && ::fsync(m_file.handle()) == 0;
    m_file.close();
    return written;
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

bool CQuoteTextFile::HoldsSecurityRows(const QString &path, const QList<NamedSecurity> &securities,
                                       const QStringList &downloadSymbols)
{
    if (!TellsSecuritiesApart() || !OpenForReading(path))
        return true;
    QStringList fileLines;
    QString line;
    while (readLine(line)) {
        if (!line.isEmpty() && line != m_format.m_strEndLine)
            fileLines << line;
    }
    CloseReader();
    const QString text = fileLines.join(u'\n');
    for (qsizetype i = 0; i < securities.size(); ++i) {
        const NamedSecurity &security = securities.at(i);
        const QString identity = lines().IdentityOfListed(security.name, security.symbol, downloadSymbols.value(i));
        const SecurityLines::Matcher &matcher = lines().CachedMatcherFor(identity);
        // A line of the security holds its identifying text: only those are matched.
        for (qsizetype hit = identity.isEmpty() ? -1 : text.indexOf(identity); hit >= 0;) {
            const qsizetype start = text.lastIndexOf(u'\n', hit) + 1;
            qsizetype stop = text.indexOf(u'\n', hit);
            if (stop < 0)
                stop = text.size();
            if (matcher.Matches(text.sliced(start, stop - start)))
                return true;
            hit = stop < text.size() ? text.indexOf(identity, stop + 1) : -1;
        }
    }
    return false;
}

int CQuoteTextFile::WriteWithoutSecurityRows(const QString &source, const QString &path, const QString &name,
                                             const QString &symbol, const QString &downloadSymbol, QString &fresh)
{
    fresh.clear();
    if (!TellsSecuritiesApart() || !openReader(source))
        return -1;
    const SharedRows read = readSharedRows();
    QStringList kept;
    int removed = 0;
    for (const QString &line : read.lines) {
        if (isSecurityRow(line, name, symbol, downloadSymbol))
            ++removed;
        else
            kept << line;
    }
    // Nothing of another security in it: the file goes.
    if (removed == 0 || kept.isEmpty())
        return removed;
    if (!openFresh(path, fresh))
        return -1;
    if (!writeSharedRows(read, kept)) {
        QFile::remove(fresh);
        fresh.clear();
        return -1;
    }
    return removed;
}
