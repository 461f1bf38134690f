/*
 * Drives the portfolio window and its tree with Google Test: loading, selecting, finding and
 * saving, and the set-up wizard of a first start. Tests of an ordinary start take their window
 * from openWindow; those of a first start build CDlgPortfolio themselves and call OnInitDialog,
 * which runs the wizard modally. A modal dialog blocks the call that opens it, so whatever answers
 * it is put on a timer before that call. Files, profile settings and the recorded messages are the
 * shared state: settings are written before the code that reads them runs, and messages are
 * cleared where earlier ones would spoil a count.
 */
#include "downloader/app/AnsiLines.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CAssDL.h"
#include "downloader/app/ui/CAssSelCountries.h"
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/CRecordList.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ui/CDlgSearchingDirs.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>
#include <QWizard>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using CDlgPortfolioTest = PortfolioFixture;

// Once the set-up wizard of a first start is up, the user takes the standard lists, ticks the USA,
// goes on and cancels; cancelledOnCountries tells whether the wizard was still on that page.
void cancelSetUpAfterChoosingTheUsa(bool &cancelledOnCountries)
{
    // The zero timer fires once an event loop turns, which is the wizard's own loop inside
    // OnInitDialog, so this function is called before OnInitDialog. The flag is captured by
    // reference and has to outlive that call. A failing ASSERT in here ends the lambda, not the
    // test.
    QTimer::singleShot(0, [&cancelledOnCountries] {
        auto *wizard = qobject_cast<CAssDL *>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
        ASSERT_EQ(wizard->currentId(), CAssDL::SelectCountries);
        QCheckBox *usa = wizard->CountriesPage()->CountryBox(24);
        // A click without a position goes to the widget's centre, which in a wide check box can
        // lie beside its text and do nothing. Six pixels from the left edge, at half height, hits
        // the box itself.
        QTest::mouseClick(usa, Qt::LeftButton, {}, QPoint(6, usa->height() / 2));
        ASSERT_TRUE(usa->isChecked());
        QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
        // The page is read before Cancel closes the wizard. It is still SelectCountries when Next
        // could not leave the page because the lists were not installed.
        cancelledOnCountries = wizard->currentId() == CAssDL::SelectCountries;
        QTest::mouseClick(wizard->button(QWizard::CancelButton), Qt::LeftButton);
    });
}

// Selects a group, a list and a security in turn, as the kind of item decides the right side: a
// group shows neither panel, a list shows ListPanel, a security shows RecordList. IBM comes before
// Microsoft so that the record commands are seen going grey and then coming back.
TEST_F(CDlgPortfolioTest, LoadsTreeAndFollowsSelection)
{
    auto window = openWindow();
    CPortfolioTree *tree = window->Tree();
    // The counts are asserted, not just expected, because the lines after them dereference the
    // children.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *usa = tree->topLevelItem(0);
    EXPECT_EQ(usa->text(0), u"USA"_qs);
    EXPECT_TRUE(usa->isExpanded());
    ASSERT_EQ(usa->childCount(), 2);
    QTreeWidgetItem *dow = usa->child(0);
    EXPECT_EQ(dow->text(0), u"Dow.tkh"_qs);
    EXPECT_FALSE(dow->isExpanded());
    ASSERT_EQ(dow->childCount(), 2);
    EXPECT_EQ(dow->child(0)->text(0), u"Microsoft (MSFT)"_qs);
    EXPECT_EQ(CPortfolioTree::ItemData(dow->child(0))->metaStockFolder, file(u"ms"_qs) + u"/USA"_qs);
    // Two tabs deeper than the group line is still only one level deeper.
    QTreeWidgetItem *inner = usa->child(1);
    ASSERT_EQ(inner->childCount(), 1);
    EXPECT_EQ(CPortfolioTree::ItemData(inner->child(0))->description, u"Invalid"_qs);

    tree->setCurrentItem(usa);
    EXPECT_FALSE(window->RecordList()->isVisible());
    EXPECT_FALSE(window->ListPanel()->isVisible());
    EXPECT_EQ(window->StatusText(), u"US groups"_qs);
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdAddGroup)->isEnabled());
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdDelete)->isEnabled());

    tree->setCurrentItem(dow);
    EXPECT_TRUE(window->ListPanel()->isVisible());
    // Of the seven rows, row 2 holds the MetaStock folder, row 5 the server and row 6 the number
    // of securities, which is the 2 counted as children of the list node above.
    ASSERT_EQ(window->ListPanel()->topLevelItemCount(), 7);
    EXPECT_EQ(window->ListPanel()->topLevelItem(2)->text(1), file(u"ms"_qs) + u"/USA"_qs);
    EXPECT_EQ(window->ListPanel()->topLevelItem(5)->text(1), u"Yahoo USA"_qs);
    EXPECT_EQ(window->ListPanel()->topLevelItem(6)->text(1), u"2"_qs);
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdUpdateViewSelected)->isEnabled());
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdAddGroup)->isEnabled());

    tree->setCurrentItem(dow->child(1));
    EXPECT_TRUE(window->RecordList()->isVisible());
    EXPECT_FALSE(window->ListPanel()->isVisible());
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdOpenInMetaStock)->isEnabled());
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdRename)->isEnabled());
    // IBM has no records in the folder: the library says so and the empty list greys the record commands.
    EXPECT_EQ(messages, QStringList{u"The security symbol does not exist."_qs});
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdFindDate)->isEnabled());
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdSave)->isEnabled());
    tree->setCurrentItem(dow->child(0));
    EXPECT_EQ(window->RecordList()->topLevelItemCount(), 3);
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdFindDate)->isEnabled());

    // Without this the message about IBM would still be there and the count of one below would
    // fail.
    messages.clear();
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), u"The symbol list \""_qs + file(u"none.tkh"_qs) + u"\" does not exist! Enter a valid file name!"_qs);

    // The picture goes into the test's own folder for a person to look at; nothing is compared
    // with it.
    window->grab().save(file(u"main-window.png"_qs));
}

