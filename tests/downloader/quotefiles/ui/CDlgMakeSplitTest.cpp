/*
 * Checks the split dialog and the search window that fills its folder field. The split tests write
 * real price data, click the split button and read the bars back, while a table of incomplete
 * inputs checks the refusals. The search tests let the prompt script pick a root folder, then
 * confirm or close the window of hits and look at the folder field. Several folders travel through
 * that field as one text joined by a vertical bar, the form that the split takes as well.
 */
#include "MetaStockFixture.h"
#include "QfPromptScript.h"

#include "downloader/quotefiles/ui/CDlgMakeSplit.h"
#include "downloader/quotefiles/ui/CDlgSearchSecurities.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace MetaStockFixture;

namespace {

// One refused input: the texts for the dialog's fields and the one message they must bring up.
struct InputCase
{
    const char *name;
    const char *folder, *ascii, *symbol, *ratioA, *ratioB, *start, *end;
    const char *message;
};

// The ratio rows cover an empty half, zero, a word and a negative number, in either field. A date
// is refused when it stands alone, whichever of the two it is.
const InputCase inputCases[] = {
    {"no folder at all", "", "", "ABC", "1", "2", "", "", "Enter a directory!"},
    {"no symbol", "/x", "", "", "1", "2", "", "", "Enter a symbol!"},
    {"no ratio", "/x", "", "ABC", "", "2", "", "", "Enter a ratio!"},
    {"no for number", "/x", "", "ABC", "1", "", "", "", "Enter a ratio!"},
    {"start date alone", "/x", "", "ABC", "1", "2", "20240101", "", "Enter a end date!"},
    {"end date alone", "/x", "", "ABC", "1", "2", "", "20240101", "Enter a start date!"},
    {"ratio of 0", "/x", "", "ABC", "0", "2", "", "", "Enter a ratio of two numbers above 0!"},
    {"ratio of text", "/x", "", "ABC", "1", "two", "", "", "Enter a ratio of two numbers above 0!"},
    {"negative ratio", "/x", "", "ABC", "-1", "2", "", "", "Enter a ratio of two numbers above 0!"},
};

TEST(CDlgMakeSplitTest, RefusesIncompleteInput)
{
    TestEnvironment env;
    for (const InputCase &c : inputCases) {
        SCOPED_TRACE(c.name);
        // A new script for each case starts with no messages, so the comparison below sees the
        // text of this case alone.
        QfPromptScript script;
        CDlgMakeSplit dialog;
        dialog.show();
        dialog.folderEdit()->setText(QString::fromLatin1(c.folder));
        dialog.asciiEdit()->setText(QString::fromLatin1(c.ascii));
        dialog.symbolEdit()->setText(QString::fromLatin1(c.symbol));
        dialog.ratioAEdit()->setText(QString::fromLatin1(c.ratioA));
        dialog.ratioBEdit()->setText(QString::fromLatin1(c.ratioB));
        dialog.startEdit()->setText(QString::fromLatin1(c.start));
        dialog.endEdit()->setText(QString::fromLatin1(c.end));
        QTest::mouseClick(dialog.splitButton(), Qt::LeftButton);
        // Comparing the whole list also rules out a second message after the first refusal.
        EXPECT_EQ(script.messages, QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST(CDlgMakeSplitTest, SplitsEveryFolderAndReportsOnAll)
{
    TestEnvironment env;
    const QString first = env.path() + QStringLiteral("/ms/a");
    const QString second = env.path() + QStringLiteral("/ms/b");
    ASSERT_TRUE(addSecurity(first, QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));
    ASSERT_TRUE(addSecurity(second, QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));

    QfPromptScript script;
    CDlgMakeSplit dialog;
    // These values go in through the members before show(), whereas the refusal cases type into
    // the fields after it.
    dialog.m_strDirectory = first + u'|' + second;
    dialog.m_strAsciiDirectory = QStringLiteral("");
    dialog.m_strSymbol = QStringLiteral("ABC");
    dialog.m_strRatioA = QStringLiteral("2");
    dialog.m_strRatioB = QStringLiteral("1");
    dialog.show();
    dialog.asciiEdit()->clear();
    QTest::mouseClick(dialog.splitButton(), Qt::LeftButton);
    // Two folders still bring up a single message, the verdict on the whole run.
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Split was performed successfully!")});
    for (const QString &folder : {first, second}) {
        SCOPED_TRACE(folder.toStdString());
        const QList<Bar> bars = readBars(folder, QStringLiteral("ABC"));
        ASSERT_EQ(bars.size(), 3);
        // The first plain bar closes at 11 with a volume of 1000, so 2 for 1 gives 11 * 1 / 2 =
        // 5.5 and 1000 * 2 / 1 = 2000.
        EXPECT_FLOAT_EQ(bars.at(0).close, 5.5f);     // 2 for 1 halves the prices
        EXPECT_FLOAT_EQ(bars.at(0).volume, 2000.0f); // and doubles the volumes
    }
}

TEST(CDlgMakeSplitTest, FailedFolderIsReportedEvenWhenTheLastSucceeds)
{
    TestEnvironment env;
    const QString good = env.path() + QStringLiteral("/ms/good");
    ASSERT_TRUE(addSecurity(good, QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));

    QfPromptScript script;
    CDlgMakeSplit dialog;
    // The folder that does not exist comes first, so a verdict taken from the last folder alone
    // would wrongly report success. The ratio members keep the values the dialog starts with.
    dialog.m_strDirectory = env.path() + QStringLiteral("/ms/missing|") + good;
    dialog.m_strSymbol = QStringLiteral("ABC");
    dialog.show();
    dialog.asciiEdit()->clear();
    QTest::mouseClick(dialog.splitButton(), Qt::LeftButton);
    // One message comes from the failed folder and one is the final verdict; the size must hold
    // before first() and last() are read as two different texts.
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_FALSE(script.messages.first().isEmpty());   // the library's text for the missing folder
    EXPECT_EQ(script.messages.last(), QStringLiteral("Split was not performed successfully!"));
    // The good folder is split in spite of the failure before it: the close goes from 11 to 11 * 2
    // / 1 = 22.
    EXPECT_FLOAT_EQ(readBars(good, QStringLiteral("ABC")).at(0).close, 22.0f);   // 1 for 2 doubles
}

// Three folders below one root: EU and US both hold ABC, XX holds only XYZ. A search for ABC must
// therefore find two folders and pass over the third.
class SearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = env.path() + QStringLiteral("/root");
        ASSERT_TRUE(addSecurity(root + QStringLiteral("/EU"), QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));
        ASSERT_TRUE(addSecurity(root + QStringLiteral("/US"), QStringLiteral("ABC"), QStringLiteral("Abc"), plainBars()));
        ASSERT_TRUE(addSecurity(root + QStringLiteral("/XX"), QStringLiteral("XYZ"), QStringLiteral("Xyz"), plainBars()));
    }

    // Types the symbol and starts a search below the root. The folder answer is set before the
    // click, since the prompt comes up while the click is being handled, and it is set anew on
    // each call so that a test can search twice.
    void search(CDlgMakeSplit &dialog, const QString &symbol)
    {
        dialog.show();
        dialog.symbolEdit()->setText(symbol);
        script.folders = QStringList{root};
        QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
    }

    TestEnvironment env;
    QfPromptScript script;
    QString root;
};

TEST_F(SearchTest, TickedRowsBecomeTheFoldersInRowOrder)
{
    CDlgMakeSplit dialog;
    search(dialog, QStringLiteral("ABC"));
    CDlgSearchSecurities *window = dialog.searchWindow();
    ASSERT_NE(window, nullptr);
    // No wait follows the click, so the test counts on the rows being in the list by the time
    // search() returns.
    ASSERT_EQ(window->list()->topLevelItemCount(), 2);
    EXPECT_TRUE(window->okButton()->isEnabled());
    EXPECT_EQ(window->cancelButton()->text(), QStringLiteral("&Close"));
    // No row was ticked by the test: hits start out ticked, and OK takes them as they are.
    QTest::mouseClick(window->okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.folderEdit()->text(), root + QStringLiteral("/EU|") + root + QStringLiteral("/US"));
    // OK also ends the window, and the dialog must no longer hand out a pointer to it.
    EXPECT_EQ(dialog.searchWindow(), nullptr);
}

TEST_F(SearchTest, UntickedRowsAndClosingAreLeftOut)
{
    CDlgMakeSplit dialog;
    // The question mark stands for any one character, so the pattern finds ABC in both folders but
    // not XYZ.
    search(dialog, QStringLiteral("AB?"));
    ASSERT_NE(dialog.searchWindow(), nullptr);
    // Row 0 is the EU folder, which leaves US as the only one taken over.
    dialog.searchWindow()->list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(dialog.searchWindow()->okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.folderEdit()->text(), root + QStringLiteral("/US"));

    search(dialog, QStringLiteral("ABC"));
    ASSERT_NE(dialog.searchWindow(), nullptr);
    QTest::mouseClick(dialog.searchWindow()->cancelButton(), Qt::LeftButton);
    // The field held the US folder from the first search. A second search that is closed leaves it
    // empty and does not bring the old folder back.
    EXPECT_EQ(dialog.folderEdit()->text(), QString());
}

TEST_F(SearchTest, NoHitAndNoSymbolAreSaid)
{
    CDlgMakeSplit dialog;
    search(dialog, QStringLiteral("NONE"));
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("No securities found!")});

    // Cleared so that the next comparison sees only the message for the empty symbol.
    script.messages.clear();
    CDlgMakeSplit empty;
    search(empty, QString());
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Please enter a symbol!")});
    EXPECT_EQ(empty.searchWindow(), nullptr);
}

} // namespace
