/*
 * Updates one standard symbol list per UpdateList call, working through a temporary file beside
 * the list. The server's answer is checked for its shape, saved, and then either renamed into
 * place as a new list or compared with the old one. Only after the changes pass a plausibility
 * test and any confirmation are removed securities taken out of the MetaStock folders and the list
 * file replaced. Progress and failures go out through the m_addLine callback, and the Outcome
 * tells the caller how the run ended.
 */
#include "downloader/app/SymbolListUpdate.h"

#include "downloader/app/CSymbolList.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/HttpGet.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/runtime/AnsiText.h"
#include "platform/runtime/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

// Each pair is list name, then country. Both go unaltered into the file path and the server
// address, so a changed spelling points to another file. A new pair belongs at the end: put in the
// middle, it would shift the positions under which the later lists' check states are stored.
const char *const Lists[][2] = {
    {"BUSE Merval", "Argentina"}, {"All Ordinaries", "Australia"}, {"NZSX 50", "Australia"}, {"ASX 200", "Australia"},
    {"ATX", "Austria"}, {"ATX Midcap", "Austria"}, {"ViDX", "Austria"}, {"ATXPRIME", "Austria"}, {"BEL20", "Belgium"},
    {"Bovespa", "Brazil"}, {"S&P TSX COMP", "Canada"}, {"S&P TSX 60", "Canada"}, {"OMX Copenhagen 20", "Denmark"},
    {"DJ Euro STOXX 50", "Europe"}, {"DJ STOXX 50", "Europe"}, {"DJ Stoxx AUTO P", "Europe"}, {"DJ Stoxx BANK P", "Europe"},
    {"DJ Stoxx BASI P", "Europe"}, {"DJ Stoxx CHEM P", "Europe"}, {"DJ Stoxx CCYC P", "Europe"}, {"DJ Stoxx CNCY P", "Europe"},
    {"DJ Stoxx CNST P", "Europe"}, {"DJ Stoxx ENGY P", "Europe"}, {"DJ Stoxx FINS P", "Europe"}, {"DJ Stoxx F&BV P", "Europe"},
    {"DJ Stoxx IND P", "Europe"}, {"DJ Stoxx INSU P", "Europe"}, {"DJ Stoxx MDIA P", "Europe"}, {"DJ Stoxx HEAL P", "Europe"},
    {"DJ Stoxx RETL P", "Europe"}, {"DJ Stoxx TECH P", "Europe"}, {"DJ Stoxx TCOM P", "Europe"}, {"DJ Stoxx UTIL P", "Europe"},
    {"DJ E.StoxxAUTO P", "Europe"}, {"DJ E.StoxxBANK P", "Europe"}, {"DJ E.StoxxBASI P", "Europe"},
    {"DJ E.StoxxCHEM P", "Europe"}, {"DJ E.StoxxCCYC P", "Europe"}, {"DJ E.StoxxCNCY P", "Europe"},
    {"DJ E.StoxxCNST P", "Europe"}, {"DJ E.StoxxENGY P", "Europe"}, {"DJ E.StoxxFINS P", "Europe"},
    {"DJ E.StoxxF&BV P", "Europe"}, {"DJ E.StoxxIND P", "Europe"}, {"DJ E.StoxxINSU P", "Europe"},
    {"DJ E.StoxxMDIA P", "Europe"}, {"DJ E.StoxxHEAL P", "Europe"}, {"DJ E.StoxxRETL P", "Europe"},
    {"DJ E.StoxxTECH P", "Europe"}, {"DJ E.StoxxTCOM P", "Europe"}, {"DJ E.StoxxUTIL P", "Europe"}, {"CAC 40", "France"},
    {"NM-FR Price", "France"}, {"SBF 120", "France"}, {"DAX 30", "Germany"}, {"TecDAX", "Germany"}, {"SDAX", "Germany"},
    {"MDAX", "Germany"}, {"Prime All Share", "Germany"}, {"Technology All Share", "Germany"},
    {"Classic All Share", "Germany"}, {"Midcap Market", "Germany"}, {"GEX Total Return", "Germany"},
    {"DIVDAX Ind Perform", "Germany"}, {"HDAX Ind Perform", "Germany"}, {"CDAX Index", "Germany"},
    {"Hang Seng", "Hong Kong"}, {"Irish SE", "Ireland"}, {"ISEQ - 20 Price", "Ireland"}, {"BSE Sensex", "India"},
    {"BSE 100", "India"}, {"BSE 200", "India"}, {"BSE 500", "India"}, {"S&P CNX Nifty", "India"},
    {"CNX Nifty Junior", "India"}, {"S&P CNX 500", "India"}, {"CNX Midcap 200", "India"}, {"MIB 30", "Italy"},
    {"Mibtel", "Italy"}, {"Midex", "Italy"}, {"All Stars", "Italy"}, {"Star", "Italy"}, {"S&P MIB", "Italy"},
    {"MXSE IPC GRAL", "Mexico"}, {"AEX Components", "Netherlands"}, {"AMX Components", "Netherlands"},
    {"Oslo All Share", "Norway"}, {"Oslo Obx", "Norway"}, {"PSI20", "Portugal"}, {"Straits Time", "Singapore"},
    {"BT-SRI", "Singapore"}, {"UOB Sesdaq", "Singapore"}, {"Madrid General", "Spain"}, {"IBEX 35", "Spain"},
    {"SAX All Share", "Sweden"}, {"OMX", "Sweden"}, {"SMI", "Switzerland"}, {"SPI General", "Switzerland"},
    {"FTSE 100", "United Kingdom"}, {"FTSE 250", "United Kingdom"}, {"FTSE AIM", "United Kingdom"},
    {"FTSE TECHMARK", "United Kingdom"}, {"Dow Jones 30 Industrials", "USA"}, {"Dow Jones 20 Transportation", "USA"},
    {"Dow Jones 15 Utilities", "USA"}, {"Dow Jones 65 Composite", "USA"}, {"Nasdaq 100", "USA"}, {"S&P 500", "USA"},
    {"S&P 100", "USA"}, {"S&P 400 MidCap", "USA"}, {"S&P 600 SmallCap", "USA"}, {"1500 SuperComp", "USA"},
    {"NASDAQ Banks", "USA"}, {"NASDAQ Biotech", "USA"}, {"NASDAQ Disk Drive", "USA"}, {"NASDAQ Financials", "USA"},
    {"NASDAQ Financials 100", "USA"}, {"NASDAQ Industrials", "USA"}, {"NASDAQ Insurance", "USA"},
    {"NASDAQ Computers", "USA"}, {"NASDAQ Transportation", "USA"}, {"NASDAQ Telecommunications", "USA"},
    {"Nasdaq Composite", "USA"}, {"AMEX Composite", "USA"}, {"NYSE Composite", "USA"}, {"OTCBB List", "USA"},
    {"DJ WILSHIRE 5000 TOT", "USA"}};