TEST_F(CDlgPortfolioTest, KeysAndMenus)
{
    auto window = openWindow();
    // A plain QDialog closes on Escape and may press a default button on Return; the main window
    // has to stay open after both keys.
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    QTest::keyClick(window->Tree(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Action(CDlgPortfolio::IdCustomUrl1)->text(), u"Earnings Calendar"_qs);
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdCustomUrl1 + 1)->isEnabled());
    // The names are changed while the window is open: the second page gets one and the first loses
    // its own. That way one menu drop shows an action becoming available and another becoming
    // unavailable.
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strName2"_qs, u"Quotes page"_qs);
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strName1"_qs, QString());
    // The Show menu takes the names up as it drops down: the named page can be chosen (and asks
    // for a security first), the unnamed one cannot.
    messages.clear();
    // userChoose gives true when the command could be chosen and false when it could not, which is
    // what tells the named page from the unnamed one here.
    EXPECT_TRUE(userChoose(*window, CDlgPortfolio::IdCustomUrl1 + 1));
    EXPECT_EQ(window->Action(CDlgPortfolio::IdCustomUrl1 + 1)->text(), u"Quotes page"_qs);
    EXPECT_EQ(messages, QStringList{u"Please select a symbol in the left panel first!"_qs});
    EXPECT_FALSE(userChoose(*window, CDlgPortfolio::IdCustomUrl1));

    window->RecordList()->setColumnWidth(8, 123);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The second window is built after the first has closed and gets no OnInitDialog, so the
    // constructor alone has to bring back the width of 123.
    CDlgPortfolio again;
    EXPECT_EQ(again.RecordList()->columnWidth(8), 123);
}

// Opens another portfolio with Ctrl+O, the file prompt being answered by a handler, and then
// leaves through the Exit command.
TEST_F(CDlgPortfolioTest, OpenPortfolioByKeyAndExit)
{
    auto window = openWindow();
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool save) {
        EXPECT_FALSE(save);
        return file(u"other.pfl"_qs);
    });
    QFile other(file(u"other.pfl"_qs));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A portfolio file starts with its heading line; each further line is a kind, a path or name
    // and a description, parted by semicolons. Kind 1 is a symbol list and kind 0 a group. This
    // list has no tab before it, so it becomes a root item.
    other.write(QByteArray("TKH Portfolio file\r\n1;") + file(u"Tech.tkh"_qs).toUtf8() + ";Tech\r\n");
    other.close();
    // Qt matches shortcuts for the active window only, so Ctrl+O would go nowhere if the key were
    // sent before the window is active.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->Tree(), Qt::Key_O, Qt::ControlModifier);
    UiPrompts::SetFileHandler(nullptr);
    EXPECT_EQ(window->PortfolioFile(), file(u"other.pfl"_qs));
    ASSERT_EQ(window->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(window->Tree()->topLevelItem(0)->child(0)->text(0), u"Apple (AAPL)"_qs);
    // The path of the opened portfolio is also kept in the profile, not just in the window.
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"Directories"_qs, u"IntradayDLList"_qs), file(u"other.pfl"_qs));

    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdExit));
    EXPECT_FALSE(window->isVisible());
}

