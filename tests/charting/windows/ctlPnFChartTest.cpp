/*
 * Drives a shown ctlPnFChart with synthetic mouse events and checks its layout, selection, zoom,
 * popups and note handling. The control asks its host for the mouse mode, note store and note
 * editor; the host used here answers from plain fields and counts or logs what it was asked, and
 * on a zoom change it calls back into the control to resize and redraw. The fixture makes its
 * options current before initialising the control, and loadChart must run before a test points at
 * a box. Geometry is in twips, 15 to the pixel, while Qt's mouse positions are in pixels, so tests
 * convert between them.
 */
#include "charting/windows/ctlPnFChart.h"

#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/windows/IChartNoteCommands.h"
#include "charting/windows/frmInfo.h"
#include "platform/runtime/BusyScope.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/chart/drawing/ChartDrawingFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace DrawingTest;

// Notes kept by box, numbered from 1 as added.
class MemoryNotes : public IChartNoteCommands
{
public:
    // Date, offset and value together name a box: two notes in one column share the first two and
    // differ only in value. The index is what the control passes back when a note is resized,
    // moved or stored.
    struct Note { double date; int32_t offset; double value; QString text; int32_t index; };
    std::vector<Note> notes;
    // Logs edits, resizes and moves in the order they arrive, so a test can compare the whole
    // sequence. Saving and deleting leave no entry here; tests look at the notes themselves.
    QStringList calls;

    // Compares the doubles exactly, which works because callers pass back the same date and value
    // they got from the chart. The pointer goes into the vector, so it holds only until the next
    // note is added or erased.
    Note *find(double date, int32_t offset, double value)
    {
        for (Note &n : notes)
            if (n.date == date && n.offset == offset && n.value == value)
                return &n;
        return nullptr;
    }
    QString GetNote(double date, int32_t offset, double value, int32_t) override
    {
        const Note *n = find(date, offset, value);
        return n ? n->text : QString();
    }
    // Indexes start at 1, so 0 is free to mean that the box has no note.
    int32_t GetNoteIndex(double date, int32_t offset, double value) override
    {
        const Note *n = find(date, offset, value);
        return n ? n->index : 0;
    }
    bool NoteExists(double date, int32_t offset, double value) override { return find(date, offset, value); }
    // Overwrites the text of a note already at the box, which keeps its index, and otherwise
    // appends one. The result tells the caller whether the text was kept.
    bool SaveNote(double date, int32_t offset, double value, int32_t, const QString &text) override
    {
        // While storing is switched off nothing changes, and only an empty text counts as success
        // because nothing is lost with it.
        if (!storable)
            return text.isEmpty();
        if (Note *n = find(date, offset, value))
            n->text = text;
        else
            notes.push_back({date, offset, value, text, static_cast<int32_t>(notes.size()) + 1});
        return true;
    }
    // Cleared by a test to make saving fail, so that the control's handling of a refused text can
    // be seen.
    bool storable = true;
    // Erases by box and not by index; a box without a note leaves the list as it was.
    void DeleteNote(double date, int32_t offset, double value, int32_t) override
    {
        std::erase_if(notes, [&](const Note &n) { return n.date == date && n.offset == offset && n.value == value; });
    }
    void EditNoteBegin(double, int32_t, double, int32_t) override { calls << QStringLiteral("begin"); }
    void EditNoteEnd() override { calls << QStringLiteral("end"); }
    void ResizeNoteStart(int32_t index) override { calls << QStringLiteral("resize %1").arg(index); }
    void ResizeNoteEnd() override { calls << QStringLiteral("resize end"); }
    void NotePositionChanged(int32_t index) override { calls << QStringLiteral("moved %1").arg(index); }
    void SaveNoteAppearance(int32_t index) override { calls << QStringLiteral("stored %1").arg(index); }
};

// Replaces the editor window: a test writes to text as if the user had typed it, and the control
// reads it back through Note when saving.
class RecordingEditor : public INoteEditor
{
public:
    bool open = false;
    int32_t left = 0, top = 0;
    QString text;
    // The editor's size in twips, 200 by 100 pixels, which the control needs before it can choose
    // a place beside the box.
    QSize Load() override { return QSize(3000, 1500); }
    void Open(const QString &t, int32_t l, int32_t tp) override
    {
        open = true;
        text = t;
        left = l;
        top = tp;
    }
    QString Note() const override { return text; }
    // Only the open flag is dropped; the text stays readable until the next Open replaces it.
    void Unload() override { open = false; }
};

// The chart window as the control sees it: mode, switches and counts of what was asked.
class RecordingHost : public IChartControlHost
{
public:
    // Left-button presses draw a trend line unless a test switches the mode, so pointing and note
    // tests run in this mode.
    MouseMode mode = MouseMode::TrendLine;
    bool loaded = false;
    bool alwaysShowBoxInfo = false;
    int zoomChanged = 0;
    int popupMenus = 0;
    int lineMenuStatus = 0;
    int checkZoom = 0;
    int menuNoteIndex = 0;
    bool menuNoteExists = false;
    QStringList gestures;
    BarsProvider provider;
    NoRows rows;
    // Must be set before the control can ask for a zoom change, since ZoomChanged uses it without
    // a check. The fixture sets it ahead of setHost.
    ctlPnFChart *control = nullptr;
    MemoryNotes memoryNotes;
    RecordingEditor editor;

