/*
 * Checks the dialog that sorts or tests the price data of a MetaStock folder and the window that
 * lists its findings. The sort tests select rows, click the action button and read the data files
 * back to see order and duplicates. The test mode tests follow the findings into the results
 * window and on to the gap filling, where a recording runner keeps the requests instead of
 * carrying them out. The results window is also tested alone, with findings made up by its
 * fixture. The services must be set before a button that uses them is clicked.
 */
#include "MetaStockFixture.h"
#include "QfPromptScript.h"

#include "downloader/quotefiles/ui/CDlgTestResults.h"
#include "downloader/quotefiles/ui/CDlgTestSecurities.h"
#include "downloader/quotefiles/ui/GapFillRunner.h"
#include "tests/downloader/quotefiles/MemoryListFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace MetaStockFixture;

namespace {

// Keeps file order and repeated dates, so one comparison shows both whether a file was sorted and
// whether duplicates were dropped.
QList<int> datesOf(const QList<Bar> &bars)
{
    QList<int> dates;
    for (const Bar &bar : bars)
        dates.append(bar.date);
    return dates;
}

class TestSecuritiesTest : public ::testing::Test
{
protected:
    // ABC is out of order and has 2 January twice, with closes of 2 and 3, the later record
    // without volume. XYZ is in order, but its second bar has an open of 0, a high of 10, a low of
    // 12 and a close of 11. The sort tests live on the first, the test mode on the faults of both.
    void SetUp() override
    {
        folder = env.path() + QStringLiteral("/ms");
        ASSERT_TRUE(addSecurity(folder, QStringLiteral("ABC"), QStringLiteral("Abc"),
                                {{20240104, 1, 2, 1, 2, 10}, {20240102, 1, 2, 1, 2, 10}, {20240102, 1, 3, 1, 3, 0}}));
        ASSERT_TRUE(addSecurity(folder, QStringLiteral("XYZ"), QStringLiteral("Xyz"),
                                {{20240102, 1, 2, 1, 2, 10}, {20240103, 0, 10, 12, 11, 10}}));
    }

