/*
 * Finds MetaStock folders under a root, makes symbol lists from them and writes portfolios that
 * name lists. A folder from FindMetaStockFolders can go to FirstSymbols for a sample or to
 * CreateSymbolList, whose returned path can go into WriteListPortfolio. A country portfolio
 * instead names the lists lying under the program folder, by way of the Countries table. Filter
 * bounds are converted without a check, so Rules::IsValid should hold before CreateSymbolList is
 * called.
 */
#include "downloader/app/SetupWizardFiles.h"

#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockSearch.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/AnsiText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace SetupWizardFiles {

// WriteCountryPortfolio takes positions in this table, so moving a row changes what a given index
// means.
const Country Countries[CountryCount] = {
    {u"Argentina", 1040, u"Argentina", u"Argentina"},
    {u"&China", 1039, u"China", u"China"},
    {u"Australia", 1027, u"Australia", u"Australia"},
    {u"Austria", 1028, u"Austria", u"Austria"},
    {u"Belgium", 1041, u"Belgium", u"Belgium"},
    {u"Brazil", 1042, u"Brazil", u"Brazil"},
    {u"Canada", 1029, u"Canada", u"Canada"},
    {u"Denmark", 1043, u"Denmark", u"Denmark"},
    {u"Europe", 1044, u"Europe", u"Europe"},
    {u"France", 1030, u"France", u"France"},
    {u"Germany", 1031, u"Germany", u"Germany"},
    {u"Hong Kong", 1045, u"Hong Kong", u"Hong Kong"},
    {u"India", 1046, u"India", u"India"},
    {u"Ireland", 1047, u"Ireland", u"Ireland"},
    {u"Italy", 1032, u"Italy", u"Italy"},
    {u"Mexico", 1048, u"Mexico", u"Mexico"},
    {u"Netherlands", 1049, u"Netherlands", u"Netherlands"},
    {u"Norway", 1033, u"Norway", u"Norway"},
    {u"Portugal", 1050, u"Portugal", u"Portugal"},
    {u"Singapore", 1034, u"Singapore", u"Singapore"},
    {u"Spain", 1035, u"Spain", u"Spain"},
    {u"Sweden", 1051, u"Sweden", u"Sweden"},
    {u"Switzerland", 1036, u"Switzerland", u"Switzerland"},
    {u"United Kingdom", 1037, u"United Kingdom", u"UK"},
    {u"USA", 1038, u"USA", u"USA"},
};

namespace {

bool writeLinesLf(const QString &path, const QStringList &lines)
{
    // QSaveFile replaces the target only in commit, so a failed open or a short write leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &line : lines)
        text += line + u'\n';
    const QByteArray bytes = AnsiText::encodeFile(text);
    return file.write(bytes) == bytes.size() && file.commit();
}

// Whether the security passes the filters; a security whose data cannot be read passes.
bool keep(CMetaStockReader &data, const QString &symbol, const Rules &rules)
{
    if (!rules.closeFilter && !rules.volumeFilter)
        return true;
    if (data.FindSecurity(symbol) < 0 || data.ReadAllRecords(1.0f) < 0)
        return true;
    const MetaStockColumns &columns = data.GetArrays();
    if (columns.size() == 0)
        return true;
    if (rules.closeFilter) {
        const double close = columns.close.last();
        // Both bounds are inclusive and apply to the last record's close alone: from 10 to 20
        // keeps 10 and 20.
        if (close < TextHelpers::TextToDouble(rules.closeFrom) || close > TextHelpers::TextToDouble(rules.closeTo))
            return false;
    }
    if (rules.volumeFilter) {
        // A plain sum of the last 30 volumes (all of them for a shorter history).
        double sum = 0;
        // With 100 records this adds up records 70 to 99; with 12 the start would be -18, so qMax
        // lifts it to 0 and all 12 count.
        for (qsizetype i = qMax<qsizetype>(0, columns.size() - 30); i < columns.size(); ++i)
            sum += columns.volume.at(i);
        // The limit applies to the sum, not to an average: 30 volumes of 1000 reach 30000, and a
        // sum equal to the limit passes.
        if (sum < TextHelpers::TextToInt(rules.volumeFrom))
            return false;
    }
    return true;
}

} // namespace

bool Rules::IsValid() const
{
    // A filter that is off may have empty bounds. Only emptiness is tested, not whether a bound is
    // a number.
    return !(closeFilter && (closeFrom.isEmpty() || closeTo.isEmpty())) && !(volumeFilter && volumeFrom.isEmpty());
}

QString TranslateSymbol(const Rules &rules, const QString &symbol)
{
    return rules.prefix + symbol + rules.suffix;
}