    IChartNoteCommands *notes() override { return &memoryNotes; }
    INoteEditor *noteEditor() override { return &editor; }
    MouseMode mouseMode() const override { return mode; }
    bool AlwaysShowBoxInfo() const override { return alwaysShowBoxInfo; }
    bool ChartLoaded() const override { return loaded; }
    void CheckZoomAndFocus() override { ++checkZoom; }
    // Does the work a zoom change needs, in order: the surfaces are resized for the zoom already
    // set on the display, then the chart is drawn on them. Tests that call SetZoom directly must
    // call this too, as SetZoom alone neither resizes nor counts here.
    void ZoomChanged() override
    {
        ++zoomChanged;
        ChartDisplay *display = control->chartDisplay();
        control->SetZoom(control->surfaces(), display->Zoom());
        // The chart window displays inside its busy scope.
        const BusyScope displaying(control);
        display->DisplayChart(0, 1, false, false, false, display->Zoom());
    }
    void ShowChartPopupMenu(bool noteExists) override
    {
        ++popupMenus;
        // Read during the call because the control puts the selection's note index back to -1 once
        // the menu is done; a test looking afterwards would miss it.
        menuNoteIndex = control->CurrentSelection().nNoteIndex;
        menuNoteExists = noteExists;
    }
    void TrendLineStartResize() override { gestures << QStringLiteral("start"); }
    void TrendLineResize(int32_t handle, double, double) override { gestures << QStringLiteral("resize %1").arg(handle); }
    void TrendLineEndResize() override { gestures << QStringLiteral("end"); }
    void SetChartLineMenuStatus() override { ++lineMenuStatus; }
    // Gives the chart default options and the in-memory bars and rows. The database is ignored,
    // which lets the fixture initialise the control with a null one.
    void PrepareChart(clsChart &chart, const std::shared_ptr<JetDatabase> &) override
    {
        chart.setOptions(ChartModelOptions{});
        chart.setServices(&provider, &rows);
    }
    void PrepareDisplay(ChartDisplay &display) override { display.setOptions(ChartDrawingOptions{}); }
    void TrendLineMouseDown(double, double) override { gestures << QStringLiteral("down"); }
    void TrendLineDrag(double, double) override { gestures << QStringLiteral("drag"); }
    void TrendLineMouseUp(double, double) override { gestures << QStringLiteral("up"); }
};

// A shown control of a fixed size (pixels) in a clean settings folder.
class ChartControlTest : public ::testing::Test
{
protected:
    ChartControlTest()
    {
        // The options must be filled and made current before Initialise, which already reads them
        // for things such as the axis title. Tests may still change a field later, and the next
        // pointer move follows it.
        options.bHighlightSelectedBox = true;
        options.bShowCrosshair = true;
        clsCVNOptions::setCurrent(&options);
        host.control = &control;
        control.setHost(&host);
        control.Initialise(nullptr, false, 0);
        control.resize(600, 450);
        control.show();
        // Lets the pending show, resize and layout events through, so that tests measure the final
        // geometry.
        QCoreApplication::processEvents();
    }
    // The current options are a global pointer to a member of this fixture, so it is cleared
    // before that member is destroyed.
    ~ChartControlTest() override { clsCVNOptions::setCurrent(nullptr); }

    // The control's width in twips: 600 pixels give 9000, and the height of 450 gives 6750. The
    // expected positions in the layout tests are built from these two.
    double W() const { return control.width() * 15.0; }
    double H() const { return control.height() * 15.0; }
    ctlPnFChart::Geometry g(const QWidget *child) const { return control.geometryOf(child); }

    // A chart of X and O columns on a one-point box, drawn at 100 %.
    void loadChart(const std::vector<double> &closes = {10, 11, 12, 13, 14, 15, 16, 12, 11, 10, 14, 15, 17,
                                                        18, 14, 13, 16, 19, 20})
    {
        // Call loadChart once per test: the bars are appended to the provider and never cleared,
        // so a second call would add its closes after the first ones.
        control.ReInitialise();
        list.fields[ChartField::HardId] = Variant(7.0);
        list.fields[ChartField::SoftId] = Variant(7.0);
        list.fields[ChartField::Code] = Variant(QStringLiteral("ABC"));
        list.fields[ChartField::Name] = Variant(QStringLiteral("Abc Ltd"));
        box.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
        ValueRow row;
        // 10000 makes the box one point high, so each whole-number close falls on a box of its
        // own.
        row.columns[BoxColumns::nBoxValue] = 10000;
        box.LoadValue(row);
        // Each close gets the next day's date. The default closes run 10 to 16, down to 10, up to
        // 18, down to 13 and up to 20, which gives the five columns the pointing tests count on.
        double date = day(2024, 1, 2);
        for (double close : closes) {
            PriceBar bar;
            bar.date = date;
            bar.close = close;
            bar.volume = 100;
            host.provider.bars.push_back(bar);
            date += 1;
        }
        int32_t rsId = 0;
        QString rsCode;
        control.Chart()->InitialiseChart(list, &box, 3, 0, 0, rsId, rsCode, false);
        // The bars have to be in the provider by now, as this is where the chart builds its
        // columns from them. Drawing comes after, inside a busy scope as in the host's
        // ZoomChanged.
        control.Chart()->LoadChart(0, 0);
        const BusyScope displaying(&control);
        control.chartDisplay()->DisplayChart(0, 1, false, false, false, 100);
        QCoreApplication::processEvents();
    }

    // Points at the centre of a grid square; from the corner first, as a move to the position
    // the pointer already has is no move.
    void pointAt(int32_t column, double value)
    {
        // Passing over the corner has an effect of its own: the control reports an empty box value
        // there. A test counting BoxValueChanged sees two signals per call, not one.
        QTest::mouseMove(control.picCornerControl(), QPoint(2, 2));
        QTest::mouseMove(control.vsdChartControl(), squareCentre(column, value));
    }

