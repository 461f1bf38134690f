/*
 * Takes chart notes through loading, saving, editing, deleting and resizing, and compares three
 * places that must agree: the notes in memory, the rows in ChartNotes and the markers and text
 * boxes of a fake view. A note is reached either by its box, given as date, offset and value with
 * number -1, or by its number. Initialise binds the chart but loads nothing, so each test calls
 * LoadNotes itself. Rows are prepared and checked through the fixture's db, while the notes work
 * through a shared database object of their own.
 */
#include "charting/chart/annotations/clsChartNotes.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

using namespace annotations_test;

namespace {

class clsChartNotesTest : public AnnotationsFixture
{
protected:
    void SetUp() override
    {
        AnnotationsFixture::SetUp();
        facade = std::make_shared<JetDatabase>();
        // A failed ASSERT in SetUp keeps the test body from running on a closed database.
        ASSERT_FALSE(facade->open(dbPath).has_value());
        host.hardChartId = 7;
    }
    std::unique_ptr<clsChartNotes> bound(int32_t chartId = 7, const QVariant &rsChartId = {})
    {
        auto notes = std::make_unique<clsChartNotes>(facade, &host);
        notes->Initialise(&view, chartId, rsChartId, &lookup, nullptr, 0);
        return notes;
    }
    // Writes a row past clsChartNotes, as if it had been stored earlier. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void insert(int32_t chartId, const QVariant &rsChartId, int32_t col, double value, const QString &text)
    {
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartNotes (nChartID, nRSChartID, dteNote, nColOffset, dblValue, sNote) "
                                u"VALUES (?, ?, ?, 0, ?, ?)",
                                {chartId, rsChartId, lookup.dateOf(col), value, text})
                         .has_value());
    }
    int64_t noteRows() { return count(QStringLiteral("SELECT COUNT(*) FROM ChartNotes")); }
    // A query without a row gives an empty value instead of failing.
    QVariant rowValue(const QString &sql, const QVariantList &values = {})
    {
        JetStatement s(db, sql);
        s.bindAll(values);
        return s.next() ? s.column(0) : QVariant();
    }

    std::shared_ptr<JetDatabase> facade;
    FakeHost host;
    FakeLookup lookup;
    FakeNoteView view;
};

