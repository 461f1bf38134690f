/*
 * Checks how logged download failures become lists to download again, and how invalid symbols are
 * renamed or removed. The symbol lists live in memory in FakeSymbolLists, so a test reads back
 * what the code under test wrote by looking up a path. The inspection test also needs real
 * MetaStock files in the test folder and a loopback server that plays the quote service.
 */
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/DownloadAgain.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockStore.h"
#include "downloader/quotefiles/CTextFormat.h"

#include "LoopbackServer.h"

#include "EngineFakes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

CSymbolList listOf(const QStringList &symbols)
{
    // The three string lists run in parallel, one position for each security. Each gets its own
    // form (MSFT becomes "MSFT Inc", "msft" and "MSFT"), so a mix-up between them shows in a test.
    CSymbolList list;
    list.m_strServerName = u"Yahoo USA"_qs;
    for (const QString &symbol : symbols) {
        list.m_names << symbol + u" Inc"_qs;
        list.m_storeSymbols << symbol.toLower();
        list.m_downloadSymbols << symbol;
    }
    return list;
}

TEST(DownloadAgainTest, TemporaryListsHoldOnlyTheFailedSecurities)
{
    TestEnvironment env;
    FakeSymbolLists files;
    files.m_lists.insert(u"/lists/A.tkh"_qs, listOf({u"MSFT"_qs, u"IBM"_qs, u"AAPL"_qs}));
    files.m_lists.insert(u"/lists/B.tkh"_qs, listOf({u"SAP"_qs}));
    CDownloadErrorLog log;
    log.AddError(1000, u"MSFT"_qs, u"x"_qs, u"/ms"_qs, u"/lists/A.tkh"_qs);
    // No list is stored under A.tk at this point, so AAPL can only be found by going back to
    // A.tkh.
    log.AddError(1000, u"AAPL"_qs, u"x"_qs, u"/ms"_qs, u"/lists/A.tk"_qs);   // an earlier again run of A
    log.AddError(1004, u"SAP"_qs, u"x"_qs, u"/ms"_qs, u"/lists/B.tkh"_qs);
    log.AddError(1010, u"/lists/C.tkh"_qs, u"The symbol list does not exist!"_qs, QString(), u"/lists/C.tkh"_qs);
    // The same missing list is logged twice with different symbol texts, yet it may appear only
    // once in the result.
    log.AddError(1010, u"/lists/C2"_qs, u"The symbol list does not exist!"_qs, QString(), u"/lists/C.tkh"_qs);
    // A list path of "-" names no list, so this entry adds nothing to the result.
    log.AddError(1000, u"ONE"_qs, u"x"_qs, u"/ms"_qs, u"-"_qs);
    log.AddWarning(1099, u"IBM"_qs, u"w"_qs, u"/ms"_qs, u"/lists/A.tkh"_qs);

    CStringArrayEx again;
    int steps = 0;
    DownloadAgain::BuildAgainLists(log, DownloadAgain::Errors, files, again, [&steps] { ++steps; });
    // Six errors were logged; the warning is not stepped through when errors are asked for.
    EXPECT_EQ(steps, 6);
    // A missing list joins at once; B's temporary list is written when the entries end.
    EXPECT_EQ(again, (QStringList{u"/lists/A.tk"_qs, u"/lists/C.tkh"_qs, u"/lists/B.tk"_qs}));
    // MSFT and AAPL come from entries under two different paths and still share one temporary
    // list. IBM, which has only a warning, stays out.
    EXPECT_EQ(files.m_lists.value(u"/lists/A.tk"_qs).m_downloadSymbols, (QStringList{u"MSFT"_qs, u"AAPL"_qs}));
    EXPECT_EQ(files.m_lists.value(u"/lists/A.tk"_qs).m_storeSymbols, (QStringList{u"msft"_qs, u"aapl"_qs}));
    EXPECT_EQ(files.m_lists.value(u"/lists/B.tk"_qs).m_names, QStringList{u"SAP Inc"_qs});

    CStringArrayEx warnings;
    // This run writes A.tk again. It must replace the earlier content, so that only IBM is left
    // and not MSFT and AAPL as well.
    DownloadAgain::BuildAgainLists(log, DownloadAgain::Warnings, files, warnings);
    EXPECT_EQ(warnings, QStringList{u"/lists/A.tk"_qs});
    EXPECT_EQ(files.m_lists.value(u"/lists/A.tk"_qs).m_downloadSymbols, QStringList{u"IBM"_qs});

    CDownloadErrorLog empty;
    CStringArrayEx none;
    DownloadAgain::BuildAgainLists(empty, DownloadAgain::Warnings, files, none);
    EXPECT_TRUE(none.isEmpty());
}