    // The pixel of the chart surface at the centre of a grid square.
    QPoint squareCentre(int32_t column, double value)
    {
        // Starts from the square's left and top edge in the surface's own units and adds half a
        // square, so that rounding to pixels cannot land in a neighbouring box.
        const clsGrid &grid = control.chartDisplay()->grid();
        const DrawSurface &s = *control.surfaces().chart;
        const double x = grid.GetLeftFromColumn(column) + grid.msngSquareSize / 2;
        const double y = grid.GetTopFromValue(value) + grid.msngSquareSize / 2;
        // Surface units become twips by width over scale width, and twips become pixels by 15. On
        // a surface 9000 twips wide with a scale of 20000, x = 1000 is 450 twips, or pixel 30.
        return QPoint(qRound(x * s.width() / s.scaleWidth() / 15), qRound(y * s.height() / s.scaleHeight() / 15));
    }

    // Members are built in this order and destroyed in reverse. The environment comes first so the
    // settings folder exists before the control, and the options and host come before the control
    // because it uses both for as long as it lives.
    TestEnvironment env;
    clsCVNOptions options;
    RecordingHost host;
    ctlPnFChart control;
    OneChartList list;
    clsBoxSetting box;
};

// With a height of 6750 twips the X axis starts at 5970, the volume pane at 5160 and the splitter
// at 5100, which is also the chart pane's height. Hiding the volume pane gives its 780 and the
// splitter's 60 to the chart, making 5940.
TEST_F(ChartControlTest, LaysOutPanesAroundTheChart)
{
    EXPECT_EQ(g(control.picChartControl()).left, 840);
    EXPECT_EQ(g(control.picXAxisControl()).left, 825);
    EXPECT_EQ(g(control.picXAxisControl()).top, H() - 780);
    EXPECT_EQ(g(control.picVolumeControl()).top, H() - 780 - 780 - 30);
    EXPECT_EQ(g(control.cmdVolumeSplitterControl()).top, H() - 780 - 780 - 30 - 60);
    EXPECT_EQ(g(control.picChartControl()).height, H() - 780 - 30 - 780 - 60);
    EXPECT_EQ(g(control.picChartControl()).width, W() - 840);
    EXPECT_EQ(g(control.picCornerControl()).top, H() - 765 - 15);
    // The visible part of the chart is 30 twips narrower than its pane.
    EXPECT_EQ(control.viewport().width, W() - 840 - 30);

    control.setDisplayVolume(false);
    EXPECT_EQ(g(control.picChartControl()).height, H() - 780 - 30);
    EXPECT_FALSE(control.picVolumeControl()->isVisible());
    EXPECT_FALSE(control.cmdVolumeSplitterControl()->isVisible());
    control.setDisplayVolume(true);
    EXPECT_EQ(g(control.picChartControl()).height, H() - 780 - 30 - 780 - 60);
    EXPECT_TRUE(control.picVolumeControl()->isVisible());
}

TEST_F(ChartControlTest, ErrorLabelTakesFourFifthsOfThePaneWithinBounds)
{
    struct Case { int pixelWidth; double width, left; };
    // Widths less the 840 of the Y axis are 990, 9990 and 6000 twips. Four fifths of these are
    // 792, 7992 and 4800, held between 1000 and 7000. The label is centred, (9990 - 7000) / 2 =
    // 1495, but its left never goes below 0, as in the first case.
    const Case cases[] = {{122, 1000, 0}, {722, 7000, 1495}, {456, 4800, 600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pixelWidth);
        control.resize(c.pixelWidth, 450);
        EXPECT_EQ(g(control.lblErrorControl()).width, c.width);
        EXPECT_EQ(g(control.lblErrorControl()).left, c.left);
        EXPECT_EQ(g(control.lblErrorControl()).height, g(control.picChartControl()).height - 30 - 500);
    }
}

