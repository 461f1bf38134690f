/*
 * Reads and writes symbol lists, holding the securities in three parallel arrays where one index
 * stands for one security. Read also keeps the file's raw bytes; a later write to the same path
 * compares them with the file on disk and stops if they differ. Write and WriteOver both end in
 * WriteHeld, which compares, writes and then renews those bytes. Folders stay in the file's own
 * form and become full paths only on request, below roots taken from the profile.
 */
#include "downloader/app/CSymbolList.h"

#include "downloader/app/AnsiLines.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QFile>
#include <QFileInfo>

namespace TickhaulApp {

namespace {

const QString DataFolders = QStringLiteral("DataFolders");

QString trimmedFolder(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    if (text.endsWith(u'\\') || text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// No-break spaces inside an entry become plain ones too, which trimming alone would not do.
QString cleanEntry(QString text)
{
    text.replace(QChar(0xA0), u' ');
    return text.trimmed();
}

bool symbolIn(CMetaStockReader &reader, const QString &folder, const QString &symbol)
{
    return reader.OpenDirectory(folder) >= 0 && reader.HasSymbol(symbol);
}

// A null array stands for a file that cannot be opened; stored as the known content, it turns off
// the comparison in WriteHeld.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SymbolListLock::SymbolListLock(const QString &path) : m_lock(QFileInfo(path).absolutePath())
{
}

CSymbolList::CSymbolList()
{
    Reset();
    m_strMetaStockRoot = TextHelpers::StripTrailingBackslash(TextHelpers::LocalPath(TickhaulProfile::GetProfileString(
        DataFolders, QStringLiteral("m_strMSRootFolder"), TextHelpers::DefaultMetaStockFolder())));
    m_strAsciiRoot = TextHelpers::StripTrailingBackslash(TextHelpers::LocalPath(TickhaulProfile::GetProfileString(
        DataFolders, QStringLiteral("m_strAsciiRootFolder"), TextHelpers::DefaultAsciiFolder())));
}

CSymbolList::~CSymbolList() = default;

// Leaves the two root folders and the m_arrNew arrays alone, so they outlast a Read.
void CSymbolList::Reset()
{
    ClearEntries();
    m_iServer = DefaultServerIndex;
    m_strServer = QString::fromUtf16(DefaultServer);
    m_strVersion = QString::fromUtf16(ProgramVersion);
    m_strCount = QStringLiteral("0");
    m_strMetaStockFolder.clear();
    m_strAsciiFolder.clear();
    m_strFile.clear();
    m_fileContent = QByteArray();
    m_bMetaStockSubDirs = 0;
    m_bAsciiSubDirs = 0;
    m_iExtra = 0;
    m_arrFilter.RemoveAll();
}

void CSymbolList::ClearEntries()
{
    m_arrNames.RemoveAll();
    m_arrSymbols.RemoveAll();
    m_arrDownloadSymbols.RemoveAll();
}

bool CSymbolList::Read(const QString &path, bool skipMetaStockCheck, bool useFilter)
{
    QStringList lines;
    if (!AnsiLines::ReadLines(path, lines))
        return false;
    int next = 0;
    // Past the end it yields an empty string but still advances, so a short header gives empty
    // fields and the entry loop below does not start.
    const auto line = [&]() { return next < lines.size() ? lines.at(next++) : (++next, QString()); };

    Reset();
    m_strFile = path;
    m_fileContent = fileBytes(path);
    m_strVersion = line();
    m_strCount = line();
    m_strMetaStockFolder = trimmedFolder(line());
    m_strServer = line();
    m_iServer = MarketPlaces::ServerNameToIndex(m_strServer);
    m_bMetaStockSubDirs = TextHelpers::TextToInt(line());
    m_bAsciiSubDirs = TextHelpers::TextToInt(line());
    TextHelpers::SplitText(line(), m_arrFilter, QStringLiteral(";"));
    line();
    m_strAsciiFolder = trimmedFolder(line());
    m_iExtra = TextHelpers::TextToInt(line());
    line();

    // With sub-folders the check opens a folder for each symbol; without them one folder is opened
    // here and serves the entire loop.
    bool check = !skipMetaStockCheck;
    CMetaStockReader reader;
    // The folder as the file writes it: a folder the reader cannot open means no check at all.
    if (check && m_bMetaStockSubDirs == 0)
        check = reader.OpenDirectory(m_strMetaStockFolder) >= 0;

    const int count = TextHelpers::TextToInt(m_strCount);
    // A damaged count must not run past the entries the file holds.
    for (int i = 0; i < count && next < lines.size(); ++i) {
        // The three lines are taken before any test, so a skipped entry cannot shift the ones
        // after it.
        const QString name = cleanEntry(line());
        const QString symbol = cleanEntry(line());
        const QString downloadSymbol = cleanEntry(line());
        if (check && m_bMetaStockSubDirs != 0) {
            // "IBM" is looked up in the sub-folder "I" and then in "I1"; a hit in either leaves
            // the security out.
            const QString letterFolder = m_strMetaStockFolder + u'/' + symbol.left(1);
            if (symbolIn(reader, letterFolder, symbol) || symbolIn(reader, letterFolder + u'1', symbol))
                continue;
        } else if (check && reader.HasSymbol(symbol)) {
            continue;
        }
        if (useFilter && m_arrFilter.Find(downloadSymbol) < 0)
            continue;
        m_arrDownloadSymbols.Add(downloadSymbol);
        m_arrNames.Add(name);
        m_arrSymbols.Add(symbol);
    }
    return true;
}

bool CSymbolList::Write(const QString &path, const QString &filterText)
{
    const SymbolListLock lock(path);
    return lock.Held() && WriteHeld(path, filterText);
}

// Forgetting the known content makes WriteHeld skip its comparison, so changes by other programs
// are overwritten.
bool CSymbolList::WriteOver(const QString &path, const QString &filterText)
{
    m_fileContent = QByteArray();
    return Write(path, filterText);
}

bool CSymbolList::WriteHeld(const QString &path, const QString &filterText)
{
    // Compared only when content is known and path is the file it came from; saving under another
    // name is not checked. If that file has since been deleted, known content that is not empty
    // counts as changed.
    m_bChangedElsewhere = !m_fileContent.isNull() && QFileInfo(path) == QFileInfo(m_strFile)
        && fileBytes(path) != m_fileContent;
    if (m_bChangedElsewhere)
        return false;
    m_strCount = QString::number(m_arrNames.GetSize());
    const QString reserved = QString::fromUtf16(Reserved);
    // The order must match the calls of line() in Read. The filter comes from filterText, not from
    // m_arrFilter: a caller that omits it replaces the filter in the file with the reserved word.
    QStringList lines{m_strVersion,
                      m_strCount,
                      m_strMetaStockFolder,
                      m_strServer,
                      QString::number(m_bMetaStockSubDirs),
                      QString::number(m_bAsciiSubDirs),
                      filterText.isEmpty() ? reserved : filterText,
                      reserved,
                      m_strAsciiFolder,
                      QString::number(m_iExtra),
                      reserved};
    // Entries missing from a shorter array are written empty so the file stays readable.
    for (int i = 0; i < m_arrNames.GetSize(); ++i) {
        lines << m_arrNames.GetAt(i) << m_arrSymbols.value(i);
        // "BRK B" is written as "BRKB", while the array in memory keeps its space.
        lines << QString(m_arrDownloadSymbols.value(i)).remove(u' ');
    }
    if (!AnsiLines::WriteLines(path, lines))
        return false;
    m_strFile = path;
    // Read back from disk so that the next write compares against this version rather than the one
    // before it.
    m_fileContent = fileBytes(path);
    return true;
}

// With absolute, a leading backslash is also removed from the stored folder itself, as folder is a
// reference to the member. For the root "/data", a local path "Stocks" gives "/data/Stocks" and an
// empty one gives "/data".
QString CSymbolList::resolve(QString &folder, const QString &root, bool absolute)
{
    if (!absolute)
        return folder;
    if (folder.startsWith(u'\\'))
        folder.remove(0, 1);
    // A drive letter names a folder below the home folder; a Linux absolute path stays.
    const QString local = TextHelpers::LocalPath(folder);
    if (local.isEmpty())
        return root;
    return local.startsWith(u'/') ? local : root + u'/' + local;
}

QString CSymbolList::GetMetaStockFolder(bool absolute)
{
    return resolve(m_strMetaStockFolder, m_strMetaStockRoot, absolute);
}

QString CSymbolList::GetAsciiFolder(bool absolute)
{
    return resolve(m_strAsciiFolder, m_strAsciiRoot, absolute);
}

void CSymbolList::SetMetaStockFolder(const QString &folder)
{
    m_strMetaStockFolder = TextHelpers::StripTrailingBackslash(folder);
}

void CSymbolList::SetAsciiFolder(const QString &folder)
{
    m_strAsciiFolder = TextHelpers::StripTrailingBackslash(folder);
}

// Matches by download symbol alone, so a changed name or MetaStock symbol is not reported. New
// securities are also appended to the m_arrNew arrays, which are not emptied first and so add up
// over several calls.
bool CSymbolList::CompareForUpdate(const CSymbolList &oldList, CStringArrayEx &report)
{
    const int before = report.GetSize();
    for (int i = 0; i < m_arrDownloadSymbols.GetSize(); ++i) {
        if (oldList.m_arrDownloadSymbols.Find(m_arrDownloadSymbols.GetAt(i)) >= 0)
            continue;
        report.Add(QStringLiteral("New security: %1 (%2)").arg(m_arrNames.value(i), m_arrSymbols.value(i)));
        m_arrNewNames.Add(m_arrNames.value(i));
        m_arrNewSymbols.Add(m_arrSymbols.value(i));
        m_arrNewDownloadSymbols.Add(m_arrDownloadSymbols.GetAt(i));
    }
    for (int j = 0; j < oldList.m_arrDownloadSymbols.GetSize(); ++j) {
        if (m_arrDownloadSymbols.Find(oldList.m_arrDownloadSymbols.GetAt(j)) >= 0)
            continue;
        report.Add(QStringLiteral("Removed: %1 (%2)").arg(oldList.m_arrNames.value(j), oldList.m_arrSymbols.value(j)));
    }
    // Lines that were in report before the call do not count as a difference.
    return report.GetSize() > before;
}

} // namespace TickhaulApp