    TestEnvironment env;
    QfPromptScript script;
    QString folder;
};

TEST_F(TestSecuritiesTest, SortModeHonoursTheDuplicateBox)
{
    // Keeping must come first: both rounds work on the same files, and once the duplicates are
    // deleted a round that keeps them would have none left to show.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "deleting duplicates" : "keeping duplicates");
        CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Sort, folder);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sorting Price Data"));
        ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
        // The box is looked up by its label, so the text here has to match the dialog's, ampersand
        // included.
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
            if (box->text() == QStringLiteral("&Delete duplicate records"))
                box->setChecked(remove);
        }
        dialog.list()->topLevelItem(0)->setSelected(true);   // ABC
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        const QList<Bar> bars = readBars(folder, QStringLiteral("ABC"));
        if (remove) {
            EXPECT_EQ(datesOf(bars), (QList<int>{20240102, 20240104}));
            // Of the closes 2 and 3 the later record survives. This round starts from the file the
            // first one sorted, so that sort must have left equal dates in their old order.
            EXPECT_FLOAT_EQ(bars.at(0).close, 3.0f);   // the last of the equal dates
        } else {
            EXPECT_EQ(datesOf(bars), (QList<int>{20240102, 20240102, 20240104}));
        }
    }
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(TestSecuritiesTest, SortsTheRowChosenOfASymbolKeptTwice)
{
    // ABC is kept weekly too, out of order: choosing that row sorts it and leaves the daily one.
    {
        // The block closes the folder and ends the writer before the dialog opens the same files.
        CMetaStockWriter writer;
        ASSERT_GE(writer.OpenDirectory(folder), 0);
        ASSERT_GE(writer.CreateSecurity(QStringLiteral("ABC"), QStringLiteral("Abc weekly"), 2), 0);
        for (int date : {20240112, 20240105})
            writer.AppendRecord(date, 0, 1, 1, 1, 1, 10, 0);
        writer.CloseDirectory();
    }
    CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Sort, folder);
    dialog.show();
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
    // Rows stand in the order in which the securities were added, so the weekly one is third, and
    // its data is in f3.dat.
    ASSERT_EQ(dialog.list()->topLevelItem(2)->text(0), QStringLiteral("Abc weekly"));
    dialog.list()->topLevelItem(2)->setSelected(true);
    QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(folder), 0);
    // Looked up by data file, because the symbol ABC now names two securities. The daily file must
    // still have its unsorted dates, while the weekly one has 5 January before 12 January.
    for (const auto &[file, dates] : {std::pair{"f1.dat", QList<int>{20240104, 20240102, 20240102}},
                                      std::pair{"f3.dat", QList<int>{20240105, 20240112}}}) {
        SCOPED_TRACE(file);
        ASSERT_GE(reader.FindSecurityByPath(folder + u'/' + QLatin1String(file)), 0);
        reader.ReadAllRecords(1.0f);
        EXPECT_EQ(reader.GetArrays().dates, dates);
    }
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(TestSecuritiesTest, NoSelectionAsksAndNoLeavesEverything)
{
    CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Sort, folder);
    dialog.show();
    // The answer has to be in place before the click, which brings the question up.
    script.answers = {QMessageBox::No};
    QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("No securities selected. Do you want to select all securities?")});
    EXPECT_EQ(datesOf(readBars(folder, QStringLiteral("ABC"))), (QList<int>{20240104, 20240102, 20240102}));

    // Without a folder there is nothing to sort, so the button is disabled from the start, even
    // before the dialog is shown.
    CDlgTestSecurities empty(CDlgTestSecurities::Mode::Sort, QString());
    EXPECT_FALSE(empty.actionButton()->isEnabled());
}

TEST_F(TestSecuritiesTest, CancelInAnErrorBoxStopsTheRun)
{
    // QQQ is added last and out of order, so its dates tell whether the run got as far as the
    // third row.
    ASSERT_TRUE(addSecurity(folder, QStringLiteral("QQQ"), QStringLiteral("Qqq"),
                            {{20240103, 1, 2, 1, 2, 10}, {20240102, 1, 2, 1, 2, 10}}));
    // Cancel must come before Ok: the Ok round sorts QQQ on disk, after which a stopped run could
    // no longer be told from a finished one.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        SCOPED_TRACE(answer == QMessageBox::Cancel ? "cancel" : "ok");
        script.messages.clear();
        CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Sort, folder);
        ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
        // Its data file is no longer in the folder.
        dialog.list()->topLevelItem(0)->setData(0, Qt::UserRole, folder + QStringLiteral("/f99.dat"));
        // With every row selected, the first one fails at once. Cancel must then leave QQQ as it
        // was, and Ok must go on and sort it.
        dialog.list()->selectAll();
        script.answers = {answer};
        QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
        // Only the first row raises a box; after Ok the other two are sorted without a word.
        EXPECT_EQ(script.messages.size(), 1);
        const QList<int> expected = answer == QMessageBox::Cancel ? QList<int>{20240103, 20240102}
                                                                  : QList<int>{20240102, 20240103};
        EXPECT_EQ(datesOf(readBars(folder, QStringLiteral("QQQ"))), expected);
    }
}