TEST_F(clsChartNotesTest, EachChartLoadsOnlyItsOwnRows)
{
    insert(7, {}, 8, 10, QStringLiteral("main"));
    insert(7, 12, 8, 1.5, QStringLiteral("relative"));
    insert(8, {}, 8, 10, QStringLiteral("other chart"));
    struct Case
    {
        const char *name;
        QVariant rsChartId;
        QStringList texts;
    };
    // A missing or empty relative-strength id selects the rows where it is Null; 12 selects only
    // its own. The -1 matches no row and must not fall back to the main chart's notes.
    const std::vector<Case> cases{
        {"main chart", {}, {QStringLiteral("main")}},
        {"empty text is a main chart", QString(), {QStringLiteral("main")}},
        {"relative strength", 12, {QStringLiteral("relative")}},
        {"market average without a hard id", -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto notes = bound(7, c.rsChartId);
        notes->LoadNotes();
        QStringList texts;
        for (int32_t i = 1; i <= notes->NoteCount(); ++i)
            texts << notes->NoteAt(i)->NoteText;
        EXPECT_EQ(texts, c.texts);
    }
    // Chart id 0 has no notes to load, and that is not an error.
    auto none = bound(0);
    none->LoadNotes();
    EXPECT_EQ(none->NoteCount(), 0);
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartNotesTest, NewNoteIsFoundAtOnceEditedThenDeletedByAnEmptyText)
{
    auto notes = bound();
    notes->LoadNotes();
    const double date = lookup.dateOf(9);
    // The -1 means the note is named by its box. No note is there yet, so this adds one.
    notes->SaveNote(date, 0, 12.25, -1, QStringLiteral("first"));
    EXPECT_EQ(noteRows(), 1);
    EXPECT_TRUE(notes->NoteExists(date, 0, 12.25));
    EXPECT_EQ(notes->GetNoteIndex(date, 0, 12.25), 1);
    // The same box named by another date and offset of its column.
    EXPECT_EQ(notes->GetNote(lookup.dateOf(8), 1, 12.25, -1), QStringLiteral("first"));
    EXPECT_EQ(view.markers.count(1), 1u);

    // The same box again changes the existing note and its row; the count stays at 1.
    notes->SaveNote(date, 0, 12.25, -1, QStringLiteral("second"));
    EXPECT_EQ(noteRows(), 1);
    EXPECT_EQ(rowValue(QStringLiteral("SELECT sNote FROM ChartNotes")), QVariant(QStringLiteral("second")));
    EXPECT_EQ(view.texts[1], QStringLiteral("second"));

    // An empty text is the way to delete: row, note, marker and text box all go.
    notes->SaveNote(date, 0, 12.25, -1, QString());
    EXPECT_EQ(noteRows(), 0);
    EXPECT_EQ(notes->NoteCount(), 0);
    EXPECT_EQ(view.markers.count(1), 0u);
    EXPECT_EQ(view.textBoxes.count(1), 0u);
    // An empty text on a box without a note does nothing.
    notes->SaveNote(date, 0, 12.25, -1, QString());
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartNotesTest, ANoteTheDatabaseRefusesIsToldAndStoredOnceByTheNextSave)
{
    const double date = lookup.dateOf(9);
    // Whichever answer the report gets, a refused save must leave memory and table in step.
    for (const ErrorAction answer : {ErrorAction::Abort, ErrorAction::Ignore}) {
        SCOPED_TRACE(int(answer));
        ASSERT_FALSE(db.execute(u"DELETE FROM ChartNotes").has_value());
        presenter.reports.clear();
        presenter.answer = answer;
        auto notes = bound();
        notes->LoadNotes();
        ASSERT_FALSE(db.execute(u"CREATE TRIGGER Refuse BEFORE INSERT ON ChartNotes "
                                u"BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .has_value());
        EXPECT_FALSE(notes->SaveNote(date, 0, 12.25, -1, QStringLiteral("first")));
        EXPECT_EQ(presenter.reports.size(), 1u);
        EXPECT_EQ(noteRows(), 0);
        // The new note must not stay in memory without a row, or the next save would take it for
        // an existing note and try an update.
        EXPECT_FALSE(notes->NoteExists(date, 0, 12.25));

        ASSERT_FALSE(db.execute(u"DROP TRIGGER Refuse").has_value());
        EXPECT_TRUE(notes->SaveNote(date, 0, 12.25, -1, QStringLiteral("first")));
        EXPECT_EQ(noteRows(), 1);
        EXPECT_EQ(notes->NoteCount(), 1);

        // A changed text the database refuses leaves the note and its row as they were.
        ASSERT_FALSE(db.execute(u"CREATE TRIGGER Refuse BEFORE UPDATE ON ChartNotes "
                                u"BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .has_value());
        EXPECT_FALSE(notes->SaveNote(date, 0, 12.25, -1, QStringLiteral("second")));
        // The old text is still in memory as well, so the chart does not show something the table
        // does not hold.
        EXPECT_EQ(notes->GetNote(date, 0, 12.25, -1), QStringLiteral("first"));
        EXPECT_EQ(rowValue(QStringLiteral("SELECT sNote FROM ChartNotes")), QVariant(QStringLiteral("first")));
        ASSERT_FALSE(db.execute(u"DROP TRIGGER Refuse").has_value());
        EXPECT_TRUE(notes->SaveNote(date, 0, 12.25, -1, QStringLiteral("second")));
        EXPECT_EQ(noteRows(), 1);
        EXPECT_EQ(rowValue(QStringLiteral("SELECT sNote FROM ChartNotes")), QVariant(QStringLiteral("second")));
        // One report for the refused insert and one for the refused update; the saves that worked
        // add none.
        EXPECT_EQ(presenter.reports.size(), 2u);
    }
}

TEST_F(clsChartNotesTest, NumbersLeaveGapsUntilTheNextUnload)
{
    for (int col : {8, 9, 10})
        insert(7, {}, col, 10, QStringLiteral("note %1").arg(col));
    auto notes = bound();
    notes->LoadNotes();
    ASSERT_EQ(notes->NoteCount(), 3);
    // A number above 0 picks the note by itself, and the zeros given for its box play no part.
    notes->DeleteNote(0, 0, 0, 2);
    EXPECT_EQ(notes->NoteAt(1)->NoteIndex, 1);
    // NoteAt counts positions, which close up after a delete, while NoteIndex stays with the note:
    // position 2 now holds number 3.
    EXPECT_EQ(notes->NoteAt(2)->NoteIndex, 3);
    EXPECT_EQ(notes->GetNote(0, 0, 0, 3), QStringLiteral("note 10"));
    notes->SaveNote(lookup.dateOf(12), 0, 10, -1, QStringLiteral("added"));
    // The new note gets the last number plus one, 4, and not the free 2, so a number never passes
    // to another note while the chart is loaded.
    EXPECT_EQ(notes->NoteAt(3)->NoteIndex, 4);
    EXPECT_EQ(notes->LastNoteIndex(), 4);
    EXPECT_EQ(noteRows(), 3);
    notes->DeleteAllNotes();
    EXPECT_EQ(notes->NoteCount(), 0);
    // With all notes gone the numbering starts again from 0.
    EXPECT_EQ(notes->LastNoteIndex(), 0);
    EXPECT_EQ(noteRows(), 0);
}

TEST_F(clsChartNotesTest, TwoNotesOnOneBoxAnswerTheFirst)
{
    insert(7, {}, 8, 10, QStringLiteral("older"));
    insert(7, {}, 8, 10, QStringLiteral("newer"));
    auto notes = bound();
    notes->LoadNotes();
    EXPECT_EQ(notes->NoteCount(), 2);
    // With two notes on one box the one loaded first answers, and the delete below removes just
    // that one.
    EXPECT_EQ(notes->GetNote(lookup.dateOf(8), 0, 10, -1), QStringLiteral("older"));
    notes->DeleteNote(lookup.dateOf(8), 0, 10, -1);
    EXPECT_EQ(notes->GetNote(lookup.dateOf(8), 0, 10, -1), QStringLiteral("newer"));
    // The second note keeps its number 2 though it is now the only one left.
    EXPECT_EQ(notes->GetNoteIndex(lookup.dateOf(8), 0, 10), 2);
}

TEST_F(clsChartNotesTest, UnloadKeepsTheRows)
{
    insert(7, {}, 8, 10, QStringLiteral("kept"));
    auto notes = bound();
    notes->LoadNotes();
    notes->UnloadNotes();
    EXPECT_EQ(notes->NoteCount(), 0);
    EXPECT_TRUE(view.markers.empty());
    EXPECT_TRUE(view.textBoxes.empty());
    // Unloading clears the memory and the view only; DeleteAllNotes is the call that removes rows.
    EXPECT_EQ(noteRows(), 1);
}

TEST_F(clsChartNotesTest, AppearanceIsStoredWithZeroFieldsAsNull)
{
    auto notes = bound();
    notes->LoadNotes();
    notes->SaveNote(lookup.dateOf(9), 0, 10.1, -1, QStringLiteral("placed"));
    // A new note's position fields are 0 and stored as Null.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartNotes WHERE dtePosNote IS NULL AND nPosColOffset IS NULL "
                                   "AND sngPosPrice IS NULL AND nWidth IS NULL AND nHeight IS NULL")),
              1);
    // Held in single precision, widened by the column.
    EXPECT_EQ(rowValue(QStringLiteral("SELECT dblValue FROM ChartNotes")).toDouble(), double(10.1f));

    // Text box at 1500, 600 twips: surface x 100 (column 10), y 40 (value 96); offset 0.
    notes->SaveNoteAppearance(1);
    const clsChartNote &note = *notes->Note(1);
    EXPECT_DOUBLE_EQ(note.PosDate, lookup.dateOf(10));
    EXPECT_EQ(note.PosColOffset, 0);
    EXPECT_FLOAT_EQ(note.PosPrice, 96);
    EXPECT_EQ(note.Width, 900);
    EXPECT_EQ(note.Height, 450);
    // The column offset 0 is written as Null here too, even though the other position fields now
    // have values.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartNotes WHERE dtePosNote = ? AND nPosColOffset IS NULL "
                                   "AND sngPosPrice = 96 AND nWidth = 900 AND nHeight = 450"),
                    {lookup.dateOf(10)}),
              1);

    auto again = bound();
    again->LoadNotes();
    ASSERT_EQ(again->NoteCount(), 1);
    // The Null reads back as 0, so nothing is lost by storing it that way.
    EXPECT_EQ(again->NoteAt(1)->PosColOffset, 0);
    EXPECT_EQ(again->NoteAt(1)->Width, 900);
    EXPECT_FLOAT_EQ(again->NoteAt(1)->Value, 10.1f);
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartNotesTest, RelativeStrengthNotesWaitForTheMarketAveragesId)
{
    auto refused = bound(7, -1);
    refused->LoadNotes();
    // The host has no id for the market average, so the save is refused and returns false. A row
    // under -1 would never be found again.
    EXPECT_FALSE(refused->SaveNote(lookup.dateOf(9), 0, 1.5, -1, QStringLiteral("lost")));
    EXPECT_EQ(noteRows(), 0);

    host.hardRSChartId = 44;
    auto rs = bound(7, -1);
    rs->LoadNotes();
    EXPECT_TRUE(rs->SaveNote(lookup.dateOf(9), 0, 1.5, -1, QStringLiteral("kept")));
    // The save replaces the -1 by the host's id in the notes object itself; without that the
    // LoadNotes below would find no rows.
    EXPECT_EQ(rs->RSChartID(), QVariant(44));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartNotes WHERE nChartID = 7 AND nRSChartID = 44")), 1);
    rs->LoadNotes();
    EXPECT_EQ(rs->NoteCount(), 1);
}