TEST_F(ChartControlTest, ChartExtentsKeepUnitsSquareAndCapTheHeight)
{
    control.Initialise(nullptr, false, 0);
    DrawSurface &chart = *control.surfaces().chart;
    struct Case { double width, height; int32_t h, v; };
    // The horizontal extent is 20000 and the vertical follows the shape of the surface: 20000 *
    // 6000 / 9000 = 13333. A 20000 by 40000 surface would need 40000 vertically, so that is capped
    // at 30000 and the horizontal shrinks to 15000 to keep units square. The last case meets the
    // cap exactly.
    const Case cases[] = {{20000, 40000, 15000, 30000}, {9000, 6000, 20000, 13333}, {6000, 9000, 20000, 30000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        chart.setWidth(c.width);
        chart.setHeight(c.height);
        control.ChartResized();
        EXPECT_EQ(chart.scaleWidth(), c.h);
        EXPECT_EQ(chart.scaleHeight(), c.v);
        // The axes and the volume pane must share the chart's extents, or labels and volume bars
        // would not line up with their rows and columns.
        EXPECT_EQ(control.surfaces().yAxis->scaleHeight(), c.v);
        EXPECT_EQ(control.surfaces().xAxis->width(), c.width + 15);
        EXPECT_EQ(control.surfaces().volume->scaleWidth(), c.h);
    }
}

TEST_F(ChartControlTest, StoresTheSplitterOfEachControlAndBoundsTheVolumePane)
{
    // These two have no host, so initialising and displaying must work without one.
    ctlPnFChart rs1, rs2;
    for (ctlPnFChart *c : {&rs1, &rs2}) {
        c->resize(600, 450);
        c->show();
    }
    control.Initialise(nullptr, false, 0);
    rs1.Initialise(nullptr, true, 0);
    rs2.Initialise(nullptr, true, 1);
    const BusyScope displaying;
    for (ctlPnFChart *c : {&control, &rs1, &rs2}) {
        c->Display();
        EXPECT_EQ(c->geometryOf(c->picVolumeControl()).height, 780);
    }
    const SettingsStore settings = SettingsStore::corvane();
    // The key ends in two digits, the flag and the number given to Initialise. This keeps the
    // position of each control apart, here 00, 10 and 11.
    for (const char *key : {"VolumeSplitterTop00", "VolumeSplitterTop10", "VolumeSplitterTop11"})
        EXPECT_TRUE(settings.contains(QStringLiteral("ViewCharts"), QString::fromLatin1(key))) << key;

    // Dragged to the top, the chart pane keeps 1500 twips; below the X axis the volume pane keeps 780.
    QSignalSpy active(&control, &ctlPnFChart::ActiveChart);
    // The drop position is relative to the widget it lands on. The negative of the splitter's own
    // top therefore means the top edge of the control.
    control.dropSplitter(control.cmdVolumeSplitterControl(), -g(control.cmdVolumeSplitterControl()).top);
    EXPECT_EQ(g(control.picChartControl()).height, 1500);
    EXPECT_EQ(active.count(), 1);
    // 5000 twips down from the volume pane's top lies far below the X axis, so the lower bound
    // decides.
    control.dropSplitter(control.picVolumeControl(), 5000);
    EXPECT_EQ(g(control.picVolumeControl()).height, 780);

    // A stored half places the splitter's bar halfway down, the volume pane below it, before
    // the bounds apply; the position read back is the one stored.
    SettingsStore::corvane().setValue(QStringLiteral("ViewCharts"), QStringLiteral("VolumeSplitterTop00"),
                                      QStringLiteral("0.5"));
    control.Display();
    // From the chart's top to the X axis is 5970 twips here. Half puts the splitter at 2985, and
    // the volume pane gets 5970 - 2985 - 60 - 30 = 2895.
    const double span = g(control.picXAxisControl()).top - g(control.picChartControl()).top;
    EXPECT_EQ(g(control.cmdVolumeSplitterControl()).top, qRound(span * 0.5));
    EXPECT_EQ(g(control.picVolumeControl()).height, span - qRound(span * 0.5) - 60 - 30);
    EXPECT_FLOAT_EQ(control.GetVolumeSplitterPos(), float(qRound(span * 0.5) / span));
    // Displaying writes the position back, and it is read here through a store object made before
    // the change, so both objects see the same settings.
    EXPECT_NEAR(settings.value(QStringLiteral("ViewCharts"), QStringLiteral("VolumeSplitterTop00")).toDouble(),
                control.GetVolumeSplitterPos(), 1e-6);

    // A text that is no number puts the splitter at the top.
    SettingsStore::corvane().setValue(QStringLiteral("ViewCharts"), QStringLiteral("VolumeSplitterTop00"),
                                      QStringLiteral("abc"));
    control.Display();
    EXPECT_EQ(g(control.picChartControl()).height, 1500);
}

TEST_F(ChartControlTest, SplitterDroppedOnTheScrolledChartUsesTheVisiblePosition)
{
    loadChart();
    host.loaded = true;
    // At 300 % the surface is taller than its pane, which gives the scroll bar the range it needs
    // to accept 40.
    control.chartDisplay()->SetZoom(300);
    host.ZoomChanged();
    control.vsvChartControl()->verticalScrollBar()->setValue(40);   // 600 twips
    ASSERT_EQ(control.viewport().scrollTop, 600);
    const int refreshesBefore = host.checkZoom;
    control.dropSplitter(control.vsdChartControl(), 2700);
    // A drop on the chart is measured on the whole surface, so the 600 twips scrolled out of sight
    // are taken off: 2700 becomes 2100 in the control. Without that the splitter would land too
    // low by the scrolled distance.
    EXPECT_EQ(g(control.cmdVolumeSplitterControl()).top, 2700 - 600);
    EXPECT_EQ(g(control.picVolumeControl()).height, g(control.picXAxisControl()).top - (2700 - 600) - 60 - 30);
    EXPECT_EQ(host.checkZoom, refreshesBefore + 1);

    // A real drag: pressed on the bar, released over the volume pane.
    const double volumeTop = g(control.picVolumeControl()).top;
    const double splitterTop = g(control.cmdVolumeSplitterControl()).top;
    // Qt sends the release to the bar that took the press, in the bar's coordinates, so the
    // control has to find the pane under the pointer itself. The release point is 10 pixels, or
    // 150 twips, inside the volume pane.
    QTest::mousePress(control.cmdVolumeSplitterControl(), Qt::LeftButton, {}, QPoint(5, 2));
    QTest::mouseRelease(control.cmdVolumeSplitterControl(), Qt::LeftButton, {},
                        QPoint(5, qRound((volumeTop - splitterTop) / 15) + 10));
    // The splitter's new top is the release point, from which the bar and the gap are taken off.
    // The tolerance covers a little over one pixel of rounding.
    EXPECT_NEAR(g(control.picVolumeControl()).height, g(control.picXAxisControl()).top - (volumeTop + 150) - 60 - 30,
                20);
}

TEST_F(ChartControlTest, AxesFollowTheScrolledChart)
{
    loadChart();
    control.chartDisplay()->SetZoom(400);
    host.ZoomChanged();
    control.vsvChartControl()->horizontalScrollBar()->setValue(20);
    control.vsvChartControl()->verticalScrollBar()->setValue(30);
    // The frames move against the scroll by 15 twips a pixel: 20 pixels across give -300 and 30
    // down give -450. The volume frame sits a further 15 to the left.
    EXPECT_EQ(g(control.picXAxisFrameControl()).left, -300);
    EXPECT_EQ(g(control.picVolumeFrameControl()).left, -315);
    EXPECT_EQ(g(control.picYAxisFrameControl()).top, -450);
    control.RefreshScrollWorkaround();
    // Refreshing must leave the user's scroll position as it was.
    EXPECT_EQ(control.vsvChartControl()->verticalScrollBar()->value(), 30);
}

TEST_F(ChartControlTest, YAxisTitleFollowsTheChartKind)
{
    CorvaneGen::gsCurrencySymbol = QStringLiteral("$");
    options.bShowCurrencySymbol = true;
    // Initialise writes the title itself, so it is run again to pick up the currency symbol set
    // above.
    control.Initialise(nullptr, false, 0);
    EXPECT_EQ(control.lblYAxis1Control()->text(), QStringLiteral("Price"));
    EXPECT_EQ(control.lblYAxis2Control()->text(), QStringLiteral("($)"));
    control.DisplayYAxisTitle(true);
    EXPECT_EQ(control.lblYAxis1Control()->text(), QStringLiteral("Value"));
    EXPECT_EQ(control.lblYAxis2Control()->text(), QStringLiteral("(%)"));
    options.bShowCurrencySymbol = false;
    control.DisplayYAxisTitle(false);
    EXPECT_EQ(control.lblYAxis2Control()->text(), QString());
    // For this control the title is a ratio without a unit, even though the same argument gave
    // Value and (%) before.
    control.Initialise(nullptr, true, 1);
    control.DisplayYAxisTitle(true);
    EXPECT_EQ(control.lblYAxis1Control()->text(), QStringLiteral("Ratio"));
    EXPECT_EQ(control.lblYAxis2Control()->text(), QString());
}

TEST_F(ChartControlTest, PointingSelectsTheBoxAndMarksIt)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    QSignalSpy values(&control, &ctlPnFChart::BoxValueChanged);
    QSignalSpy active(&control, &ctlPnFChart::ActiveChart);
    pointAt(8, 15);
    const BoxSelection selection = control.CurrentSelection();
    ASSERT_TRUE(selection.bSelected);
    EXPECT_EQ(selection.nColumn, 8);
    EXPECT_EQ(selection.dblValue, 15);
    // -1 means that no note's text box is involved; the index changes only while a note is being
    // resized or its menu is open.
    EXPECT_EQ(selection.nNoteIndex, -1);
    // A lower bound, because the number of move events Qt delivers is not fixed; the last text is
    // what counts.
    ASSERT_GE(values.count(), 1);
    EXPECT_TRUE(values.last().at(0).toString().endsWith(CorvaneGen::FormatValue(15.0, false, false)));
    EXPECT_GE(active.count(), 1);

    // The closes 10 to 20 on a one-point box: the grid runs from 5 (five squares below 10) to 20,
    // fifteen squares, and with so few the margin above is 30 squares: 45 squares share the
    // surface's height. Across, the 5 columns rounded to 5 and 30 margin columns on each side give
    // squares wider than that, so the height decides and a square is a 45th of the surface's height.
    // Within what the surface's whole-number extents and single precision leave over.
    const DrawSurface &s = *control.surfaces().chart;
    // For a surface 4500 twips high a square is 100, so the marker of column 8 would start at 700
    // and be 100 wide.
    const double square = s.height() / 45.0;
    const double rounding = square * 1e-4;
    EXPECT_TRUE(control.highlight().visible);
    // Column 8 starts seven squares from the left edge.
    EXPECT_NEAR(control.highlight().x1, 7 * square, 7 * rounding);
    // For the marker x2 holds its width, one square, and not its right edge.
    EXPECT_NEAR(control.highlight().x2, square, rounding);
    EXPECT_NEAR(selection.sngBoxSize, square, rounding);
    EXPECT_TRUE(control.crosshairV().visible);
    // The X axis pane starts 15 twips left of the chart pane, at 825 against 840, so its line
    // needs that much added to stand under the chart's line. The Y axis needs no such shift.
    EXPECT_NEAR(control.xAxisCrosshair().x1, control.crosshairV().x1 + 15, 1e-9);
    EXPECT_NEAR(control.yAxisCrosshair().y1, control.crosshairH().y1, 1e-9);

    // Leaving for an axis clears the value and the markers; the focus keeps the selection.
    QTest::mouseMove(control.vsdXAxisControl(), QPoint(10, 10));
    // The empty text tells listeners that no box is pointed at. The selection goes too, although
    // the control still has the mouse-over focus.
    EXPECT_EQ(values.last().at(0).toString(), QString());
    EXPECT_FALSE(control.highlight().visible);
    EXPECT_FALSE(control.CurrentSelection().bSelected);
}

