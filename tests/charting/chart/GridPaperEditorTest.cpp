/*
 * Tests the editing of grid papers from typed cells to stored rows. A test types range ends and
 * box sizes into a table, the editor works out the start of each range from them, checks the
 * layout and saves it to the store in memory, and the test then reads back the cells, the stored
 * rows and the editor's state. The current store, the ladder cache and the changed flag are shared
 * by the whole program, so the fixture sets them before each test. A refused check and a failed
 * write both return false and are told apart by the failure record.
 */
#include "charting/chart/GridPaper.h"
#include "charting/chart/GridPaperCells.h"
#include "charting/chart/GridPaperEditor.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/DisplayOptions.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Focus = GridPaperEditor::Focus;

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Rows of (End, Box Size) as typed; nullptr leaves a cell empty.
struct TypedRow { const char *end, *box; };

class GridPaperEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts such as 1,234.5 need a point for decimals and a comma for grouping,
        // whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CorvaneGen::gsCurrencySymbol = QStringLiteral("$");
        store = std::make_shared<FakeBoxScaleStore>();
        store->papers = {{1, QStringLiteral("Standard"), std::nullopt},
                         {2, QStringLiteral("Penny Shares"), std::nullopt},
                         {3, QStringLiteral("Two percent"), 2.0}};
        // Stored out of order; the store sorts by lookup point on reading, so the row at 0 comes
        // first in the table.
        store->increments[1] = {{10.0f, 1.0f}, {0.0f, 0.5f}, {50.0f, 2.0f}};
        BoxScaleStore::setCurrent(store);
        // A ladder cached by an earlier test would otherwise be found again under the same grid
        // paper id and spoil the cache counts.
        GridPaper::ResetCache();
        GridPaper::gbGridPaperChanged = false;
    }
    void TearDown() override
    {
        GridPaper::ResetCache();
        // The current store is static, so it is let go here to keep this test's papers out of
        // later tests.
        BoxScaleStore::setCurrent({});
        QLocale::setDefault(QLocale::c());
    }
    // Fills columns 2 and 3 from row 1 on. Column 1, the start of the range, is left for the
    // editor to work out.
    void type(std::initializer_list<TypedRow> rows)
    {
        int r = 0;
        for (const TypedRow &row : rows) {
            ++r;
            cells.setText(2, r, row.end ? QString::fromUtf8(row.end) : QString());
            cells.setText(3, r, row.box ? QString::fromUtf8(row.box) : QString());
        }
    }
    // Includes blank rows, so a list expected from the four-row table needs four entries.
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 1; r <= cells.rowCount(); ++r)
            texts << cells.text(c, r);
        return texts;
    }
    // Leaves selectedID at 0, which makes a save add a paper instead of replacing one. The editor
    // works on the fixture's table, so column() shows what it changes.
    GridPaperEditor newPaper(const QString &name)
    {
        GridPaperEditor editor(cells);
        editor.name = name;
        editor.editMode = true;
        return editor;
    }

    std::shared_ptr<FakeBoxScaleStore> store;
    GridPaperCellTable cells{4};
};

TEST_F(GridPaperEditorTest, LoadsTableAndLogarithmicGridPapers)
{
    // Row 4 lies beyond the three stored rows, so this text disappears only if loading clears what
    // was there before.
    cells.setText(2, 4, QStringLiteral("stale"));
    GridPaperEditor editor(cells);
    editor.selectedID = 1;
    ASSERT_TRUE(editor.LoadGridPaperOptions());
    EXPECT_EQ(editor.name, QStringLiteral("Standard"));
    EXPECT_FALSE(editor.logarithmic);
    // A range ends where the next one starts: lookup points 0, 10 and 50 show as 0 to 10, 10 to
    // 50, and 50 with no end.
    EXPECT_EQ(column(1), texts({"0", "10", "50", ""}));
    EXPECT_EQ(column(2), texts({"10", "50", "", ""}));
    EXPECT_EQ(column(3), texts({"0.5", "1", "2", ""}));

    editor.selectedID = 3;
    ASSERT_TRUE(editor.LoadGridPaperOptions());
    EXPECT_TRUE(editor.logarithmic);
    EXPECT_EQ(editor.logValueText, QStringLiteral("2.0"));
    // A logarithmic paper has no range rows, so those of the paper loaded before must be gone.
    EXPECT_EQ(cells.lastDataRow(), 0);
}

