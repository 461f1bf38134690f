/*
 * Checks where notes, their markers and connecting lines are placed, on the chart surface and on a
 * printed page. GridNotes supplies simple geometry to NoteElements, so the expected rectangles can
 * be worked out by hand. The first tests draw single notes directly; later ones go through
 * clsChartNotes, which loads or saves rows and drives the same view, and RecordingPage keeps what
 * is printed as text. View, lookup and options are shared through the fixture, and a test changes
 * the options in place to alter what the next call does.
 */
#include "charting/chart/annotations/INotePage.h"
#include "charting/chart/annotations/NoteElements.h"
#include "charting/chart/annotations/clsChartNotes.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

#include <cmath>

using namespace annotations_test;

namespace {

// 15 twips a unit both ways (15000 x 3000 twips over 1000 x 200 units), squares of 10 units;
// values 1 to 19 are on the grid, rounded down onto whole boxes; 100 twips a character.
class GridNotes : public NoteElements
{
public:
    double SurfaceWidth() const override { return 15000; }
    double SurfaceHeight() const override { return 3000; }
    double HorizontalExtent() const override { return 1000; }
    double VerticalExtent() const override { return 200; }
    // Counts from 0, so x 75 gives 7, while GetLeftFromColumn counts from 1 and starts column 8 at
    // 70.
    int32_t GetBoxColumnOld(float x) const override { return static_cast<int32_t>(x / 10); }
    double GetBoxValue(float y) const override { return 20 - y / 10; }
    float GetLeftFromColumn(int32_t column) const override { return float(column - 1) * 10; }
    double GetTopFromValue(double value) const override
    {
        // Value 10 stands at 100 units, which is 1500 twips. The highest value on the grid, 19,
        // stands at 10, so 0 is free to mean off the grid.
        return value >= 1 && value <= 19 ? 200 - 10 * value : 0;
    }
    double SquareSize() const override { return 10; }
    double RoundOntoBoxes(double value) const override { return std::floor(value); }
    double TextWidth(const QString &text, double) const override { return 100.0 * text.size(); }
    // 200 twips a wrapped line.
    int32_t MeasureTextBoxHeight(const TextBox &box) const override
    {
        if (box.Text.isEmpty())
            return 0;
        // Four characters need 400 twips and fit one line of a 2000-twip box, giving 200; 30
        // characters need 3000 and give 400. The width must not be 0.
        return 200 * int32_t(std::ceil(100.0 * box.Text.size() / box.rect.width()));
    }
};

// Keeps each drawing call as one line of text, so a test can compare order and coordinates
// together.
class RecordingPage : public INotePage
{
public:
    bool accept = true;
    int32_t left = 0;
    // Far beyond the surface's 1000 units, so the right edge moves no text unless a test sets it.
    int32_t right = 1 << 30;
    QStringList calls;
    int32_t LeftEdge() const override { return left; }
    int32_t RightEdge() const override { return right; }
    bool DrawNote(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QString &text) override
    {
        // Recorded before the answer is given, so a refused text still counts as a call.
        calls << QStringLiteral("note %1 %2 %3 %4 [%5]").arg(x1).arg(y1).arg(x2).arg(y2).arg(text);
        return accept;
    }
    void DrawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t brush) override
    {
        // The colour is written in hexadecimal here but in decimal for lines.
        calls << QStringLiteral("box %1 %2 %3 %4 %5 %6").arg(x1).arg(y1).arg(x2).arg(y2).arg(colour, 0, 16).arg(brush);
    }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t width, int32_t pen) override
    {
        calls << QStringLiteral("line %1 %2 %3 %4 %5 %6 %7").arg(x1).arg(y1).arg(x2).arg(y2).arg(colour).arg(width).arg(pen);
    }
};