TEST_F(ChartControlTest, NoMarkersWhenTheOptionsAreOffAndNoSelectionInZoomMode)
{
    loadChart();
    options.bHighlightSelectedBox = false;
    options.bShowCrosshair = false;
    pointAt(8, 15);
    EXPECT_TRUE(control.CurrentSelection().bSelected);
    EXPECT_FALSE(control.highlight().visible);
    EXPECT_FALSE(control.crosshairH().visible);

    // In zoom mode pointing still reports the value under the pointer but selects no box, so box
    // and note commands have nothing to act on.
    host.mode = IChartControlHost::MouseMode::Zoom;
    QSignalSpy values(&control, &ctlPnFChart::BoxValueChanged);
    pointAt(9, 14);
    EXPECT_FALSE(control.CurrentSelection().bSelected);
    ASSERT_EQ(values.count(), 2);   // the corner's empty text, then the value
    EXPECT_FALSE(values.last().at(0).toString().isEmpty());
}

TEST_F(ChartControlTest, TrendLineGestureAndPopupMenu)
{
    loadChart();
    const QPoint at = squareCentre(8, 15);
    QTest::mousePress(control.vsdChartControl(), Qt::LeftButton, {}, at);
    QTest::mouseMove(control.vsdChartControl(), at + QPoint(20, -10));
    // The drag drops the selection that pointing would have made.
    EXPECT_FALSE(control.CurrentSelection().bSelected);
    QTest::mouseRelease(control.vsdChartControl(), Qt::LeftButton, {}, at + QPoint(20, -10));
    EXPECT_EQ(host.gestures, (QStringList{QStringLiteral("down"), QStringLiteral("drag"), QStringLiteral("up")}));
    EXPECT_EQ(host.lineMenuStatus, 1);

    host.gestures.clear();
    // The right button goes through the same down and up as the left, and the menu comes on top of
    // that.
    QTest::mouseClick(control.vsdChartControl(), Qt::RightButton, {}, at);
    EXPECT_EQ(host.gestures, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
    EXPECT_EQ(host.popupMenus, 1);
}

TEST_F(ChartControlTest, ZoomClicksStepAroundThePoint)
{
    loadChart();
    host.mode = IChartControlHost::MouseMode::Zoom;
    const QPoint at = squareCentre(8, 15);
    QTest::mouseClick(control.vsdChartControl(), Qt::LeftButton, {}, at);
    // A left click multiplies the zoom by 1.5, so 100 becomes 150; a right click divides by it.
    EXPECT_EQ(control.chartDisplay()->Zoom(), 150);
    EXPECT_EQ(host.zoomChanged, 1);
    EXPECT_EQ(control.vsdChartControl()->mousePointer(), 99);

    control.chartDisplay()->SetZoom(999);
    QTest::mouseClick(control.vsdChartControl(), Qt::LeftButton, {}, at);
    // 999 * 1.5 would pass the limit and is held at 1000, which is still a change. The next click
    // changes nothing, so the host is not called and its count stays at 2.
    EXPECT_EQ(control.chartDisplay()->Zoom(), 1000);
    QTest::mouseClick(control.vsdChartControl(), Qt::LeftButton, {}, at);
    EXPECT_EQ(control.chartDisplay()->Zoom(), 1000);
    EXPECT_EQ(host.zoomChanged, 2);

    // From 1000 the right button gives 667.
    QTest::mouseClick(control.vsdChartControl(), Qt::RightButton, {}, at);
    EXPECT_EQ(control.chartDisplay()->Zoom(), 667);

    // Its squares are far wider than 30 twips at 100 %, so 100 is the smallest zoom.
    const int32_t minimum = 100;
    EXPECT_EQ(control.chartDisplay()->MinimumZoom(), minimum);
    control.chartDisplay()->SetZoom(minimum);
    const int changes = host.zoomChanged;
    QTest::mouseClick(control.vsdChartControl(), Qt::RightButton, {}, at);
    EXPECT_EQ(control.chartDisplay()->Zoom(), minimum);
    EXPECT_EQ(host.zoomChanged, changes);

    QTest::mouseClick(control.vsdChartControl(), Qt::MiddleButton, {}, at);
    // The middle button calls the host even though the zoom is already at the minimum, unlike the
    // right button just before.
    EXPECT_EQ(control.chartDisplay()->Zoom(), minimum);
    EXPECT_EQ(host.zoomChanged, changes + 1);
}

TEST_F(ChartControlTest, BoxInformationDescribesTheBoxAndItsColumn)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    pointAt(7, 14);
    ASSERT_TRUE(control.CurrentSelection().bSelected);
    control.ShowBoxInfo();
    const QString text = control.boxInfoForm()->text();
    EXPECT_TRUE(control.boxInfoForm()->isVisible());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Value: ") + CorvaneGen::FormatValue(14.0))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nDate: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Box Size: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Column Price Range: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Column Volume: "))) << text.toStdString();
    // The text is wrapped to at most 4100 twips; the extra 15 allow for rounding up to a whole
    // pixel.
    EXPECT_LE(control.boxInfoForm()->widthTwips(), 4100 + 15);

    // The pointer on the popup's text hides the popup.
    auto *infoText = control.boxInfoForm()->findChild<QPlainTextEdit *>(QStringLiteral("txtInfo"));
    ASSERT_NE(infoText, nullptr);
    // The move goes to the viewport because that is the widget that receives mouse events in a Qt
    // scroll area.
    QTest::mouseMove(infoText->viewport(), QPoint(5, 5));
    EXPECT_FALSE(control.boxInfoForm()->isVisible());
    control.ShowBoxInfo();

    // A box above the chart's columns has no date: value, box size and a line break only.
    pointAt(2, 12);
    control.ShowBoxInfo();
    EXPECT_EQ(control.boxInfoForm()->text().count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(control.boxInfoForm()->text().contains(QStringLiteral("Box Size: ")));

    // Losing the mouse-over focus hides the popup and drops the selection.
    control.setHasMouseOverFocus(false);
    EXPECT_FALSE(control.boxInfoForm()->isVisible());
    EXPECT_FALSE(control.CurrentSelection().bSelected);
    // Without a selection the request is ignored, so the popup stays hidden.
    control.ShowBoxInfo();
    EXPECT_FALSE(control.boxInfoForm()->isVisible());
}