TEST_F(TestSecuritiesTest, TestModeShowsTheFindingsOfTheSelectedSecurities)
{
    CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Test, folder);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Testing Price Data"));
    EXPECT_EQ(dialog.actionButton()->text(), QStringLiteral("&Test"));
    dialog.list()->selectAll();
    QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
    CDlgTestResults *results = dialog.findChild<CDlgTestResults *>();
    // The results window is a child of the dialog and is there as soon as the click returns.
    ASSERT_NE(results, nullptr);
    // ABC's third record has no volume (a warning); XYZ's second has a zero open, a low above
    // high and close and a high below the close.
    EXPECT_EQ(results->summary()->text(), QStringLiteral("Errors: 4, Warnings: 1"));
    QStringList messages;
    // Keeps the text up to the second colon, so the wording after it does not matter: "Error:
    // 1004, Record #2: Volume is zero" becomes "Error: 1004, Record #2".
    for (int i = 0; i < results->list()->topLevelItemCount(); ++i)
        messages.append(results->list()->topLevelItem(i)->text(1).section(u':', 0, 1));
    // Findings follow the order of the securities. The text says "Error" even for 1004, which the
    // summary counts as the one warning; the four of XYZ are the errors.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Error: 1004, Record #3"), QStringLiteral("Error: 1001, Record #2"),
                                     QStringLiteral("Error: 1002, Record #2"), QStringLiteral("Error: 1003, Record #2"), QStringLiteral("Error: 1005, Record #2")}));
    results->close();
}

TEST_F(TestSecuritiesTest, FolderWithoutMetaStockFilesIsSaid)
{
    // The message comes from the constructor: the dialog is not even shown here.
    CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Sort, env.path());
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("The directory \"") + env.path()
                                           + QStringLiteral("\" does not contain any MetaStock files!")});
}

// Records what the results ask of the engine.
class RecordingGapFill : public GapFillRunner
{
public:
    // Plays the user's choice of a server; false stands for backing out, after which no run may
    // follow.
    bool SelectServer(QWidget *) override { return serverChosen; }
    void RunGapFill(QWidget *, const QList<GapFillList> &lists) override { runs.append(lists); }
    bool serverChosen = true;
    // One entry for each call, so a test can tell a single run over several lists from several
    // runs.
    QList<QList<GapFillList>> runs;
};

class TestResultsTest : public ::testing::Test
{
protected:
    // Three parallel lists with one entry for each row: the symbol with its folder in brackets,
    // the text, and 1 for a warning or 0 for an error. That makes two errors and one warning, the
    // second row. The folder is only a name here; no price data is read from it.
    TestResultsTest()
        : results({QStringLiteral("ABC (/ms)"), QStringLiteral("ABC (/ms)"), QStringLiteral("XYZ (/ms)")},
                  {QStringLiteral("Error: 1001, Record #1: Low"), QStringLiteral("Error: 1004, Record #2: Volume is zero"),
                   QStringLiteral("Error: 1008, Record #1: Close")},
                  {0, 1, 0})
    {
        results.SetServices(&files, &gaps);
        results.show();
    }

    TestEnvironment env;
    QfPromptScript script;
    MemoryListFiles files;
    RecordingGapFill gaps;
    // Declared last so that it is destroyed first: it is given pointers to the files and gaps
    // above and must not outlive them.
    CDlgTestResults results;
};

TEST_F(TestResultsTest, WarningsFilterLeavesTheSummary)
{
    EXPECT_EQ(results.list()->topLevelItemCount(), 3);
    EXPECT_EQ(results.summary()->text(), QStringLiteral("Errors: 2, Warnings: 1"));
    results.displayWarnings()->setChecked(false);
    ASSERT_EQ(results.list()->topLevelItemCount(), 2);
    // With the warning in the second row hidden, XYZ moves up from third place. The summary goes
    // on counting all the findings, not just those shown.
    EXPECT_EQ(results.list()->topLevelItem(1)->text(0), QStringLiteral("XYZ (/ms)"));
    EXPECT_EQ(results.summary()->text(), QStringLiteral("Errors: 2, Warnings: 1"));
}

