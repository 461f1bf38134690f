#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/CRecordList.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using CDlgPortfolioTest = PortfolioFixture;

TEST_F(CDlgPortfolioTest, LoadsTreeAndFollowsSelection)
{
    auto window = openWindow();
    CPortfolioTree *tree = window->Tree();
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

    messages.clear();
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), u"The symbol list \""_qs + file(u"none.tkh"_qs) + u"\" does not exist! Enter a valid file name!"_qs);

    window->grab().save(file(u"main-window.png"_qs));
}

TEST_F(CDlgPortfolioTest, KeysAndMenus)
{
    auto window = openWindow();
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    QTest::keyClick(window->Tree(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Action(CDlgPortfolio::IdCustomUrl1)->text(), u"Earnings Calendar"_qs);
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdCustomUrl1 + 1)->isEnabled());
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strName2"_qs, u"Quotes page"_qs);
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strName1"_qs, QString());
    window->UpdateMenuStates();
    EXPECT_EQ(window->Action(CDlgPortfolio::IdCustomUrl1 + 1)->text(), u"Quotes page"_qs);
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdCustomUrl1 + 1)->isEnabled());
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdCustomUrl1)->isEnabled());

    window->RecordList()->setColumnWidth(8, 123);
    window->close();
    EXPECT_FALSE(window->isVisible());
    CDlgPortfolio again;
    EXPECT_EQ(again.RecordList()->columnWidth(8), 123);
}

TEST_F(CDlgPortfolioTest, OpenPortfolioByKeyAndExit)
{
    auto window = openWindow();
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool save) {
        EXPECT_FALSE(save);
        return file(u"other.pfl"_qs);
    });
    QFile other(file(u"other.pfl"_qs));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray("TKH Portfolio file\r\n1;") + file(u"Tech.tkh"_qs).toUtf8() + ";Tech\r\n");
    other.close();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->Tree(), Qt::Key_O, Qt::ControlModifier);
    UiPrompts::SetFileHandler(nullptr);
    EXPECT_EQ(window->PortfolioFile(), file(u"other.pfl"_qs));
    ASSERT_EQ(window->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(window->Tree()->topLevelItem(0)->child(0)->text(0), u"Apple (AAPL)"_qs);
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"Directories"_qs, u"IntradayDLList"_qs), file(u"other.pfl"_qs));

    window->Action(CDlgPortfolio::IdExit)->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CDlgPortfolioTest, SecuritiesMarkerAndPortfolioSettings)
{
    QFile shifted(file(u"shifted.pfl"_qs));
    ASSERT_TRUE(shifted.open(QIODevice::WriteOnly));
    shifted.write(QByteArray("TKH Portfolio file;1;1;Yahoo Germany;1;/one/ms;/one/text\r\n0;Securities;\r\n\t0;Top\r\n\t\t1;")
                  + file(u"Dow.tkh"_qs).toUtf8() + ";Dow\r\n\t0;Second\r\n");
    shifted.close();
    TickhaulProfile::WriteProfileInt(u"DataFolders"_qs, u"m_bSameForEachPortfolio"_qs, 0);
    CPortfolioTree tree;
    ASSERT_TRUE(tree.LoadPortfolio(file(u"shifted.pfl"_qs)));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), u"Top"_qs);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), u"Second"_qs);
    // The portfolio's one-folder setting puts every security below its letter there.
    QTreeWidgetItem *microsoft = tree.topLevelItem(0)->child(0)->child(0);
    EXPECT_EQ(CPortfolioTree::ItemData(microsoft)->metaStockFolder, u"/one/ms/M"_qs);
    EXPECT_EQ(CPortfolioTree::ItemData(microsoft)->asciiFolder, u"/one/text/M"_qs);
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"DownloadQuotes"_qs, u"m_strServer"_qs), u"Yahoo Germany"_qs);
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_bStoreInOneDir"_qs, 0), 1);
    EXPECT_FALSE(tree.LoadPortfolio(QString()));
    EXPECT_TRUE(messages.isEmpty());

    // Cancelling the reading of the lists leaves the tree as it was, not a part of the portfolio.
    WorkerProgress::SetCancelHook([] { return true; });
    EXPECT_FALSE(tree.LoadPortfolio(file(u"main.pfl"_qs)));
    WorkerProgress::SetCancelHook(nullptr);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), u"Top"_qs);
}