TEST_F(ChartControlTest, BoxInformationStandsBesideThePointOrUnderTheNotePreview)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    pointAt(7, 14);
    BoxSelection at = control.CurrentSelection();
    control.ShowBoxInfo();
    const frmInfo *info = control.boxInfoForm();
    // The popup stands 90 twips below the selection's screen position and 90 to the right of the
    // box. Window positions are whole pixels, hence the tolerance of 15.
    EXPECT_NEAR(info->topTwips(), at.nScreenY + 90, 15);
    EXPECT_NEAR(info->leftTwips(), at.sngBoxSize + at.nScreenX + 90, 15);

    // With the note preview showing, the box information sits 45 twips under it.
    double date = 0;
    int32_t offset = 0;
    // Gives the date and offset under which notes of column 8 are kept. The note has to be stored
    // before pointing, since the preview is looked up when the pointer reaches the box.
    control.Chart()->GetDate(8, date, offset);
    host.memoryNotes.SaveNote(date, offset, 15, -1, QStringLiteral("note"));
    pointAt(8, 15);
    ASSERT_TRUE(control.noteInfoForm()->isVisible());
    control.ShowBoxInfo();
    const frmInfo *note = control.noteInfoForm();
    EXPECT_NEAR(info->topTwips(), note->topTwips() + note->heightTwips() + 45, 15);
    EXPECT_EQ(info->leftTwips(), note->leftTwips());
}