TEST_F(TestResultsTest, DoubleClickAsksToFindTheSymbol)
{
    QStringList found;
    QObject::connect(&results, &CDlgTestResults::findSymbol, [&found](const QString &symbol) { found.append(symbol); });
    QTreeWidget *list = results.list();
    // An item view takes mouse events on its viewport, and visualItemRect gives its rectangle in
    // that widget's coordinates.
    const QPoint at = list->visualItemRect(list->topLevelItem(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The signal carries the bare symbol, without the folder in brackets, and comes once for the
    // whole double click.
    EXPECT_EQ(found, QStringList{QStringLiteral("XYZ")});
}

TEST_F(TestResultsTest, CreatesASymbolListOfTheShownSymbols)
{
    QTest::mouseClick(results.createListButton(), Qt::LeftButton);   // cancelled
    EXPECT_TRUE(files.written.isEmpty());

    script.files = {env.path() + QStringLiteral("/Errors.TKH")};
    QTest::mouseClick(results.createListButton(), Qt::LeftButton);
    // The picked name Errors.TKH is written as errors.tkh, while the folder part stays as it was.
    const QString path = env.path() + QStringLiteral("/errors.tkh");
    EXPECT_EQ(files.written, QStringList{path});
    EXPECT_EQ(files.lists[path].metaStockFolder, QStringLiteral("/ms"));
    // ABC stands in two rows but goes into the list once, at the place where it first appeared.
    EXPECT_EQ(files.lists[path].symbols, (QStringList{QStringLiteral("ABC"), QStringLiteral("XYZ")}));
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Symbol list was created successfully!")});
}

TEST_F(TestResultsTest, FillsTheGapsOfEveryShownRow)
{
    gaps.serverChosen = false;
    QTest::mouseClick(results.fillGapsButton(), Qt::LeftButton);
    EXPECT_TRUE(gaps.runs.isEmpty());

    gaps.serverChosen = true;
    // Hiding the warning also takes its row out of the gap filling, so two of the three rows are
    // passed on, in a single run.
    results.displayWarnings()->setChecked(false);
    QTest::mouseClick(results.fillGapsButton(), Qt::LeftButton);
    ASSERT_EQ(gaps.runs.size(), 1);
    ASSERT_EQ(gaps.runs.first().size(), 2);
    EXPECT_EQ(gaps.runs.first().at(1).symbol, QStringLiteral("XYZ"));
    EXPECT_EQ(gaps.runs.first().at(1).folder, QStringLiteral("/ms"));
}

TEST_F(TestSecuritiesTest, FillingTheGapsOfTheFindingsAsksForTheirRecordsDays)
{
    // Both are declared before the dialog, which gets pointers to them, so that they outlive it.
    MemoryListFiles files;
    RecordingGapFill gaps;
    CDlgTestSecurities dialog(CDlgTestSecurities::Mode::Test, folder);
    // Set on the test dialog, which has to pass them on to the results window it opens; the click
    // on that window's button reaches the recorder only this way.
    dialog.SetServices(&files, &gaps);
    dialog.show();
    dialog.list()->selectAll();
    QTest::mouseClick(dialog.actionButton(), Qt::LeftButton);
    CDlgTestResults *results = dialog.findChild<CDlgTestResults *>();
    ASSERT_NE(results, nullptr);
    QTest::mouseClick(results->fillGapsButton(), Qt::LeftButton);
    ASSERT_EQ(gaps.runs.size(), 1);
    // ABC's zero volume on its third record (2 January 2024) and XYZ's four findings on its
    // second (3 January 2024).
    QStringList asked;
    // There is one request for each finding, not for each day, so XYZ's day is asked for four
    // times. Record numbers count in file order: ABC's third record is 2 January although its
    // first is 4 January.
    for (const GapFillList &gap : gaps.runs.first())
        asked.append(gap.symbol + u' ' + gap.from + u'-' + gap.to);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ABC 20240102-20240102"), QStringLiteral("XYZ 20240103-20240103"),
                                  QStringLiteral("XYZ 20240103-20240103"), QStringLiteral("XYZ 20240103-20240103"),
                                  QStringLiteral("XYZ 20240103-20240103")}));
    results->close();
}

} // namespace