TEST_F(GridPaperEditorTest, StartColumnFollowsTheEndsInAnyOrder)
{
    // A range starts at the next lower End, or at 0 if there is none. The End 10 thus starts at 5,
    // the End 5 at 0, and the open row at the highest End, 10.
    type({{"10", "0.5"}, {"5", "0.25"}, {nullptr, "1"}});
    GridPaperEditor editor = newPaper(QStringLiteral("Mixed"));
    editor.RefreshGrid();
    EXPECT_EQ(column(1), texts({"5", "0", "10", ""}));

    std::optional<GridPaperEditor::CheckFailure> failed;
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    EXPECT_FALSE(failed);
    const int32_t id = editor.selectedID;
    // The first id the store hands out, which the editor takes over as its selected paper.
    EXPECT_EQ(id, 100);
    ASSERT_EQ(store->increments[id].size(), 3u);
    // Rows are saved in the order typed, each as its start and box size. The Ends are not stored,
    // since they follow from the starts. The box sizes here are exact in single precision, so they
    // can be compared with ==.
    const float expected[3][2] = {{5, 0.5f}, {0, 0.25f}, {10, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store->increments[id][size_t(i)].sngLookupPoint, expected[i][0]);
        EXPECT_EQ(store->increments[id][size_t(i)].sngGridIncrement, expected[i][1]);
    }
    EXPECT_FALSE(editor.editMode);
    EXPECT_TRUE(GridPaper::gbGridPaperChanged);
}

TEST_F(GridPaperEditorTest, WithoutAnOpenRowANewRowStartsAtTheHighestEnd)
{
    // Both rows have an End, so row 3, the first blank one, gets the start 20, and row 4 stays
    // blank.
    type({{"5", "0.5"}, {"20", "1"}});
    GridPaperEditor editor = newPaper(QStringLiteral("Closed"));
    editor.RefreshGrid();
    EXPECT_EQ(column(1), texts({"0", "5", "20", ""}));

    GridPaperCellTable empty;
    GridPaperEditor blank(empty);
    blank.name = QStringLiteral("Blank");
    blank.RefreshGrid();
    EXPECT_EQ(empty.text(1, 1), QStringLiteral("0"));
    // The blank table has no open row. The focus goes to the box cell of row 1, where typing a
    // size would make that row the open one.
    const auto failed = blank.ValidateGridPaper();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->check, 7);
    EXPECT_EQ(failed->focus.kind, Focus::Cell);
    EXPECT_EQ(failed->focus.column, 3);
    EXPECT_EQ(failed->focus.row, 1);
}

TEST_F(GridPaperEditorTest, SingleOpenRowIsOneBoxEverywhere)
{
    // With no End to follow, the open row starts at 0, so the one stored row gives a box of 1 from
    // there up.
    type({{nullptr, "1"}});
    GridPaperEditor editor = newPaper(QStringLiteral("Ones"));
    std::optional<GridPaperEditor::CheckFailure> failed;
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    ASSERT_EQ(store->increments[editor.selectedID].size(), 1u);
    EXPECT_EQ(store->increments[editor.selectedID][0].sngLookupPoint, 0.0f);
    EXPECT_EQ(store->increments[editor.selectedID][0].sngGridIncrement, 1.0f);
}

// Cells of (Start, End, Box Size); the start column is rebuilt unless the case gives Starts.
struct CheckRow { const char *start, *end, *box; };