QStringList FindMetaStockFolders(const QString &root, const std::atomic_bool *cancel)
{
    QStringList folders;
    CollectSubfolders(root, folders, cancel);
    folders.append(root);
    QStringList found;
    for (const QString &folder : std::as_const(folders)) {
        // A cancelled search gives an empty list, the same as one that found nothing, so the
        // caller must look at cancel to tell them apart.
        if (cancel && *cancel)
            return {};
        const QDir dir(folder);
        if (QFileInfo::exists(dir.filePath(QStringLiteral("MASTER"))) || QFileInfo::exists(dir.filePath(QStringLiteral("EMASTER"))))
            found.append(folder);
    }
    return found;
}

bool FirstSymbols(const QString &folder, int count, QStringList &names, QStringList &symbols)
{
    // Cleared before the folder is opened, so a failure leaves both empty; afterwards they grow
    // together and one index serves both.
    names.clear();
    symbols.clear();
    CMetaStockReader reader;
    if (reader.OpenDirectory(folder) < 0)
        return false;
    // The index reads on past its last entry, so the folder's count bounds the walk.
    const int total = qMin(count, reader.GetSecurityTotal());
    for (int i = 0; i < total && reader.ReadNextSecurity() >= 0; ++i) {
        names.append(reader.GetSecurityName());
        symbols.append(reader.GetSecuritySymbol());
    }
    reader.CloseDirectory();
    return true;
}

QString CreateSymbolList(const QString &folder, const Rules &rules)
{
    CMetaStockReader index;
    if (index.OpenDirectory(folder) < 0)
        return {};
    // The filters get a reader of their own, so that looking up a security's records cannot move
    // the walk through index.
    CMetaStockReader data;
    data.OpenDirectory(folder);
    TickhaulApp::CSymbolList list;
    const int total = index.GetSecurityTotal();
    for (int i = 0; i < total && index.ReadNextSecurity() >= 0; ++i) {
        const QString symbol = index.GetSecuritySymbol();
        if (!keep(data, symbol, rules))
            continue;
        // The three arrays grow in step, as entry i of each describes the same security. A folder
        // whose securities are all filtered out still gets a list, an empty one.
        list.m_arrNames.Add(index.GetSecurityName());
        list.m_arrSymbols.Add(symbol);
        list.m_arrDownloadSymbols.Add(TranslateSymbol(rules, symbol));
    }
    index.CloseDirectory();
    data.CloseDirectory();
    list.SetMetaStockFolder(folder);
    list.SetAsciiFolder(folder);
    list.SetServerName(QStringLiteral("US"));
    const QString clean = TextHelpers::StripTrailingBackslash(folder);
    // The list is named after its folder: /data/Stocks gets /data/Stocks/Stocks.tkh, with
    // DLList.tkh in the same folder as the second choice.
    QString path = clean + u'/' + TextHelpers::GetFileNameFromPath(clean) + QStringLiteral(".tkh");
    if (!list.Write(path)) {
        path = clean + QStringLiteral("/DLList.tkh");
        list.Write(path);
    }
    return path;
}

bool WriteListPortfolio(const QString &path, const QStringList &lists)
{
    QStringList lines{QString::fromUtf16(CPortfolioFile::Header)};
    for (const QString &list : lists)
        lines << QStringLiteral("1;") + list + u';';
    return writeLinesLf(path, lines);
}

QString PortfolioFileName(const QString &name)
{
    // Only the file's own name goes to lower case: folders on this system tell case apart.
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    // Without a slash the position is -1, so the whole name is lowered: "Tech" ends as "tech.pfl",
    // and "/Data/My.PFL" as "/Data/my.pfl".
    QString lower = name.left(slash + 1) + name.mid(slash + 1).toLower();
    if (!lower.endsWith(QStringLiteral("pfl")))
        lower += QStringLiteral(".pfl");
    return lower;
}

bool WriteCountryPortfolio(const QString &path, const QList<int> &countries, const QString &programDir)
{
    QStringList lines{QString::fromUtf16(CPortfolioFile::Header)};
    for (int index : countries) {
        // Each index must lie from 0 to CountryCount - 1, as it goes straight into the table.
        const Country &country = Countries[index];
        const QString folder = programDir + QStringLiteral("/Symbol Lists/") + QString::fromUtf16(country.folder);
        // The group line comes first and the tab puts each list below it; a country folder that
        // does not exist leaves a group without lists.
        lines << QStringLiteral("0;") + QString::fromUtf16(country.group) + u';';
        const QStringList entries = QDir(folder).entryList({QStringLiteral("*.tkh")}, QDir::Files, QDir::Unsorted);
        for (const QString &entry : entries)
            lines << QStringLiteral("\t1;") + folder + u'/' + entry + u';';
    }
    return writeLinesLf(path, lines);
}

} // namespace SetupWizardFiles