// The box details and the comment editor keep to the screen the chart is on, wherever that
// screen stands among the others: beside the box, or flipped where they would pass its edge.
TEST(ChartControlPlacementTest, PopupsKeepToTheScreenTheChartIsOn)
{
    struct Case
    {
        const char *name;
        QRect screen;   // pixels
        QPoint box;     // pixels
        QPoint expected;
    };
    // Beside the box means box + 150 + 90 across and box + 90 down. For the first case that is
    // 15240, and 3000 more passes the screen's edge at 15360, so it flips to 15000 - 90 - 3000 =
    // 11910. Down, 10590 + 1500 passes 11520, giving 10500 - 90 - 1500 = 8910. The last screen's
    // right edge is 0, so -1260 + 3000 flips as well.
    const Case cases[] = {
        {"near the primary screen's corner", QRect(0, 0, 1024, 768), QPoint(1000, 700), QPoint(11910, 8910)},
        {"on a screen right of the primary one", QRect(1024, 0, 1280, 1024), QPoint(1100, 700), QPoint(16740, 10590)},
        {"near that screen's corner", QRect(1024, 0, 1280, 1024), QPoint(2250, 1000), QPoint(30660, 13410)},
        {"on a screen left of the primary one", QRect(-1280, 0, 1280, 1024), QPoint(-100, 500), QPoint(-4590, 7590)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoxSelection selection;
        selection.bSelected = true;
        selection.nScreenX = c.box.x() * 15;
        selection.nScreenY = c.box.y() * 15;
        selection.sngBoxSize = 150;
        EXPECT_EQ(ctlPnFChart::besideBox(selection, 3000, 1500, c.screen), c.expected);
    }
}

TEST_F(ChartControlTest, AlwaysShownBoxInformationFollowsTheSelection)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    host.alwaysShowBoxInfo = true;
    pointAt(7, 14);
    EXPECT_TRUE(control.boxInfoForm()->isVisible());
    // The switch is asked for at each move to a box, so turning it off takes effect at the next
    // one.
    host.alwaysShowBoxInfo = false;
    pointAt(8, 15);
    EXPECT_FALSE(control.boxInfoForm()->isVisible());
}

TEST_F(ChartControlTest, NoteCommandsNeedASelectedBox)
{
    loadChart();
    control.AddNote();
    control.EditNote();
    control.ResizeNote();
    bool asked = false;
    // The handler notes that it was asked and answers yes, so the deletion can only have been
    // stopped before the question.
    control.setQuestionHandler([&](const QString &, const QString &) { return asked = true; });
    control.DeleteNote();
    EXPECT_FALSE(host.editor.open);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(control.NoteExists());
    EXPECT_EQ(control.NoteIndex(), 0);
    EXPECT_TRUE(host.memoryNotes.calls.isEmpty());
}

TEST_F(ChartControlTest, NoteEditorStoresTheNoteAtTheBoxItWasOpenedFor)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    pointAt(8, 15);
    const BoxSelection at = control.CurrentSelection();
    control.AddNote();
    ASSERT_TRUE(host.editor.open);
    EXPECT_EQ(host.editor.text, QString());
    EXPECT_EQ(host.editor.top, at.nScreenY + 90);
    EXPECT_EQ(host.editor.left, qRound(at.sngBoxSize + at.nScreenX + 90));
    EXPECT_TRUE(control.noteEditorOpen());

    // The selection stands still while the editor is open.
    pointAt(9, 14);
    // Were the selection to follow the pointer, the text would be saved to column 9 instead of the
    // box the editor was opened for.
    EXPECT_EQ(control.CurrentSelection().nColumn, 8);
    host.editor.text = QStringLiteral("Breakout");
    control.SaveNote();
    EXPECT_FALSE(control.noteEditorOpen());
    EXPECT_FALSE(host.editor.open);
    ASSERT_EQ(host.memoryNotes.notes.size(), 1u);
    EXPECT_EQ(host.memoryNotes.notes[0].value, 15);
    // With the editor closed the selection follows the pointer again, so the box has to be pointed
    // at anew before its note can be asked for.
    pointAt(8, 15);
    EXPECT_TRUE(control.NoteExists());
    EXPECT_EQ(control.NoteIndex(), 1);

    control.EditNote();
    EXPECT_EQ(host.editor.text, QStringLiteral("Breakout"));
    control.SaveNote();
    // Adding begins no edit; saving always ends one.
    EXPECT_EQ(host.memoryNotes.calls,
              (QStringList{QStringLiteral("end"), QStringLiteral("begin"), QStringLiteral("end")}));

    control.ResizeNote();
    EXPECT_TRUE(control.resizingNote());
    // Resizing puts the note's own index into the selection, which was -1 from pointing alone.
    EXPECT_EQ(control.CurrentSelection().nNoteIndex, 1);
    EXPECT_EQ(host.memoryNotes.calls.last(), QStringLiteral("resize 1"));

    // A text that cannot be stored is not dropped without a word.
    QStringList told;
    // The handler takes the place of a message box, which would otherwise wait for an answer.
    control.setMessageHandler([&told](const QString &text, const QString &) { told << text; });
    host.memoryNotes.storable = false;
    pointAt(9, 14);
    control.AddNote();
    host.editor.text = QStringLiteral("Lost?");
    control.SaveNote();
    EXPECT_EQ(told.size(), 1);
    host.memoryNotes.storable = true;
    pointAt(8, 15);

    control.setQuestionHandler([](const QString &, const QString &) { return false; });
    // The note is erased only if the question is answered with yes; a refusal leaves it stored.
    control.DeleteNote();
    EXPECT_EQ(host.memoryNotes.notes.size(), 1u);
    control.setQuestionHandler([](const QString &, const QString &) { return true; });
    control.DeleteNote();
    EXPECT_TRUE(host.memoryNotes.notes.empty());
}