// A list whose request failed as a whole (no server, no answer) names the list or no symbol:
// the whole list is downloaded again, and no empty temporary list is left for a "download".
TEST(DownloadAgainTest, AListThatFailedAsAWholeIsDownloadedAgainWhole)
{
    TestEnvironment env;
    FakeSymbolLists files;
    files.m_lists.insert(u"/lists/Dow.tkh"_qs, listOf({u"MSFT"_qs, u"IBM"_qs}));
    files.m_lists.insert(u"/lists/Dax.tkh"_qs, listOf({u"SAP"_qs}));
    files.m_lists.insert(u"/lists/Cac.tkh"_qs, listOf({u"OR"_qs}));
    CDownloadErrorLog log;
    // Three kinds of entry follow: the symbol is the list's own path, the symbol is "-", and the
    // symbol is one that its list does not hold. The first two bring back the whole list; the
    // third brings back nothing, since GONE is not in Cac and no security would be left to ask
    // for.
    log.AddError(1000, u"/lists/Dow.tkh"_qs, u"No quote server is set."_qs, u"/ms"_qs, u"/lists/Dow.tkh"_qs);
    log.AddError(1020, u"-"_qs, u"Yahoo proxy server problem."_qs, u"/ms"_qs, u"/lists/Dax.tkh"_qs);
    log.AddError(1000, u"GONE"_qs, u"x"_qs, u"/ms"_qs, u"/lists/Cac.tkh"_qs);

    CStringArrayEx again;
    DownloadAgain::BuildAgainLists(log, DownloadAgain::Errors, files, again);
    EXPECT_EQ(again, (QStringList{u"/lists/Dow.tkh"_qs, u"/lists/Dax.tkh"_qs}));
    // The original .tkh path was returned, so no .tk may have been written beside it.
    EXPECT_FALSE(files.m_lists.contains(u"/lists/Dow.tk"_qs));
    EXPECT_FALSE(files.m_lists.contains(u"/lists/Cac.tk"_qs));
}

TEST(DownloadAgainTest, TwoAgainRunsOfOneListFindTheirSecurities)
{
    // The first run turns Dow.tkh into Dow.tk with MSFT and IBM. The second log knows only Dow.tk,
    // and its result goes to that same name, now with IBM alone.
    TestEnvironment env;
    FakeSymbolLists files;
    files.m_lists.insert(u"/lists/Dow.tkh"_qs, listOf({u"MSFT"_qs, u"IBM"_qs, u"AAPL"_qs}));
    CDownloadErrorLog first;
    first.AddError(1000, u"MSFT"_qs, u"x"_qs, u"/ms"_qs, u"/lists/Dow.tkh"_qs);
    first.AddError(1000, u"IBM"_qs, u"x"_qs, u"/ms"_qs, u"/lists/Dow.tkh"_qs);
    CStringArrayEx again;
    DownloadAgain::BuildAgainLists(first, DownloadAgain::Errors, files, again);
    EXPECT_EQ(again, QStringList{u"/lists/Dow.tk"_qs});

    // The again-run logs its failures under the temporary list.
    CDownloadErrorLog second;
    second.AddError(1000, u"IBM"_qs, u"x"_qs, u"/ms"_qs, u"/lists/Dow.tk"_qs);
    CStringArrayEx againAgain;
    DownloadAgain::BuildAgainLists(second, DownloadAgain::Errors, files, againAgain);
    EXPECT_EQ(againAgain, QStringList{u"/lists/Dow.tk"_qs});
    EXPECT_EQ(files.m_lists.value(u"/lists/Dow.tk"_qs).m_downloadSymbols, QStringList{u"IBM"_qs});
}

