/*
 * Checks the dialog that finds securities kept in more than one symbol list of a portfolio and
 * removes or exports them. The symbol lists live in memory, while the price data is real, so a
 * removal can be checked in both places. The portfolio name has to be set before show(), since the
 * rows are expected right after it. Ticks and highlighting are two separate states of a row here:
 * ticks say what is removed, the highlight whether the removal runs at all.
 */
#include "MetaStockFixture.h"
#include "QfPromptScript.h"

#include "downloader/quotefiles/ui/CRemoveDuplicateSecRecords.h"
#include "tests/downloader/quotefiles/MemoryListFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace MetaStockFixture;

namespace {

class DuplicatesDialogTest : public ::testing::Test
{
protected:
    // BRK-B and ABC stand in both the NYSE and the XETRA list, ZZZ only in the third, so just the
    // first two are duplicates. All three lists point to the same data folder.
    void SetUp() override
    {
        folder = env.path() + QStringLiteral("/ms");
        ASSERT_TRUE(addSecurity(folder, QStringLiteral("BRK-B"), QStringLiteral("Berkshire"), plainBars()));
        ASSERT_TRUE(addSecurity(folder, QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));
        nyse = env.path() + QStringLiteral("/NYSE a-k.tkh");
        xetra = env.path() + QStringLiteral("/XETRA.tkh");
        other = env.path() + QStringLiteral("/OTHER.tkh");
        files.addList(nyse, {QStringLiteral("BRK-B"), QStringLiteral("ABC")}, folder);
        files.addList(xetra, {QStringLiteral("BRK-B"), QStringLiteral("ABC")}, folder);
        files.addList(other, {QStringLiteral("ZZZ")}, folder);
        files.portfolios[QStringLiteral("P")] = {nyse, xetra, other};
    }

    QStringList rows(const CRemoveDuplicateSecRecords &dialog) const
    {
        QStringList result;
        for (int i = 0; i < dialog.list()->topLevelItemCount(); ++i)
            result.append(dialog.list()->topLevelItem(i)->text(0));
        return result;
    }

    // Reads the tick boxes only; a row that is merely highlighted is left out.
    QStringList checkedRows(const CRemoveDuplicateSecRecords &dialog) const
    {
        QStringList result;
        for (int i = 0; i < dialog.list()->topLevelItemCount(); ++i) {
            if (dialog.list()->topLevelItem(i)->checkState(0) == Qt::Checked)
                result.append(dialog.list()->topLevelItem(i)->text(0));
        }
        return result;
    }

    TestEnvironment env;
    QfPromptScript script;
    MemoryListFiles files;
    QString folder, nyse, xetra, other;
};

TEST_F(DuplicatesDialogTest, ListsOccurrencesAndChecksThoseOfTheSelectedList)
{
    CRemoveDuplicateSecRecords dialog(files);
    dialog.m_strPortfolioFile = QStringLiteral("P");
    dialog.show();
    // Symbols keep their order in the lists, but within a symbol the later list of the portfolio
    // comes first, so XETRA stands above NYSE. ZZZ has no row, as it occurs once.
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("BRK-B - ") + xetra, QStringLiteral("BRK-B - ") + nyse,
                                         QStringLiteral("ABC - ") + xetra, QStringLiteral("ABC - ") + nyse}));
    EXPECT_FALSE(dialog.selectListButton()->isEnabled());
    // Row 1 belongs to NYSE, so the button ticks that row and row 3, the other one of the same
    // list.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    ASSERT_TRUE(dialog.selectListButton()->isEnabled());
    QTest::mouseClick(dialog.selectListButton(), Qt::LeftButton);
    EXPECT_EQ(checkedRows(dialog), (QStringList{QStringLiteral("BRK-B - ") + nyse, QStringLiteral("ABC - ") + nyse}));

    userCheck(dialog.selectAllBox(), true);
    EXPECT_EQ(checkedRows(dialog).size(), 4);
}

TEST_F(DuplicatesDialogTest, NothingFoundSaysSoAndCloses)
{
    // These two lists share no symbol, so the search comes up empty.
    files.portfolios[QStringLiteral("P")] = {nyse, other};
    CRemoveDuplicateSecRecords dialog(files);
    dialog.m_strPortfolioFile = QStringLiteral("P");
    dialog.show();
    // Lets anything still queued after show() run, so that the dialog can close before it is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("No duplicate records found!")});
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DuplicatesDialogTest, RemovesCheckedRowsOnlyWhenARowIsHighlighted)
{
    CRemoveDuplicateSecRecords dialog(files);
    dialog.m_strPortfolioFile = QStringLiteral("P");
    dialog.show();
    dialog.list()->topLevelItem(0)->setCheckState(0, Qt::Checked);   // BRK-B of XETRA
    // The tick on row 0 stays; only the highlight goes, and without one the removal is refused.
    dialog.list()->clearSelection();
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("No securities selected!")});
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 4);

    // Highlighting row 3 merely lets the removal go ahead. What goes is the ticked row 0, and the
    // highlighted row stays.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(3));   // highlighted, not checked
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("BRK-B - ") + nyse, QStringLiteral("ABC - ") + xetra,
                                         QStringLiteral("ABC - ") + nyse}));
    EXPECT_EQ(files.lists[xetra].symbols, QStringList{QStringLiteral("ABC")});
    // NYSE still lists BRK-B, even though the price records of the symbol are gone.
    EXPECT_EQ(files.lists[nyse].symbols.size(), 2);
    EXPECT_TRUE(readBars(folder, QStringLiteral("BRK-B")).isEmpty());   // both lists share one folder
}

TEST_F(DuplicatesDialogTest, ExportGoesToThePickedFileAndIsOpened)
{
    CRemoveDuplicateSecRecords dialog(files);
    QStringList opened;
    // Replaces the opening of the exported file, so the test starts no other program and can see
    // which path was passed.
    dialog.m_openFile = [&opened](const QString &path) { opened.append(path); };
    dialog.m_strPortfolioFile = QStringLiteral("P");
    dialog.show();

    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);   // cancelled: nothing written
    EXPECT_TRUE(opened.isEmpty());

    const QString target = env.path() + QStringLiteral("/dups.csv");
    script.files = QStringList{target};
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{target});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6);   // header, four lines, the empty rest after the last CR LF
    EXPECT_EQ(lines.at(0), QByteArray("Exchange;Name;RIC;ISIN;Last;Volume\r"));
    // The exchange is the list's file name cut before "a-k", with the space left in. NYSE leads
    // the export although XETRA comes first on screen.
    EXPECT_TRUE(lines.at(1).startsWith("NYSE ;"));
    // Prices and volumes have two decimals after a comma. The carriage return remains because the
    // text was split at the line feed alone.
    EXPECT_TRUE(lines.at(1).endsWith(";13,00; 3000,00\r"));

    script.files = QStringList{env.path() + QStringLiteral("/no/such/folder/x.csv")};
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    ASSERT_FALSE(script.messages.isEmpty());
    EXPECT_TRUE(script.messages.last().startsWith(QStringLiteral("Failed to open the file \"")));
    // Still the one path from before: a file that could not be written is not opened.
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