// The symbol inside the brackets of a change line "Removed: Name (SYMBOL)"; a name may hold
// brackets of its own, the symbol's are the last.
QString symbolOfChange(const QString &line)
{
    // For "Removed: Acme (ACM)" the last bracket is at index 14 and the length is 19, so 19 - 14 -
    // 2 = 3 characters from index 15 give "ACM". The 2 stands for the two brackets, and the
    // closing one must be the line's last character.
    const qsizetype open = line.lastIndexOf(u'(');
    return open < 0 ? QString() : line.mid(open + 1, line.size() - open - 2);
}

// The folders a list's security may be stored in: the list's folder, or for a list split by
// letters the letter's folder and its overflow folder.
QStringList foldersOfSymbol(TickhaulApp::CSymbolList &list, const QString &symbol)
{
    const QString folder = list.GetMetaStockFolder(true);
    if (list.m_bMetaStockSubDirs == 0)
        return {folder};
    // Symbol "ABC" in a split list is looked for in folder/A first and then in folder/A1.
    const QString letterFolder = folder + u'/' + symbol.left(1);
    return {letterFolder, letterFolder + u'1'};
}

} // namespace

const QList<SymbolListUpdate::StandardList> &SymbolListUpdate::StandardLists()
{
    // The table is converted once, on the first call; later calls return a reference to the same
    // list, which lives until the program ends.
    static const QList<StandardList> lists = [] {
        QList<StandardList> all;
        for (const auto &list : Lists)
            all.append({QString::fromLatin1(list[0]), QString::fromLatin1(list[1])});
        return all;
    }();
    return lists;
}

QString SymbolListUpdate::ListPath(const StandardList &list) const
{
    return m_strRootDir + u'/' + list.country + u'/' + list.name + QStringLiteral(".tkh");
}

void SymbolListUpdate::addLine(const QString &line, bool replaceLast) const
{
    // The callback is optional; without one the update runs the same but reports nothing.
    if (m_addLine)
        m_addLine(line, replaceLast);
}