TEST(DownloadAgainTest, NamesAndChangedSymbols)
{
    // Only the final letter goes and the case of the rest stays; a name already ending in .tk
    // comes back as it is.
    EXPECT_EQ(DownloadAgain::TemporaryListName(u"/Data/Lists/Dow.TKH"_qs), u"/Data/Lists/Dow.TK"_qs);
    EXPECT_EQ(DownloadAgain::TemporaryListName(u"/Data/Dow.tk"_qs), u"/Data/Dow.tk"_qs);
    // QString() equals any empty string in this comparison, so the cases below do not tell null
    // from empty.
    EXPECT_EQ(DownloadAgain::ChangedSymbol(u"\"N/A\""_qs), QString());
    struct Case { QString shown, symbol; };
    // The refused texts hold a separator or a line break, are empty, or are too long:
    // FIFTEEN_LETTERS has 15 characters, while BRK-B.DE with 8 passes.
    const Case cases[] = {
        {u"NEWS"_qs, u"NEWS"_qs},
        {u"BRK-B.DE"_qs, u"BRK-B.DE"_qs},
        {u"A|B"_qs, QString()},
        {u"A;B"_qs, QString()},
        {u"AB\nCD"_qs, QString()},
        {u"FIFTEEN_LETTERS"_qs, QString()},
        {u""_qs, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // The address says X throughout, so a result of NEWS shows that the symbol is taken from
        // the link's text.
        EXPECT_EQ(DownloadAgain::ChangedSymbol(u"\"Ticker symbol has changed to: <a href=/q?s=X>"_qs + c.shown
                                               + u"</a>\""_qs),
                  c.symbol);
    }
}

// A MetaStock folder holding one record of each symbol.
void storeSecurities(const QString &folder, const QStringList &symbols)
{
    // The order matters: open the folder, then for each symbol open, store and finish, and close
    // the directory once at the end. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    CMetaStockStore store;
    ASSERT_TRUE(store.OpenEntryFolder(folder, false));
    for (const QString &symbol : symbols) {
        ASSERT_GE(store.OpenFolderFor(symbol, symbol + u" Inc"_qs), 0);
        store.StoreRecord(20100510, 0, 1, 1, 1, 1, 1, 0);
        store.FinishSecurity();
    }
    store.Writer().CloseDirectory();
}

bool hasSecurity(const QString &folder, const QString &symbol)
{
    // A new reader opens the folder on each call, so the answer reflects the files as they are
    // now. FindSecurity gives a negative number when the symbol is absent.
    CMetaStockReader reader;
    reader.OpenDirectory(folder);
    return reader.FindSecurity(symbol) >= 0;
}

TEST(DownloadAgainTest, InspectionRenamesChangedSymbolsAndRemovalDeletesThem)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        // The trailing & keeps a longer symbol that begins with OLD from matching.
        if (path.contains(u"s=OLD&"_qs))
            return "\"Ticker symbol has changed to: <a href=/q?s=NEW>NEW</a>\"\n";
        return "\"N/A\"\n";
    });
    // Set before the inspection, so that its requests for the US site reach the loopback server.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, server.base());
    const QString folder = env.path() + u"/MS"_qs;
    storeSecurities(folder, {u"OLD"_qs, u"GONE"_qs});
    FakeSymbolLists files;
    CSymbolList list = listOf({u"OLD"_qs, u"GONE"_qs});
    // listOf makes the store symbols lower case; here they must match the upper-case names just
    // stored in the folder.
    list.m_storeSymbols = QStringList{u"OLD"_qs, u"GONE"_qs};
    list.m_strMetaStockFolder = folder;
    list.m_strAsciiFolder = env.path() + u"/text"_qs;
    files.m_lists.insert(u"/l/a.tkh"_qs, list);

    QList<CDownloadErrorLog::Entry> errors{{1000, u"OLD"_qs, u"x"_qs, folder, u"/l/a.tkh"_qs},
                                           {1000, u"GONE"_qs, u"x"_qs, folder, u"/l/a.tkh"_qs}};
    // GONE is answered with "N/A", so it is neither reported nor changed; only OLD is renamed, in
    // the list and in the folder.
    EXPECT_EQ(DownloadAgain::InspectInvalidSymbols(errors, files),
              u"OLD is no longer valid. It has changed to NEW\n"_qs);
    EXPECT_EQ(files.m_lists.value(u"/l/a.tkh"_qs).m_downloadSymbols, (QStringList{u"NEW"_qs, u"GONE"_qs}));
    EXPECT_TRUE(hasSecurity(folder, u"NEW"_qs));
    EXPECT_FALSE(hasSecurity(folder, u"OLD"_qs));

    QStringList unreadable, kept, notWritten, filesKept;
    // The second entry names a list that FakeSymbolLists does not hold, so its Read fails. That
    // path is reported as unreadable and the call returns false, but GONE is still removed from
    // the list and the folder.
    QList<CDownloadErrorLog::Entry> checked{{1003, u"GONE"_qs, u"x"_qs, folder, u"/l/a.tkh"_qs},
                                            {1003, u"X"_qs, u"x"_qs, folder, u"/l/missing.tkh"_qs}};
    EXPECT_FALSE(DownloadAgain::RemoveFromSymbolLists(checked, CTextFormat(), files, unreadable, kept, notWritten, filesKept));
    EXPECT_EQ(unreadable, QStringList{u"/l/missing.tkh"_qs});
    EXPECT_EQ(kept, QStringList());
    EXPECT_EQ(files.m_lists.value(u"/l/a.tkh"_qs).m_downloadSymbols, QStringList{u"NEW"_qs});
    EXPECT_FALSE(hasSecurity(folder, u"GONE"_qs));
}

} // namespace