// Checks two things a portfolio file can carry: a root line "Securities", which gives no node of
// its own, and settings on the heading line, which go into the profile and into the folders of the
// securities.
TEST_F(CDlgPortfolioTest, SecuritiesMarkerAndPortfolioSettings)
{
    QFile shifted(file(u"shifted.pfl"_qs));
    ASSERT_TRUE(shifted.open(QIODevice::WriteOnly));
    // "Securities" stands at the root with Top and Second one tab below it. As the marker is
    // dropped, both move up a level and become the two root items, and the list below Top moves up
    // with it.
    shifted.write(QByteArray("TKH Portfolio file;1;1;Yahoo Germany;1;/one/ms;/one/text\r\n0;Securities;\r\n\t0;Top\r\n\t\t1;")
                  + file(u"Dow.tkh"_qs).toUtf8() + ";Dow\r\n\t0;Second\r\n");
    shifted.close();
    // With 0 here the portfolio's own heading settings are used: server, one-folder flag and the
    // two folders. It has to be written before LoadPortfolio reads them.
    TickhaulProfile::WriteProfileInt(u"DataFolders"_qs, u"m_bSameForEachPortfolio"_qs, 0);
    CPortfolioTree tree;
    ASSERT_TRUE(tree.LoadPortfolio(file(u"shifted.pfl"_qs)));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), u"Top"_qs);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), u"Second"_qs);
    // The portfolio's one-folder setting puts every security below its letter there.
    QTreeWidgetItem *microsoft = tree.topLevelItem(0)->child(0)->child(0);
    EXPECT_EQ(CPortfolioTree::ItemData(microsoft)->metaStockFolder, u"/one/ms/M"_qs);
    CTextFormat bySymbol;
    bySymbol.m_strFileName = u"<SYMBOL>.txt"_qs;
    // The text folder gets the same letter step as the MetaStock folder, and the name built from
    // the template is in capitals: <SYMBOL>.txt with MSFT gives M/MSFT.TXT.
    EXPECT_EQ(CQuoteTextFile(bySymbol).SecurityPaths(CPortfolioTree::ItemData(microsoft)->TextFileFields(), u"Microsoft"_qs,
                                             u"MSFT"_qs),
              QStringList{u"/one/text/M/MSFT.TXT"_qs});
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"DownloadQuotes"_qs, u"m_strServer"_qs), u"Yahoo Germany"_qs);
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_bStoreInOneDir"_qs, 0), 1);
    // Loading without a path fails quietly: it returns false, shows no message and, as the checks
    // further down prove, leaves the two root items alone.
    EXPECT_FALSE(tree.LoadPortfolio(QString()));
    EXPECT_TRUE(messages.isEmpty());

    // Cancelling the reading of the lists leaves the tree as it was, not a part of the portfolio.
    WorkerProgress::SetCancelHook([] { return true; });
    EXPECT_FALSE(tree.LoadPortfolio(file(u"main.pfl"_qs)));
    // The hook is static and would cancel later work with progress too, so it is taken out before
    // anything else runs.
    WorkerProgress::SetCancelHook(nullptr);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), u"Top"_qs);
}