TEST_F(CDlgPortfolioTest, FirstStartWritesDefaultPortfolioWhenWizardIsCancelled)
{
    CDlgPortfolio window;
    QString wizardTitle;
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
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"Settings"_qs, u"WizDisp"_qs, 0), 1);
    ASSERT_EQ(window.Tree()->topLevelItemCount(), 4);
    EXPECT_EQ(window.Tree()->topLevelItem(1)->text(0), u"Germany"_qs);
    EXPECT_EQ(window.Tree()->topLevelItem(0)->child(1)->text(0), u"Nasdaq 100.tkh"_qs);
    EXPECT_FALSE(TickhaulProfile::GetProfileString(u"UpdateSymbolList"_qs, u"LastTimeOpened"_qs).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CDlgPortfolioTest, ReminderAfterTwentyDays)
{
    for (int days : {20, 21}) {
        SCOPED_TRACE(days);
        messages.clear();
        TickhaulProfile::WriteProfileString(u"UpdateSymbolList"_qs, u"LastTimeOpened"_qs,
                                            QDate::currentDate().addDays(-days).toString(u"yyyyMMdd"_qs));
        auto window = openWindow();
        EXPECT_EQ(messages.size(), days == 21 ? 1 : 0);
    }
    EXPECT_TRUE(messages.first().contains(u"since 21 days"_qs));
}

TEST_F(CDlgPortfolioTest, SaveAndFind)
{
    auto window = openWindow();
    CPortfolioTree *tree = window->Tree();
    ASSERT_TRUE(tree->SavePortfolio(file(u"saved.pfl"_qs), u";1;0;Yahoo USA"_qs));
    CPortfolioTree reloaded;
    ASSERT_TRUE(reloaded.LoadPortfolio(file(u"saved.pfl"_qs)));
    ASSERT_EQ(reloaded.topLevelItemCount(), 2);
    EXPECT_EQ(CPortfolioTree::ItemData(reloaded.topLevelItem(0)->child(1)->child(0))->description, u"Invalid"_qs);
    EXPECT_EQ(reloaded.topLevelItem(0)->child(0)->childCount(), 2);
    EXPECT_EQ(CPortfolioTree::ItemData(reloaded.topLevelItem(0)->child(0))->description, u"Dow list"_qs);

    struct Row { const char *item; const char *text; bool whole; };
    const Row rows[] = {{"Microsoft (MSFT)", "MSFT", true}, {"Microsoft (MSFT2)", "MSFT", true},
                        {"Microsoft (MSFTX)", "MSFT", false}, {"Under_MSFT", "MSFT", false}};
    for (const Row &row : rows)
        EXPECT_EQ(CPortfolioTree::ContainsText(QString::fromLatin1(row.item), QString::fromLatin1(row.text), true), row.whole)
            << row.item;

    QTreeWidgetItem *ibm = tree->FindItem(u"ibm"_qs, false, true, nullptr);
    ASSERT_NE(ibm, nullptr);
    EXPECT_EQ(ibm->text(0), u"Intl Business Machines (IBM)"_qs);
    EXPECT_EQ(tree->FindItem(u"ibm"_qs, true, false, nullptr), nullptr);
    // From the found item the search wraps round and does not find the start itself.
    EXPECT_EQ(tree->FindItem(u"IBM"_qs, true, false, ibm), nullptr);
    EXPECT_EQ(tree->FindItem(u"USA"_qs, true, false, ibm), tree->topLevelItem(0));
}

} // namespace
