/*
 * Exercises three small windows without showing them: fields are set through their accessors, then
 * accept() or reject() is called directly. What each window decided is read from its public
 * members, its rows or the profile. The profile reads use -1 as default, a value none of the
 * checks expects, so an entry that was never written fails the test.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ui/CSmallDownloadDialogs.h"

#include "tests/downloader/engine/EngineFakes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(CSmallDownloadDialogsTest, TimeWindowTextsAndSettings)
{
    TestEnvironment env;
    EXPECT_EQ(CDlgStartEndTime::TimeText(QTime(14, 7, 5)), u"140705"_qs);
    // The text is the time written as a number, so a morning hour loses its leading zero: 9:00:00
    // gives five digits, 14:07:05 gives six.
    EXPECT_EQ(CDlgStartEndTime::TimeText(QTime(9, 0, 0)), u"90000"_qs);

    CDlgStartEndTime window;
    EXPECT_FALSE(window.WindowBox()->isChecked());
    EXPECT_FALSE(window.StartField()->isEnabled());
    EXPECT_EQ(window.StartField()->time(), QTime(9, 0));
    window.WindowBox()->setChecked(true);
    EXPECT_TRUE(window.StartField()->isEnabled());
    window.StartField()->setTime(QTime(9, 30));
    window.EndField()->setTime(QTime(16, 0));
    window.accept();
    EXPECT_TRUE(window.m_bCertainTimeInterval);
    EXPECT_EQ(window.m_strStartTime, u"93000"_qs);
    EXPECT_EQ(window.m_strEndTime, u"160000"_qs);
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"StartEndTime"_qs, u"iStartMinute"_qs, -1), 30);
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"StartEndTime"_qs, u"m_bCertainTimeInterval"_qs, -1), 1);
}

TEST(CSmallDownloadDialogsTest, LastUsedListsKeepTheirNumbersAndParts)
{
    TestEnvironment env;
    const QString section = u"UsedDLLists"_qs;
    // Three slots are in use, but slot 1 is left unwritten. It gets no row, and the others keep
    // their slot number plus one, so slot 2 shows as "(3)".
    TickhaulProfile::WriteProfileInt(section, u"m_iCurrentNumber"_qs, 3);
    // The doubled separator makes an empty middle part, which must stay in its place both in the
    // tree and in the result.
    TickhaulProfile::WriteProfileString(section, u"m_strList0"_qs, u"/l/a.tkh;;/l/b.pfl"_qs);
    TickhaulProfile::WriteProfileString(section, u"m_strList2"_qs, u"/l/c.tkh"_qs);
    CDlgLastUsedLists window;
    QTreeWidget *tree = window.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"Symbol Lists (1)"_qs);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), u"Symbol Lists (3)"_qs);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QString());
    EXPECT_FALSE(window.OkButton()->isEnabled());
    // A child is one part of a list; OK is offered only for a whole list, the top-level row.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_FALSE(window.OkButton()->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    window.accept();
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    EXPECT_EQ(window.m_result, (QStringList{u"/l/a.tkh"_qs, QString(), u"/l/b.pfl"_qs}));
}

TEST(CSmallDownloadDialogsTest, DownloadReportRowsAndItsCheckBox)
{
    TestEnvironment env;
    FakeSymbolLists lists;
    CSymbolList list;
    list.m_strMetaStockFolder = u"/ms/a"_qs;
    list.m_strAsciiFolder = u"/txt/a"_qs;
    lists.m_lists.insert(u"/l/a.tkh"_qs, list);
    {
        // The second path is unknown to lists and gets no row here.
        CDlgDownloadReport report(lists, {u"/l/a.tkh"_qs, u"/l/gone.tkh"_qs}, false, QString(), QString());
        ASSERT_EQ(report.Rows()->topLevelItemCount(), 1);
        EXPECT_EQ(report.Rows()->topLevelItem(0)->text(0), u"a.tkh"_qs);
        EXPECT_EQ(report.Rows()->topLevelItem(0)->text(2), u"/txt/a"_qs);
        report.NotAgainBox()->setChecked(true);
        // Closing by reject() stores the box too: ticked, it switches the report option to 0.
        report.reject();
        EXPECT_EQ(TickhaulProfile::GetProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, -1), 0);
    }
    // With the one-folder flag set, the unknown list does get a row, under its full path and with
    // the folder passed in.
    CDlgDownloadReport oneFolder(lists, {u"/l/gone.tkh"_qs}, true, u"/one/ms"_qs, u"/one/txt"_qs);
    ASSERT_EQ(oneFolder.Rows()->topLevelItemCount(), 1);
    EXPECT_EQ(oneFolder.Rows()->topLevelItem(0)->text(0), u"/l/gone.tkh"_qs);
    EXPECT_EQ(oneFolder.Rows()->topLevelItem(0)->text(1), u"/one/ms"_qs);
    oneFolder.reject();
    // The box was left alone this time, so closing writes 1 over the 0 stored above.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, -1), 1);
}

} // namespace