// Checks only the shape of the answer, before anything is written to disk. With a count of 2 at
// least 11 + 6 = 17 lines are needed, and the download symbols are looked for at indexes 13 and
// 16. Lines beyond the last entry are allowed.
bool SymbolListUpdate::IsSymbolList(const QStringList &lines)
{
    constexpr qsizetype HeaderLines = 11;
    if (lines.size() < HeaderLines)
        return false;
    bool number = false;
    const int count = lines.at(1).trimmed().toInt(&number);
    // The product is taken in qsizetype so that a huge count in the answer does not overflow an
    // int. This test also keeps the indexes of the loop below within the lines.
    if (!number || count <= 0 || lines.size() < HeaderLines + 3 * qsizetype(count))
        return false;
    for (int i = 0; i < count; ++i) {
        if (lines.at(HeaderLines + 3 * i + 2).trimmed().isEmpty())
            return false;
    }
    return true;
}

// Common end for an answer that is not accepted. An empty tempPath means that no temporary file
// has been written yet; the list on disk is left alone either way.
SymbolListUpdate::Outcome SymbolListUpdate::refuse(const QString &inspecting, const QString &tempPath)
{
    if (!tempPath.isEmpty())
        QFile::remove(tempPath);
    addLine(inspecting + QStringLiteral(" ") + QString::fromUtf16(InvalidListText), true);
    return Outcome::Invalid;
}