class NoteElementsTest : public AnnotationsFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the database and the global settings; TearDown
        // undoes the two in the opposite order.
        AnnotationsFixture::SetUp();
        view.setLookup(&lookup);
        options.bDisplayComments = true;
        options.bAttachCommentsToBoxes = true;
        // The current options are this very object, so a test that changes a field later affects
        // the next draw or print without installing it again.
        clsCVNOptions::setCurrent(&options);
    }
    void TearDown() override
    {
        clsCVNOptions::setCurrent(nullptr);
        AnnotationsFixture::TearDown();
    }
    // Builds a note without a stored position, so drawing has to choose the place of its text. The
    // date comes from the column alone; the offset is kept beside it.
    clsChartNote note(int32_t col, int32_t offset, float value, const QString &text = QStringLiteral("note"))
    {
        clsChartNote n;
        n.NoteDate = lookup.dateOf(col);
        n.ColOffset = offset;
        n.Value = value;
        n.NoteText = text;
        return n;
    }

    FakeLookup lookup;
    GridNotes view;
    clsCVNOptions options;
};

TEST_F(NoteElementsTest, UnplacedNoteSitsThreeColumnsRightAndTwoRowsUp)
{
    clsChartNote n = note(8, 0, 10.3f);
    EXPECT_TRUE(view.DrawNote(n, 4));
    EXPECT_EQ(n.ControlIndex, 4);
    // 10.3 is rounded down to 10, whose top is 100 units or 1500 twips. Column 8 starts at 70
    // units or 1050 twips, and a square is 150 twips.
    EXPECT_EQ(view.Markers().at(4).rect, QRectF(1050, 1500, 150, 150));
    EXPECT_TRUE(view.Markers().at(4).Visible);
    const NoteElements::TextBox &box = view.TextBoxes().at(4);
    // Three columns right is column 11 at 1500 twips, two rows up is value 12 at 1200, and each
    // gets half a square, 75, added.
    EXPECT_EQ(box.rect, QRectF(1575, 1275, 2000, 260));   // one line of text and 60 twips
    EXPECT_EQ(box.Tag, QStringLiteral("4"));
    EXPECT_EQ(box.Text, QStringLiteral("note"));
    const NoteElements::Connector &line = view.Connectors().at(4);
    // The line runs from the marker's top right corner, 1050 + 150, to the text box's top left.
    // The rectangles only serve to compare both ends at once; their height is negative.
    EXPECT_EQ(QRectF(QPointF(line.X1, line.Y1), QPointF(line.X2, line.Y2)), QRectF(QPointF(1200, 1500), QPointF(1575, 1275)));
    EXPECT_TRUE(line.Visible);
}

TEST_F(NoteElementsTest, UnplacedNoteNearTheRightEdgeStaysOnTheChart)
{
    // Column 95 of 100: three columns right, the 2000-twip box would end at 16625 of 15000.
    lookup.columns = 95;
    clsChartNote n = note(95, 0, 10.3f);
    ASSERT_TRUE(view.DrawNote(n, 2));
    const NoteElements::TextBox &box = view.TextBoxes().at(2);
    // The box is pushed left until it ends half a square before the surface's edge, so its left is
    // 12925 instead of 14625. The height of its row is unchanged.
    EXPECT_EQ(box.rect, QRectF(15000 - 75 - 2000, 1275, 2000, 260));
    const NoteElements::Connector &line = view.Connectors().at(2);
    // The line has to end at the shifted corner, not at the place first chosen.
    EXPECT_EQ(QPointF(line.X2, line.Y2), box.rect.topLeft());
}

TEST_F(NoteElementsTest, PlacedNoteKeepsItsStoredSquareAndSize)
{
    clsChartNote n = note(8, 0, 10);
    n.PosDate = lookup.dateOf(12);
    n.PosColOffset = 1;
    n.PosPrice = 12;
    n.Width = 900;
    n.Height = 450;
    ASSERT_TRUE(view.DrawNote(n, 1));
    // Column 12 with offset 1 is column 13 at 1800 twips, and value 12 is at 1200; both get the 75
    // twips. The stored height of 450 is kept instead of the measured 260.
    EXPECT_EQ(view.TextBoxes().at(1).rect, QRectF(1875, 1275, 900, 450));
}