TEST_F(clsChartNotesTest, UnknownNumbersAreReportedAndChangeNothing)
{
    auto notes = bound();
    notes->LoadNotes();
    EXPECT_EQ(notes->GetNote(0, 0, 0, 0), QString());
    // Number 0 stands for no note and is passed over in silence, unlike the unknown number 5
    // below, which is reported with the method's name.
    notes->DeleteNote(0, 0, 0, 0);
    EXPECT_TRUE(presenter.reports.empty());
    EXPECT_EQ(notes->GetNote(0, 0, 0, 5), QString());
    ASSERT_EQ(presenter.reports.size(), 1u);
    EXPECT_EQ(presenter.reports[0].second, QStringLiteral("clsChartNotes.GetNote"));
}

} // namespace

namespace {

TEST_F(clsChartNotesTest, ResizingStoresEverySizeStepUntilItEnds)
{
    auto notes = bound();
    notes->LoadNotes();
    notes->SaveNote(lookup.dateOf(9), 0, 10, -1, QStringLiteral("sized"));
    notes->ResizeNoteStart(1);
    EXPECT_EQ(view.resizing, 1);
    EXPECT_EQ(notes->ResizeNoteIndex(), 1);
    // Starting a resize hands the view a callback, which the test calls in place of a user's drag.
    ASSERT_TRUE(view.onResized);
    // A pull on the handles: the row takes the size, and the line follows the corner.
    view.geometry = QRectF(1500, 600, 1200, 450);
    // The callback reads the size from the view, so the geometry has to be set before it runs. The
    // row is written at once, while the resize is still going on.
    view.onResized();
    EXPECT_EQ(rowValue(QStringLiteral("SELECT nWidth FROM ChartNotes")).toInt(), 1200);
    EXPECT_EQ(view.movedTextBoxes, std::vector<int32_t>{1});
    notes->ResizeNoteEnd();
    EXPECT_EQ(view.resizing, 0);
    EXPECT_EQ(notes->ResizeNoteIndex(), 0);
    // Ending with none running changes nothing; an unload ends a running one.
    notes->ResizeNoteEnd();
    notes->ResizeNoteStart(1);
    notes->UnloadNotes();
    EXPECT_EQ(view.resizing, 0);
    EXPECT_EQ(notes->ResizeNoteIndex(), 0);
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartNotesTest, WithoutCommentsShownNothingIsResizedOrHidden)
{
    clsCVNOptions options;
    // With comments switched off there are no text boxes to work on, so resizing and editing must
    // leave the view alone and no note may count as being resized.
    options.bDisplayComments = false;
    clsCVNOptions::setCurrent(&options);
    auto notes = bound();
    notes->LoadNotes();
    notes->SaveNote(lookup.dateOf(9), 0, 10, -1, QStringLiteral("hidden"));
    notes->ResizeNoteStart(1);
    notes->EditNoteBegin(lookup.dateOf(9), 0, 10, -1);
    notes->EditNoteEnd();
    // Reset before the checks, since the options are a local of this body and must not stay
    // current after it.
    clsCVNOptions::setCurrent(nullptr);
    EXPECT_EQ(view.resizing, 0);
    EXPECT_EQ(notes->ResizeNoteIndex(), 0);
    EXPECT_TRUE(view.hiddenTextBoxes.empty());
    EXPECT_TRUE(view.shownTextBoxes.empty());
}

} // namespace