TEST_F(CDlgPortfolioTest, FirstStartWritesDefaultPortfolioWhenWizardIsCancelled)
{
    // Two of the five standard lists of the default portfolio are installed.
    for (const QString &name : {u"USA/Nasdaq 100.tkh"_qs, u"Germany/DAX 30.tkh"_qs}) {
        // The lists go where the default portfolio looks for the standard ones, in a folder per
        // country below Symbol Lists. The folder is made first, as it does not exist yet.
        const QString path = env.tickhaulDir() + u"/Symbol Lists/"_qs + name;
        QDir().mkpath(QFileInfo(path).path());
        TickhaulApp::CSymbolList list;
        // Names, symbols and download symbols are parallel arrays, one entry per security, so all
        // three get the same length.
        list.m_arrNames = list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs};
        ASSERT_TRUE(list.Write(path));
    }
    CDlgPortfolio window;
    QString wizardTitle;
    // Queued before OnInitDialog, which does not return while the wizard is open. The title is
    // copied out because the wizard may be gone when the checks run.
    QTimer::singleShot(0, [&wizardTitle] {
        QWidget *wizard = QApplication::activeModalWidget();
        ASSERT_NE(wizard, nullptr);
        wizardTitle = wizard->windowTitle();
        wizard->close();
    });
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_EQ(wizardTitle, u"Tickhaul"_qs);
    const QString path = env.tickhaulDir() + u"/default.pfl"_qs;
    EXPECT_EQ(window.PortfolioFile(), path);
    // The mark is set although the wizard was closed and not finished.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"Settings"_qs, u"WizDisp"_qs, 0), 1);
    // Only the lists that are there are named; groups left without one are left out.
    ASSERT_EQ(window.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(window.Tree()->topLevelItem(0)->text(0), u"USA"_qs);
    ASSERT_EQ(window.Tree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(window.Tree()->topLevelItem(0)->child(0)->text(0), u"Nasdaq 100.tkh"_qs);
    EXPECT_EQ(window.Tree()->topLevelItem(1)->text(0), u"Germany"_qs);
    // The date that the reminder about old symbol lists counts from is set at the first start.
    EXPECT_FALSE(TickhaulProfile::GetProfileString(u"UpdateSymbolList"_qs, u"LastTimeOpened"_qs).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// At the first start the user picks the standard lists of the USA, closes the popup while the
// first list is on its way, and then cancels the wizard: the list that arrived is all the
// portfolio names, none that never came.
TEST_F(CDlgPortfolioTest, CancelledSetUpLeavesNoPortfolioOfMissingLists)
{
    // One list exists on this server and every other request gets a 404, so one list at most can
    // arrive. The request path is decoded first because its spaces come percent-encoded.
    LoopbackServer server([](const QString &requested) -> QByteArray {
        if (QUrl::fromPercentEncoding(requested.toLatin1()) == u"/tkh/symbol lists71/USA/Dow Jones 30 Industrials.txt")
            return "Tickhaul V7.1\r\n1\r\nServerFolder\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\n"
                   "Reserved\r\nMicrosoft\r\nMSFT\r\nMSFT\r\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    // Replies are held back until Release, so the popup is sure to be still waiting when it is
    // cancelled.
    server.Hold();
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    // The popup is closed once it shows; then the held list is let go.
    bool popupClosed = false;
    // A repeating timer is used because the moment the popup appears is not known; it also ticks
    // inside the nested event loops of wizard and popup.
    QTimer popupWatcher;
    QObject::connect(&popupWatcher, &QTimer::timeout, [&] {
        CDlgSearchingDirs *popup = nullptr;
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (auto *searching = qobject_cast<CDlgSearchingDirs *>(shown); searching && searching->isVisible())
                popup = searching;
        }
        // Waiting for a request as well as for the popup makes sure that a list is on its way; a
        // cancel before that would test a set-up in which nothing was asked for.
        if (popupClosed || !popup || server.requestCount() == 0)
            return;
        // Set before the click, so that a tick during the click cannot cancel a second time.
        // Release comes after the click, so the list arrives when the user has already given up.
        popupClosed = true;
        QTest::mouseClick(popup->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        server.Release();
    });
    popupWatcher.start(50);
    bool cancelledOnCountries = false;
    cancelSetUpAfterChoosingTheUsa(cancelledOnCountries);
    CDlgPortfolio window;
    ASSERT_TRUE(window.OnInitDialog());
    popupWatcher.stop();
    EXPECT_TRUE(popupClosed);
    EXPECT_TRUE(cancelledOnCountries);
    QStringList named;
    QStringList lines;
    // A portfolio that was never written is a valid outcome too; named then stays empty and the
    // tree must be empty.
    if (AnsiLines::ReadLines(env.tickhaulDir() + u"/default.pfl"_qs, lines)) {
        for (const QString &line : std::as_const(lines)) {
            // Takes the path out of a list line: a tab, "1;", the path, ";" and a description are
            // trimmed, lose the first two characters and are cut at the next semicolon, which
            // leaves the path.
            if (line.trimmed().startsWith(u"1;"_qs))
                named << line.trimmed().mid(2).section(u';', 0, 0);
        }
    }
    for (const QString &list : std::as_const(named))
        EXPECT_TRUE(QFileInfo::exists(list)) << list.toStdString();
    EXPECT_LE(named.size(), 1) << named.join(u'|').toStdString();
    EXPECT_EQ(window.Tree()->topLevelItemCount(), named.isEmpty() ? 0 : 1);
}

// At the first start the user picks the standard lists of a country while no server for symbol
// lists is set, is told so, and cancels: that leaves no portfolio, and no error about one.
TEST_F(CDlgPortfolioTest, CancellingAFirstStartWithoutAListsServerIsNoError)
{
    // No list server is written to the profile in this test, so Next on the countries page has
    // nowhere to ask and the wizard stays there.
    bool cancelledOnCountries = false;
    cancelSetUpAfterChoosingTheUsa(cancelledOnCountries);
    CDlgPortfolio window;
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_TRUE(cancelledOnCountries);
    // Exactly one message: the one about the USA. A second would be the complaint about a missing
    // portfolio that must not come.
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages.first().startsWith(u"No symbol list could be installed for USA"_qs)) << messages.first().toStdString();
    EXPECT_EQ(window.Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(env.tickhaulDir() + u"/default.pfl"_qs));
}

TEST_F(CDlgPortfolioTest, ReminderAfterTwentyDays)
{
    // Counted across a leap February: 10 February 2024 is 20 days before 1 March.
    const FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    // From the 10th to 29 February are 19 days and 1 March makes 20, which is still quiet; the 9th
    // gives 21 and brings the reminder. The date is written before openWindow because the check
    // runs as the window opens.
    for (const auto &[days, opened] : {std::pair{20, "20240210"}, std::pair{21, "20240209"}}) {
        SCOPED_TRACE(days);
        messages.clear();
        TickhaulProfile::WriteProfileString(u"UpdateSymbolList"_qs, u"LastTimeOpened"_qs, QString::fromLatin1(opened));
        auto window = openWindow();
        EXPECT_EQ(messages.size(), days == 21 ? 1 : 0);
    }
    // Messages are cleared at the start of a pass, so the reminder of the second pass, with 21
    // days, is still there.
    EXPECT_TRUE(messages.first().contains(u"since 21 days"_qs));
}

// Saves the tree, loads it into a second one and compares structure and descriptions, then checks
// the text matching and the search order of the tree.
TEST_F(CDlgPortfolioTest, SaveAndFind)
{
    auto window = openWindow();
    CPortfolioTree *tree = window->Tree();
    // The second argument has the form of the settings that follow the heading text on a
    // portfolio's first line.
    ASSERT_TRUE(tree->SavePortfolio(file(u"saved.pfl"_qs), u";1;0;Yahoo USA"_qs));
    CPortfolioTree reloaded;
    ASSERT_TRUE(reloaded.LoadPortfolio(file(u"saved.pfl"_qs)));
    ASSERT_EQ(reloaded.topLevelItemCount(), 2);
    EXPECT_EQ(CPortfolioTree::ItemData(reloaded.topLevelItem(0)->child(1)->child(0))->description, u"Invalid"_qs);
    EXPECT_EQ(reloaded.topLevelItem(0)->child(0)->childCount(), 2);
    EXPECT_EQ(CPortfolioTree::ItemData(reloaded.topLevelItem(0)->child(0))->description, u"Dow list"_qs);

    // A whole-word match may not touch a letter or an underscore, but a digit after it is allowed:
    // MSFT is found in MSFT2, not in MSFTX and not in Under_MSFT.
    struct Row { const char *item; const char *text; bool whole; };
    const Row rows[] = {{"Microsoft (MSFT)", "MSFT", true}, {"Microsoft (MSFT2)", "MSFT", true},
                        {"Microsoft (MSFTX)", "MSFT", false}, {"Under_MSFT", "MSFT", false}};
    for (const Row &row : rows)
        EXPECT_EQ(CPortfolioTree::ContainsText(QString::fromLatin1(row.item), QString::fromLatin1(row.text), true), row.whole)
            << row.item;

    // With these flags the lower-case text finds IBM; with the two flags turned round, as in the
    // next search, letter case counts and nothing is found.
    QTreeWidgetItem *ibm = tree->FindItem(u"ibm"_qs, false, true, nullptr);
    ASSERT_NE(ibm, nullptr);
    EXPECT_EQ(ibm->text(0), u"Intl Business Machines (IBM)"_qs);
    EXPECT_EQ(tree->FindItem(u"ibm"_qs, true, false, nullptr), nullptr);
    // From the found item the search wraps round and does not find the start itself.
    EXPECT_EQ(tree->FindItem(u"IBM"_qs, true, false, ibm), nullptr);
    // USA is the first root item and lies before IBM in the tree, so a search starting at IBM
    // reaches it only by wrapping round at the end.
    EXPECT_EQ(tree->FindItem(u"USA"_qs, true, false, ibm), tree->topLevelItem(0));
}

} // namespace