TEST_F(ChartControlTest, NotePreviewShowsTheNoteOfThePointedBox)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    double date = 0;
    int32_t offset = 0;
    control.Chart()->GetDate(8, date, offset);
    host.memoryNotes.SaveNote(date, offset, 15, -1, QStringLiteral("first"));
    host.memoryNotes.SaveNote(date, offset, 14, -1, QStringLiteral("second"));

    pointAt(8, 15);
    EXPECT_TRUE(control.noteInfoForm()->isVisible());
    EXPECT_EQ(control.noteInfoForm()->text(), QStringLiteral("first"));
    // Goes straight from one box to the next without the corner, so the preview must change its
    // text while it is already showing.
    QTest::mouseMove(control.vsdChartControl(), squareCentre(8, 14));
    EXPECT_EQ(control.noteInfoForm()->text(), QStringLiteral("second"));
    pointAt(9, 14);
    EXPECT_FALSE(control.noteInfoForm()->isVisible());

    // With this option on, the same box that showed a preview before shows none.
    options.bDisplayComments = true;
    pointAt(8, 15);
    EXPECT_FALSE(control.noteInfoForm()->isVisible());
}

TEST_F(ChartControlTest, NoteTextBoxesMoveByTheirGrabPointAndOpenTheNoteMenu)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    // The parent owns the boxes and deletes them with the chart surface. Positions are therefore
    // in surface pixels, the same as the drop points below.
    auto *first = new QWidget(control.vsdChartControl());
    auto *second = new QWidget(control.vsdChartControl());
    first->setGeometry(40, 40, 80, 40);
    second->setGeometry(200, 100, 80, 40);
    // The control learns which note a text box belongs to from this property, and passes the
    // number on when the box is moved or its menu opened.
    first->setProperty("noteIndex", 3);
    second->setProperty("noteIndex", 4);
    for (QWidget *box : {first, second}) {
        control.registerNoteTextBox(box);
        box->show();
    }

    // Dragged by an inner point and dropped on the chart: that point lands under the pointer.
    QTest::mouseMove(first, QPoint(20, 10));
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(120, 60));
    // The box started at 40, 40, was held at 20, 10 and let go at 120, 60: 40 + 120 - 20 = 140 and
    // 40 + 60 - 10 = 90. The move is announced before the new place is stored.
    EXPECT_EQ(first->pos(), QPoint(140, 90));
    EXPECT_EQ(host.memoryNotes.calls, (QStringList{QStringLiteral("moved 3"), QStringLiteral("stored 3")}));

    // Dropped on another note's text box: measured on that box.
    QTest::mouseMove(first, QPoint(5, 5));
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
    // Turns a point 30, 20 inside the second box into the first box's coordinates, as the release
    // is sent to the box being dragged. Less the grab point of 5, 5 the first box ends 25, 15
    // inside the second.
    const QPoint onSecond = second->pos() + QPoint(30, 20) - first->pos();
    QTest::mouseRelease(first, Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(first->pos(), second->pos() + QPoint(25, 15));

    // A right click ends a resize and opens the menu for this note; then the index is -1 again.
    pointAt(8, 15);
    control.ResizeNote();
    host.memoryNotes.calls.clear();
    QTest::mouseClick(second, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(control.resizingNote());
    // Number and flag come from the text box that was clicked: the note store is empty in this
    // test, and the selected box is another one.
    EXPECT_EQ(host.menuNoteIndex, 4);
    EXPECT_TRUE(host.menuNoteExists);
    EXPECT_EQ(control.CurrentSelection().nNoteIndex, -1);
}

TEST_F(ChartControlTest, TrendLineHandlesActOnTheLeftButtonAlone)
{
    loadChart();
    // Shown by hand because no trend line is selected here that would bring up its handles.
    QWidget *handle = control.picHandleControl(1);
    handle->show();
    QSignalSpy active(&control, &ctlPnFChart::ActiveChart);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(handle, QPoint(3, 3));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mousePress(handle, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseRelease(handle, Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(host.gestures, (QStringList{QStringLiteral("start"), QStringLiteral("resize 1"), QStringLiteral("end")}));
    // One signal for each of the five mouse events, so the right button still makes the chart the
    // active one while it starts no resize.
    EXPECT_GE(active.count(), 5);
}

TEST_F(ChartControlTest, PaintsTheChartToAnImage)
{
    loadChart();
    control.setHasMouseOverFocus(true);
    pointAt(8, 15);
    const QImage image = control.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(control.highlight().visible);
    control.ShowBoxInfo();
    const QImage popup = control.boxInfoForm()->grab().toImage();
    // More than three text lines high, which shows that the popup grew to fit its text.
    EXPECT_GT(popup.height(), 3 * control.boxInfoForm()->fontMetrics().height());
    // Setting the variable to a file name keeps both pictures for viewing by eye. With out.png the
    // popup goes to out.png.info.png; without the variable nothing is written.
    if (qEnvironmentVariableIsSet("CHARTCTL_GRAB")) {
        image.save(qEnvironmentVariable("CHARTCTL_GRAB"));
        popup.save(qEnvironmentVariable("CHARTCTL_GRAB") + QStringLiteral(".info.png"));
    }
}

} // namespace