TEST_F(NoteElementsTest, BoxesOffTheGridGetNoElements)
{
    // Column 6 with offset -5 is column 1, whose left is 0, just as the top of value 25 is 0
    // below.
    clsChartNote column1 = note(6, -5, 10);
    EXPECT_FALSE(view.DrawNote(column1, 1));
    EXPECT_EQ(column1.ControlIndex, 0);
    clsChartNote offValue = note(8, 0, 25);
    EXPECT_FALSE(view.DrawNote(offValue, 2));
    // A box dated before the first column shown (the chart restricted to later dates) is not on
    // this chart: it would otherwise stand on the first columns, and print at the page's left.
    clsChartNote earlier = note(8, 2, 10);
    // The lookup answers column 6 for this date, and the offset of 2 would make it column 8, where
    // a note can be drawn. Only a check of the date itself can refuse it.
    earlier.NoteDate = lookup.firstDate - 14;
    EXPECT_FALSE(view.DrawNote(earlier, 3));
    EXPECT_EQ(earlier.ControlIndex, 0);
    EXPECT_EQ(view.Markers().size(), 1u);   // the template only
    EXPECT_EQ(view.TextBoxes().size(), 1u);
}

TEST_F(NoteElementsTest, OptionsDecideWhatIsCreatedAndShown)
{
    options.bAttachCommentsToBoxes = false;
    clsChartNote floating = note(8, 0, 10);
    EXPECT_TRUE(view.DrawNote(floating, 1));
    // Marker and line are created even when notes are not attached, but stay invisible.
    EXPECT_FALSE(view.Markers().at(1).Visible);
    EXPECT_FALSE(view.Connectors().at(1).Visible);
    EXPECT_TRUE(view.TextBoxes().at(1).Visible);

    options.bAttachCommentsToBoxes = true;
    options.bDisplayComments = false;
    clsChartNote markerOnly = note(9, 0, 10);
    // False here means that no text box was made, not that nothing was drawn: the marker exists
    // and the note has its index.
    EXPECT_FALSE(view.DrawNote(markerOnly, 2));
    EXPECT_EQ(markerOnly.ControlIndex, 2);
    EXPECT_EQ(view.Markers().count(2), 1u);
    EXPECT_EQ(view.TextBoxes().count(2), 0u);
}

TEST_F(NoteElementsTest, WordWrapBreaksBetweenWordsOnly)
{
    // 100 twips a character; the limit is the width less 180.
    const auto width = [](const QString &text) { return 100.0 * text.size(); };
    struct Case
    {
        const char *name;
        QString text;
        double boxWidth;
        QString wrapped;
    };
    // A width of 1280 leaves 1100, just enough for the 11 characters of the first result, leading
    // space included. A width of 1000 leaves 820, so the 12-letter words exceed it and get a line
    // to themselves instead of being cut. A line that begins because a word no longer fitted has
    // no leading space, whereas the start of a paragraph has one.
    const std::vector<Case> cases{
        {"both fit, exactly at the limit", QStringLiteral("alpha beta"), 1280, QStringLiteral(" alpha beta")},
        {"only the first fits", QStringLiteral("alpha beta"), 1000, QStringLiteral(" alpha\rbeta")},
        {"a long first word stands alone", QStringLiteral("abcdefghijkl xy"), 1000,
         QStringLiteral("abcdefghijkl\r xy")},
        {"a long later word stands alone", QStringLiteral("ab abcdefghijkl cd"), 1000,
         QStringLiteral(" ab\rabcdefghijkl\rcd")},
        {"paragraphs wrap apart", QStringLiteral("alpha\r\nbeta"), 1000, QStringLiteral(" alpha\r beta")},
        {"a lone CR does not split", QStringLiteral("ab\rcd"), 1000, QStringLiteral(" ab\rcd")},
        {"the editor's lone LF splits too", QStringLiteral("alpha\nbeta"), 1000, QStringLiteral(" alpha\r beta")},
        {"two spaces give an empty word", QStringLiteral("ab  cd"), 1000, QStringLiteral(" ab  cd")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteElements::WordWrap(c.text, c.boxWidth, width), c.wrapped);
    }
}