// The order of the steps matters: each check that can reject the answer comes before the first
// security is removed, and the list file is replaced last. A failure before the removal loop
// therefore leaves both the stored securities and the old list as they were.
SymbolListUpdate::Outcome SymbolListUpdate::UpdateList(const StandardList &list)
{
    const QString inspecting = QStringLiteral("Inspecting ") + list.name + QStringLiteral("...");
    addLine(inspecting, false);
    const QString listPath = ListPath(list);
    // The temporary file lies in the list's own folder and differs only in its extension, so
    // putting a new list in place is a rename within one folder.
    const QString tempPath = m_strRootDir + u'/' + list.country + u'/' + list.name + QStringLiteral(".tk_");
    const QString address = m_strServer + QStringLiteral("/tkh/symbol lists71/") + list.country + u'/' + list.name
        + QStringLiteral(".txt");
    // The path holds spaces, both in "symbol lists71" and in many list names; the full encoding
    // turns them into %20 for the request.
    const std::optional<QByteArray> body = HttpGet::Fetch(QUrl(address).toString(QUrl::FullyEncoded), QByteArrayLiteral("Tickhaul"));
    if (!body) {
        addLine(inspecting + QStringLiteral(" Failed to connect to the Internet!"), true);
        return Outcome::ConnectFailed;
    }
    // A captive portal's page, a proxy notice or a cut transfer is no list: nothing is touched.
    const QStringList lines = HttpGet::Lines(*body);
    if (!IsSymbolList(lines))
        return refuse(inspecting, QString());
    // QFile does not create missing folders, so the country's folder has to exist before the open.
    QDir().mkpath(QFileInfo(tempPath).path());
    {
        // The enclosing block closes the file before it is renamed or read by the code below.
        QFile temp(tempPath);
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            addLine(inspecting + QStringLiteral(" Failed to create temporary symbol list file!"), true);
            return Outcome::FileFailed;
        }
        QString text;
        for (const QString &line : lines)
            text += line + u'\n';
        temp.write(AnsiText::encodeFile(text));
        // The result of write() is not looked at, because data may still sit in the buffer;
        // flush() and error() bring out a failure such as a full disk. The half-written file is
        // closed first so that it can be removed.
        if (!temp.flush() || temp.error() != QFileDevice::NoError) {
            temp.close();
            QFile::remove(tempPath);
            addLine(inspecting + QStringLiteral(" Failed to create temporary symbol list file!"), true);
            return Outcome::FileFailed;
        }
    }
    // Without an old list there is nothing to compare, confirm or remove, so the download becomes
    // the list as it is.
    if (!QFileInfo::exists(listPath)) {
        // QFile::rename does not overwrite an existing file, which is why this path is taken only
        // when the list is missing.
        if (!QFile::rename(tempPath, listPath)) {
            addLine(inspecting + QStringLiteral(" Failed to create temporary symbol list file!"), true);
            return Outcome::FileFailed;
        }
        addLine(QStringLiteral("Downloading list ") + list.name + QStringLiteral("... New list created - OK!"), true);
        return Outcome::Created;
    }
    TickhaulApp::CSymbolList downloaded, existing;
    downloaded.Read(tempPath, true, false);
    existing.Read(listPath, true, false);
    CStringArrayEx changes;
    // Called on the new list with the old one as argument; the changes come back as text lines,
    // which serve the log, the question to the user and the removal loop alike.
    if (!downloaded.CompareForUpdate(existing, changes)) {
        addLine(inspecting + QStringLiteral(" No changes."), true);
        QFile::remove(tempPath);
        return Outcome::Unchanged;
    }
    // An index does not lose all its members at once: such an answer is not the list.
    const bool anyKept = std::any_of(existing.m_arrDownloadSymbols.cbegin(), existing.m_arrDownloadSymbols.cend(),
                                     [&downloaded](const QString &symbol) { return downloaded.m_arrDownloadSymbols.contains(symbol); });
    // An empty old list has no member to keep, so the count test lets it take whatever the
    // download holds. One download symbol common to both lists is enough to go on.
    if (existing.GetCount() > 0 && !anyKept)
        return refuse(inspecting, tempPath);
    // The question starts with the list's name and a blank line, then gives one change per line.
    // The same lines go to the log here, so they are shown even when the user declines.
    QString text = list.name + QStringLiteral("\r\n\r\n");
    for (const QString &change : std::as_const(changes)) {
        addLine(change, false);
        text += change + QStringLiteral("\r\n");
    }
    // The tests run from left to right: m_confirm is called only when confirmation is wanted,
    // somebody is there and a callback is set. With confirmation off the changes are carried out
    // at once.
    if (m_bConfirmChanges && (m_bUnattended || !m_confirm || !m_confirm(text)))
        return Outcome::Declined;

    // Only removals touch stored securities; the other changes take effect when the new list is
    // written.
    for (const QString &change : std::as_const(changes)) {
        if (!change.startsWith(QStringLiteral("Removed:")))
            continue;
        const QString symbol = symbolOfChange(change);
        // A security another writer keeps is left where it is, and the log says so.
        const auto notRemoved = [&](const QString &folder, int32_t failure) {
            addLine(QStringLiteral("Removing ") + symbol + QStringLiteral(" from ") + QDir::toNativeSeparators(folder)
                        + QStringLiteral(" failed: ") + MetaStockFailureText(failure),
                    false);
        };
        // The search ends at the first folder that holds the symbol, so a security found in
        // folder/A is not looked for in folder/A1.
        for (const QString &securityFolder : foldersOfSymbol(existing, symbol)) {
            CMetaStockWriter writer;
            const int32_t opened = writer.OpenDirectory(securityFolder);
            // Only a lock is reported. Other open failures, like a folder without the symbol, just
            // lead on to the next folder.
            if (opened == MsError::LockViolation)
                notRemoved(securityFolder, opened);
            if (opened < 0 || !writer.HasSymbol(symbol))
                continue;
            int32_t result = 0;
            if (m_bStoreDeletedSec) {
                const QDateTime now = Clock::now();
                // The folder is named after the moment of the move, for example 20240305_140709.
                // Securities moved within the same second share one folder, which mkpath accepts
                // as already there.
                const QString folder = m_strDeletedDirectory + u'/' + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
                QDir().mkpath(folder);
                // MoveSecurity is given only the target, so FindSecurity must pick the security
                // first; when it fails, its negative result goes to the log instead.
                result = writer.FindSecurity(symbol);
                if (result >= 0)
                    result = writer.MoveSecurity(folder);
            } else {
                result = writer.DeleteSecurity(symbol);
            }
            // A failed removal does not stop the update: the loop goes on with the next change,
            // and the list is still replaced.
            if (result < 0)
                notRemoved(securityFolder, result);
            writer.CloseDirectory();
            break;
        }
    }
    // The user's folders and settings of the old list stay; the entries are the new ones.
    downloaded.m_strVersion = existing.m_strVersion;
    downloaded.m_strMetaStockFolder = existing.m_strMetaStockFolder;
    downloaded.m_strAsciiFolder = existing.m_strAsciiFolder;
    downloaded.m_strServer = existing.m_strServer;
    downloaded.m_bMetaStockSubDirs = existing.m_bMetaStockSubDirs;
    downloaded.m_bAsciiSubDirs = existing.m_bAsciiSubDirs;
    // Written in one step over the old file, which stays whole when the write fails.
    if (!downloaded.Write(listPath)) {
        addLine(inspecting + QStringLiteral(" Failed to create temporary symbol list file!"), true);
        return Outcome::FileFailed;
    }
    // The temporary copy is given up only once the list itself has been written.
    QFile::remove(tempPath);
    return Outcome::Changed;
}
