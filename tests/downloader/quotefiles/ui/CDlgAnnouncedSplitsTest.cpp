#include "QfPromptScript.h"

#include "downloader/quotefiles/CPriceDataTest.h"
#include "downloader/quotefiles/ui/CDlgAnnouncedSplits.h"
#include "downloader/quotefiles/ui/CDlgMakeSplit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Answers every fetch from a table and records what was asked.
class ScriptedSource : public ISplitListSource
{
public:
    QStringList Fetch(Kind kind, int number) override
    {
        // The key is the kind's word, a space and the number, so Kind::Dividends with 1 looks up
        // "dividends 1". A key with no entry in answers gives an empty list, which is how a test
        // plays a failed fetch.
        asked.append(QString::fromLatin1(kind == Kind::Splits ? "splits " : "dividends ") + QString::number(number));
        return answers.value(asked.last());
    }
    QHash<QString, QStringList> answers;
    QStringList asked;
};

// Keeps the split tool's fields instead of showing it.
class TestAnnouncedSplits : public CDlgAnnouncedSplits
{
public:
    using CDlgAnnouncedSplits::CDlgAnnouncedSplits;
    QString symbol, ratioA, ratioB;
    int opened = 0;

protected:
    // Copies the fields the window filled in, then reports the dialog as cancelled without ever
    // running it, so no test waits for input.
    int runSplitDialog(CDlgMakeSplit &dialog) override
    {
        ++opened;
        symbol = dialog.m_strSymbol;
        ratioA = dialog.m_strRatioA;
        ratioB = dialog.m_strRatioB;
        return QDialog::Rejected;
    }
};

TEST(CDlgAnnouncedSplitsTest, ShowsSplitLinesAndPutsThemOnTheClipboard)
{
    TestEnvironment env;
    QfPromptScript script;
    ScriptedSource source;
    source.answers[QStringLiteral("splits 0")] = {QStringLiteral("20240315|Abc Corp|ABC|2-1"),
                                                  QStringLiteral("N/A|Xyz Inc|XYZ|3-2")};
    TestAnnouncedSplits dialog(&source);
    dialog.show();
    EXPECT_EQ(source.asked, QStringList{QStringLiteral("splits 0")});
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
    const QTreeWidgetItem *first = dialog.list()->topLevelItem(0);
    // The expected text goes through the same formatter as a real date would, so the check holds
    // under any locale; the "N/A" of the second line has to come through unchanged.
    EXPECT_EQ(first->text(0), FormatDateLocale(20240315));
    EXPECT_EQ(first->text(1), QStringLiteral("Abc Corp"));
    EXPECT_EQ(first->text(2), QStringLiteral("ABC"));
    EXPECT_EQ(first->text(3), QStringLiteral("2-1"));
    EXPECT_EQ(dialog.list()->topLevelItem(1)->text(0), QStringLiteral("N/A"));
    // The clipboard text leaves out the date, joins the other three fields with semicolons and
    // ends every row, the last included, with a newline.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Abc Corp;ABC;2-1\nXyz Inc;XYZ;3-2\n"));
    EXPECT_TRUE(script.messages.isEmpty());

    EXPECT_FALSE(dialog.splitButton()->isEnabled());
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(0));
    ASSERT_TRUE(dialog.splitButton()->isEnabled());
    QTest::mouseClick(dialog.splitButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.opened, 1);
    EXPECT_EQ(dialog.symbol, QStringLiteral("ABC"));
    // The ratio "2-1" is cut at the dash into 2 and 1.
    EXPECT_EQ(dialog.ratioA, QStringLiteral("2"));
    EXPECT_EQ(dialog.ratioB, QStringLiteral("1"));
}

TEST(CDlgAnnouncedSplitsTest, TabsFetchTheirListAndDividendsPassTheAmount)
{
    TestEnvironment env;
    QfPromptScript script;
    ScriptedSource source;
    source.answers[QStringLiteral("dividends 1")] = {QStringLiteral("20230101|Abc Corp|ABC|0.25")};
    TestAnnouncedSplits dialog(&source, {QStringLiteral("20240315|Abc Corp|ABC|2-1")});
    dialog.show();
    EXPECT_TRUE(source.asked.isEmpty());   // handed-over lines are shown without fetching

    // Tab 3 stands for the dividends kind with number 1, the one key scripted above.
    dialog.tabs()->setCurrentIndex(3);
    EXPECT_EQ(source.asked, QStringList{QStringLiteral("dividends 1")});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Past Dividends"));
    EXPECT_EQ(dialog.list()->headerItem()->text(0), QStringLiteral("Ex-Date"));
    EXPECT_EQ(dialog.list()->headerItem()->text(3), QStringLiteral("Amount"));
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 1);
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(0));
    ASSERT_TRUE(userClick(&dialog, u"Perform &split"_qs));
    // An amount has no dash to cut at, so "0.25" goes whole into the first field and the second
    // stays empty.
    EXPECT_EQ(dialog.ratioA, QStringLiteral("0.25"));
    EXPECT_EQ(dialog.ratioB, QString());

    // Nothing is scripted for this tab, so the fetch comes back empty: the earlier row must go,
    // the clipboard must be emptied and exactly one message must appear.
    dialog.tabs()->setCurrentIndex(1);   // no answer
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 0);
    EXPECT_EQ(script.messages,
              QStringList{QStringLiteral("Could not connect to the Internet! Please connect to the Internet and try it again.")});
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST(CDlgAnnouncedSplitsTest, ColumnClicksSortWithoutCaseAscendingThenDescending)
{
    TestEnvironment env;
    QfPromptScript script;
    // The lower-case "beta" makes the test telling: an order by character code would put it after
    // "Gamma".
    TestAnnouncedSplits dialog(nullptr, {QStringLiteral("N/A|beta|B|1-2"), QStringLiteral("N/A|Alpha|A|1-2"),
                                         QStringLiteral("N/A|Gamma|G|1-2")});
    dialog.show();
    auto names = [&dialog] {
        QStringList result;
        for (int i = 0; i < dialog.list()->topLevelItemCount(); ++i)
            result.append(dialog.list()->topLevelItem(i)->text(1));
        return result;
    };
    userClickHeader(dialog.list()->header(), 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma")}));
    userClickHeader(dialog.list()->header(), 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")}));
}

TEST(SplitAnnouncementsTest, RequestAddressEndsInTheBareNumber)
{
    // The number follows the question mark directly, with no parameter name before it.
    EXPECT_EQ(SplitAnnouncements::RequestUrl(QStringLiteral("http://host/"), ISplitListSource::Kind::Splits, 0),
              QStringLiteral("http://host/getsplits.php?0"));
    EXPECT_EQ(SplitAnnouncements::RequestUrl(QStringLiteral("http://host/"), ISplitListSource::Kind::Dividends, 1),
              QStringLiteral("http://host/getdividends.php?1"));
}

} // namespace