TEST_F(NoteElementsTest, PrintedNotesFollowTheSurfaceAndThePage)
{
    auto facade = std::make_shared<JetDatabase>();
    ASSERT_FALSE(facade->open(dbPath).has_value());
    // The third value, 30, is above the highest on the grid, so that note is loaded and counted
    // but gets no elements.
    for (const auto &[col, value] : {std::pair{8, 10.0}, {12, 5.0}, {6, 30.0}}) {
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartNotes (nChartID, dteNote, nColOffset, dblValue, sNote) "
                                u"VALUES (7, ?, 0, ?, 'note')",
                                {lookup.dateOf(col), value})
                         .has_value());
    }
    clsChartNotes notes(facade);
    notes.Initialise(&view, 7, {}, &lookup, nullptr, 0);
    notes.LoadNotes();
    ASSERT_EQ(notes.NoteCount(), 3);
    EXPECT_TRUE(notes.TextBoxesLoaded());
    EXPECT_EQ(notes.NoteAt(3)->ControlIndex, 0);   // off the grid

    RecordingPage page;
    notes.PrintNotes(page);
    // Three calls for each of the two notes on the grid. The text comes first because the page's
    // answer to it decides whether marker and line follow.
    ASSERT_EQ(page.calls.size(), 6);
    // Twips divided by 15: 1575 and 1275 give 105 and 85, and the far corner at 3575 and 1535
    // gives 238 and 102 with the fraction dropped.
    EXPECT_EQ(page.calls[0], QStringLiteral("note 105 85 238 102 [note]"));
    EXPECT_EQ(page.calls[1], QStringLiteral("box 70 100 80 110 ffffff 1"));
    EXPECT_EQ(page.calls[2], QStringLiteral("line 80 100 105 85 0 0 0"));

    // Text outside the page: neither marker nor connector.
    page.calls.clear();
    page.accept = false;
    notes.PrintNotes(page);
    // Only the two refused texts are recorded.
    EXPECT_EQ(page.calls.size(), 2);

    // Without comments only the markers print.
    options.bDisplayComments = false;
    // The text boxes still exist from loading, so this shows that printing reads the option
    // itself. The page still refuses texts, which does not matter as none is offered.
    page.calls.clear();
    notes.PrintNotes(page);
    ASSERT_EQ(page.calls.size(), 2);
    EXPECT_TRUE(page.calls[0].startsWith(QStringLiteral("box ")));

    notes.UnloadNotes();
    // One entry remains in each collection: the template, which unloading must leave in place.
    EXPECT_EQ(view.Markers().size(), 1u);
    EXPECT_EQ(view.TextBoxes().size(), 1u);
    EXPECT_EQ(view.Connectors().size(), 1u);
}

// A note prints its text from 35 units right of its marker's left (column 8: marker 70 to 80,
// text 105 to 238; column 20: marker 190 to 200, text 225 to 358).
TEST_F(NoteElementsTest, PrintedNoteNearThePagesRightEdgeKeepsItsWholeText)
{
    auto facade = std::make_shared<JetDatabase>();
    ASSERT_FALSE(facade->open(dbPath).has_value());
    struct Case
    {
        const char *name;
        int32_t column, left, right;
        const char *note, *line;
    };
    // The text is 133 units wide and keeps 25 from its marker. At column 20 it would end at 358,
    // past 300, so it moves to the left side, from 32 to 165, and the line starts at the marker's
    // left. At column 8 the left side would need -88, so the text ends at the page edge, from 67
    // to 200. If that start lies before the left edge, it starts there and may run past the right
    // one. With the marker itself beyond the right edge nothing moves.
    const Case cases[] = {
        {"goes left of its marker", 20, 0, 300, "note 32 85 165 102 [note]", "line 190 100 165 85 0 0 0"},
        {"without room there ends at the edge", 8, 0, 200, "note 67 85 200 102 [note]", "line 80 100 67 85 0 0 0"},
        {"never past the left edge", 8, 90, 200, "note 90 85 223 102 [note]", "line 80 100 90 85 0 0 0"},
        {"inside the page stays", 8, 0, 300, "note 105 85 238 102 [note]", "line 80 100 105 85 0 0 0"},
        {"off the page stays", 8, 0, 60, "note 105 85 238 102 [note]", "line 80 100 105 85 0 0 0"},
    };
    int32_t chartId = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own chart id, so the notes stored by earlier cases are not loaded
        // again.
        ++chartId;
        ASSERT_FALSE(db.execute(u"INSERT INTO ChartNotes (nChartID, dteNote, nColOffset, dblValue, sNote) "
                                u"VALUES (?, ?, 0, 10, 'note')",
                                {chartId, lookup.dateOf(c.column)})
                         .has_value());
        clsChartNotes notes(facade);
        notes.Initialise(&view, chartId, {}, &lookup, nullptr, 0);
        notes.LoadNotes();
        RecordingPage page;
        page.left = c.left;
        page.right = c.right;
        notes.PrintNotes(page);
        ASSERT_EQ(page.calls.size(), 3);
        EXPECT_EQ(page.calls[0], QString::fromLatin1(c.note));
        EXPECT_EQ(page.calls[2], QString::fromLatin1(c.line));
        notes.UnloadNotes();
    }
}