struct CheckCase
{
    const char *name;
    const char *paperName;
    std::initializer_list<CheckRow> rows;
    int check;
    const char *message;
    const char *title;
    // Cell to go to: column 1 is the start, 2 the end and 3 the box size, with rows counted from
    // 1. Failures of the name use 0, 0.
    Focus focus;
};

TEST_F(GridPaperEditorTest, ChecksRefuseWhatCannotBeStored)
{
    // In the last case row 2 runs from 1 to 1.2, which is 0.2 long and cannot hold a box of 0.5.
    // In the case of two open rows an End of 0 counts as no End. That case gives its Starts
    // because a second open row without one is reported as check 8, as the case after the next
    // shows.
    const CheckCase cases[] = {
        {"blank name", "   ", {{nullptr, nullptr, "1"}}, 1,
         "The grid paper name cannot be blank. Please specify a name for this grid paper layout.",
         "Invalid Grid Paper Name", {Focus::Name, 0, 0}},
        {"name in other case", "penny SHARES", {{nullptr, nullptr, "1"}}, 2,
         "The grid paper name already exists. Please specify a unique grid paper name.",
         "Invalid Grid Paper Name", {Focus::Name, 0, 0}},
        {"range without box", "A", {{nullptr, "5", nullptr}, {nullptr, nullptr, "1"}}, 4,
         "There appears to be a row in the grid which is missing a Square Size value. Every non-blank row in the grid must contain a Box Size value.",
         "No Box Size Value", {Focus::Cell, 3, 1}},
        {"same End twice", "A", {{nullptr, "5", "0.5"}, {nullptr, "5", "0.25"}, {nullptr, nullptr, "1"}}, 5,
         "There appears to be two rows in the grid with the same Chart Range End value. Each value in the Chart Range End column must be unique.",
         "Invalid Chart Range End Value", {Focus::Cell, 2, 2}},
        {"two open rows", "A", {{"0", nullptr, "1"}, {"0", "0", "2"}}, 6,
         "There is more than one row which does not have a Chart Range End value. Only one of these such rows is permitted per layout.",
         "Too Many 'Unlimited' Rows", {Focus::Cell, 2, 2}},
        {"no open row", "A", {{nullptr, "5", "0.5"}, {nullptr, "10", "1"}}, 7,
         "There must be at least one row in the grid that contains a blank Chart Range End value. This is so the grid paper can accept any chart value. To do this make sure you enter a Box Size value in the final row, but no Chart Range End value.",
         "No 'Unlimited' Row", {Focus::Cell, 3, 3}},
        {"box without range", "A", {{nullptr, nullptr, "1"}, {nullptr, nullptr, "2"}}, 8,
         "There appears to be a row in the grid that contains a Box Size value but no Chart Range values. Enter the Range value or delete the Box Size value.",
         "No Range Values", {Focus::Cell, 2, 2}},
        {"range shorter than its box", "A", {{nullptr, "1", "0.25"}, {nullptr, "1.2", "0.5"}, {nullptr, nullptr, "1"}}, 9,
         "There appears to be a row in the grid whose range is smaller than its Box Size. Every range must hold at least one box: enter a larger Chart Range End value or a smaller Box Size value.",
         "Range Smaller Than Box Size", {Focus::Cell, 3, 2}},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        GridPaperCellTable table(4);
        int r = 0;
        bool starts = false;
        for (const CheckRow &row : c.rows) {
            ++r;
            // One given Start is enough to have the whole case checked with its start column as
            // typed.
            starts = starts || row.start;
            table.setText(1, r, row.start ? QString::fromUtf8(row.start) : QString());
            table.setText(2, r, row.end ? QString::fromUtf8(row.end) : QString());
            table.setText(3, r, row.box ? QString::fromUtf8(row.box) : QString());
        }
        GridPaperEditor editor(table);
        editor.name = QString::fromUtf8(c.paperName);
        editor.editMode = true;
        // Takes the End and Box Size cells only, as the start column is worked out by the editor
        // and may change during the check.
        auto typed = [&] { QStringList t; for (int i = 1; i <= 4; ++i) t << table.text(2, i) << table.text(3, i); return t; };
        const QStringList before = typed();
        std::optional<GridPaperEditor::CheckFailure> failed;
        if (starts)
            failed = editor.ValidateGridPaper();
        else
            EXPECT_FALSE(editor.ValidateAndSave(failed));
        // Guards the reads through failed below. A case that stops here ends the whole test, so
        // later cases do not run.
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->check, c.check);
        EXPECT_EQ(failed->message, QString::fromUtf8(c.message));
        EXPECT_EQ(failed->title, QString::fromUtf8(c.title));
        EXPECT_EQ(failed->focus.kind, c.focus.kind);
        EXPECT_EQ(failed->focus.column, c.focus.column);
        EXPECT_EQ(failed->focus.row, c.focus.row);
        // Nothing stored, still editing, everything typed kept.
        EXPECT_EQ(store->papers.size(), 3u);
        EXPECT_TRUE(editor.editMode);
        EXPECT_EQ(typed(), before);
    }
}