TEST_F(NoteElementsTest, ChangedTextRefitsTheHeight)
{
    auto facade = std::make_shared<JetDatabase>();
    ASSERT_FALSE(facade->open(dbPath).has_value());
    FakeHost host;
    host.hardChartId = 7;
    clsChartNotes notes(facade, &host);
    notes.Initialise(&view, 7, {}, &lookup, nullptr, 0);
    notes.LoadNotes();
    notes.SaveNote(lookup.dateOf(8), 0, 10, -1, QStringLiteral("short"));
    EXPECT_EQ(view.TextBoxes().at(1).rect.height(), 260);
    // Same date, offset and value as before, so the existing note is changed and stays at index 1.
    // Two lines of 200 and the 60 twips give 460.
    notes.SaveNote(lookup.dateOf(8), 0, 10, -1, QString(30, QChar(u'x')));   // 3000 twips: two lines
    EXPECT_EQ(view.TextBoxes().at(1).rect.height(), 460);
    EXPECT_EQ(view.TextBoxes().at(1).Text.size(), 30);
}

} // namespace

namespace {

TEST_F(NoteElementsTest, EditingHidesTheTextAndMovingRepointsTheLine)
{
    auto facade = std::make_shared<JetDatabase>();
    ASSERT_FALSE(facade->open(dbPath).has_value());
    FakeHost host;
    host.hardChartId = 7;
    clsChartNotes notes(facade, &host);
    notes.Initialise(&view, 7, {}, &lookup, nullptr, 0);
    notes.LoadNotes();
    ASSERT_TRUE(notes.SaveNote(lookup.dateOf(8), 0, 10, -1, QStringLiteral("note")));
    // A copy, not a reference, because the original's end is moved further down.
    const NoteElements::Connector line = view.Connectors().at(1);

    // The edit hides text and line but not the marker; its end shows the line only when attached.
    for (const bool attach : {true, false}) {
        SCOPED_TRACE(attach);
        options.bAttachCommentsToBoxes = attach;
        notes.EditNoteBegin(lookup.dateOf(8), 0, 10, -1);
        // In the second round the line is visible from the first, so this also proves that hiding
        // does not depend on the option.
        EXPECT_FALSE(view.TextBoxes().at(1).Visible);
        EXPECT_FALSE(view.Connectors().at(1).Visible);
        EXPECT_TRUE(view.Markers().at(1).Visible);
        notes.EditNoteEnd();
        EXPECT_TRUE(view.TextBoxes().at(1).Visible);
        EXPECT_EQ(view.Connectors().at(1).Visible, attach);
    }

    // A moved text box: the line's end follows its corner, its start stays on the box.
    view.textBox(1)->rect.moveTopLeft(QPointF(4000, 300));
    // The test moves the rectangle itself, as a drag would, and then reports it. Notes are still
    // unattached from the loop's last round, so the line is repointed while hidden.
    notes.NotePositionChanged(1);
    const NoteElements::Connector &moved = view.Connectors().at(1);
    EXPECT_EQ(QPointF(moved.X1, moved.Y1), QPointF(line.X1, line.Y1));
    EXPECT_EQ(QPointF(moved.X2, moved.Y2), QPointF(4000, 300));

    // Emptying the text in the editor deletes the note; ending the edit then shows nothing.
    notes.EditNoteBegin(0, 0, 0, 1);
    notes.SaveNote(lookup.dateOf(8), 0, 10, 1, QString());
    // The edited note no longer exists at this point, so ending the edit must cope with that
    // without raising an error report.
    notes.EditNoteEnd();
    EXPECT_EQ(notes.NoteCount(), 0);
    EXPECT_TRUE(presenter.reports.empty());
}

} // namespace