TEST_F(GridPaperEditorTest, LogValueMustBeAbovePercentZero)
{
    for (const char *text : {"0", "", "abc", "-2"}) {
        SCOPED_TRACE(text);
        // The table stays blank here, so the refusal has to come from the log value and not from a
        // range row.
        GridPaperEditor editor = newPaper(QStringLiteral("Log"));
        editor.logarithmic = true;
        editor.logValueText = QString::fromUtf8(text);
        const auto failed = editor.ValidateGridPaper();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->check, 3);
        EXPECT_EQ(failed->message, QStringLiteral("You have selected logarithmic box sizes for this grid paper, but have not entered a valid Log Value."));
        EXPECT_EQ(failed->title, QStringLiteral("Invalid Log Value"));
        EXPECT_EQ(failed->focus.kind, Focus::LogValue);
    }
    // One decimal is shown and a half goes up: 2.25 is exact in binary, so rounding halves to even
    // would have given 2.2.
    EXPECT_EQ(GridPaperEditor::formatLogValue(2.25), QStringLiteral("2.3"));
    EXPECT_EQ(GridPaperEditor::formatLogValue(1234.5), QStringLiteral("1,234.5"));
}

TEST_F(GridPaperEditorTest, SavingAnEditedGridPaperKeepsItsNameAndDropsItsLadder)
{
    const clsBoxSetting setting = gridPaperSetting(1);
    // Puts the ladder of paper 1 in the cache, so that the save below has something to drop.
    auto before = GridPaper::SetupIncrements(setting);
    ASSERT_TRUE(before);
    ASSERT_EQ(GridPaper::cachedCount(), 1);

    GridPaperEditor editor(cells);
    editor.selectedID = 1;
    ASSERT_TRUE(editor.LoadGridPaperOptions());
    editor.editMode = true;
    editor.name = QStringLiteral("Standard's");   // stored as typed
    // Row 1 covers 0 to 10, so the lookup at 1 further down reads this box size.
    cells.setText(3, 1, QStringLiteral("0.25"));
    std::optional<GridPaperEditor::CheckFailure> failed;
    // The message is read only if a check failed; after a failed write the record is empty and
    // must not be read.
    ASSERT_TRUE(editor.ValidateAndSave(failed)) << (failed ? failed->message.toStdString() : "");
    EXPECT_EQ(editor.selectedID, 1);
    EXPECT_EQ(store->papers[0].sName, QStringLiteral("Standard's"));
    // Had the old ladder stayed cached, the same setting would get it again, with 0.5 instead of
    // 0.25 at price 1.
    EXPECT_EQ(GridPaper::cachedCount(), 0);
    auto after = GridPaper::SetupIncrements(setting);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->LookupIncrement(1), 0.25);

    // Switching to logarithmic stores no ladder rows.
    editor.logarithmic = true;
    // The test clears no cells, so it is the logarithmic flag that keeps the range rows out of the
    // store.
    editor.logValueText = QStringLiteral("1.5");
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    EXPECT_EQ(store->papers[0].dblLogValue, 1.5);
    EXPECT_TRUE(store->increments[1].empty());
}

TEST_F(GridPaperEditorTest, FailedStoreKeepsEditing)
{
    type({{nullptr, "1"}});
    GridPaperEditor editor = newPaper(QStringLiteral("Failing"));
    store->failWrites = true;
    std::optional<GridPaperEditor::CheckFailure> failed;
    EXPECT_FALSE(editor.ValidateAndSave(failed));
    // False with an empty record means that the checks passed and the store refused the write.
    EXPECT_FALSE(failed);
    EXPECT_TRUE(editor.editMode);
    // Still 0, so another try would again add a new paper.
    EXPECT_EQ(editor.selectedID, 0);
    EXPECT_EQ(editor.name, QStringLiteral("Failing"));
    EXPECT_EQ(cells.text(3, 1), QStringLiteral("1"));
    EXPECT_FALSE(GridPaper::gbGridPaperChanged);
    // The same switch makes deletes fail, and paper 2 must still be there afterwards.
    EXPECT_FALSE(editor.DeleteGridPaper(2));
    EXPECT_EQ(store->papers.size(), 3u);
}

TEST_F(GridPaperEditorTest, DeleteRefusesGridPaperOne)
{
    GridPaperEditor editor(cells);
    EXPECT_FALSE(GridPaperEditor::CanDelete(1));
    // The delete itself refuses paper 1, even for a caller that did not ask CanDelete first, and
    // leaves the changed flag down.
    EXPECT_FALSE(editor.DeleteGridPaper(1));
    EXPECT_EQ(store->papers.size(), 3u);
    EXPECT_FALSE(GridPaper::gbGridPaperChanged);
    EXPECT_TRUE(editor.DeleteGridPaper(2));
    EXPECT_EQ(store->papers.size(), 2u);
    EXPECT_TRUE(GridPaper::gbGridPaperChanged);
    EXPECT_EQ(GridPaperEditor::cannotDeleteTitle(), QStringLiteral("Cannot Delete"));
    EXPECT_EQ(GridPaperEditor::deleteTitle(), QStringLiteral("Delete Grid Paper"));
}

TEST_F(GridPaperEditorTest, HeadersAndCellNumbers)
{
    DisplayOptions display;
    // The source refers to the local display, so the change below shows at the next call. It has
    // to be unset before display goes out of scope.
    CorvaneGen::setDisplayOptionsSource([&] { return display; });
    EXPECT_EQ(GridPaperEditor::RedoGridHeaders(),
              texts({"Chart Range Start ($)", "Chart Range End ($)", "Box Size ($)"}));
    display.bShowCurrencySymbol = false;
    EXPECT_EQ(GridPaperEditor::RedoGridHeaders(), texts({"Chart Range Start", "Chart Range End", "Box Size"}));
    CorvaneGen::setDisplayOptionsSource({});

    // As a double 0.35f is about 0.34999999, so the text has to be made with single precision in
    // mind.
    EXPECT_EQ(GridPaperEditor::FormatValue(0.35f), QStringLiteral("0.35"));
    EXPECT_EQ(GridPaperEditor::FormatValue(1100.5f), QStringLiteral("1100.5"));
    // Currency symbols and digit grouping typed into cells are ignored.
    type({{"$1,000", "$5"}, {nullptr, "10"}});
    GridPaperEditor editor = newPaper(QStringLiteral("Money"));
    editor.RefreshGrid();
    // Row 2 starts at 1000, read from $1,000. As it is an open row itself, row 3 gets no start,
    // unlike in a table where every typed row has an End.
    EXPECT_EQ(column(1), texts({"0", "1000", "", ""}));
}

} // namespace
