/*
 * Lays out a chart made of five drawing surfaces (chart, two axes, volume and volume axis) and
 * turns mouse input over them into box selection, zooming, trend-line work and notes. Positions
 * are kept in twips: UserControl_Resize and ChartResized compute them, and applyGeometry converts
 * them to pixels and places the widgets. Initialise builds the model and its display and needs
 * m_host to be set before it. Scrolling goes through m_viewport, which the scroll bars and the
 * axis frames both follow. The box under the pointer is held in m_selection, which the information
 * pop-ups and the note commands read, and m_noteEditorOpen freezes it while a note is edited.
 */
#include "charting/windows/ctlPnFChart.h"

#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/DrawingMath.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/windows/IChartNoteCommands.h"
#include "charting/windows/frmInfo.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/SettingsStore.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using DrawingMath::rnd;

namespace {

// The sizes below are in twips. At 15 twips to the pixel the y-axis pane of 810 is 54 pixels wide
// and the smallest volume pane of 780 is 52 pixels high.
constexpr double twips = ChartSurfaceWidget::twipsPerPixel;
constexpr double paneBorder = 15;          // one pixel
constexpr double yAxisPaneWidth = 810;
constexpr double xAxisPaneHeight = 780;
constexpr double volumeMinimum = 780;
constexpr double fillerHeight = 90;
constexpr double splitterHeight = 60;
constexpr double chartMinimum = 1500;
constexpr int32_t maximumZoom = 1000;

const QString sectionViewCharts = QStringLiteral("ViewCharts");
const QString keyVolumeSplitterTop = QStringLiteral("VolumeSplitterTop");

int px(double value)
{
    // Rounds to the nearest pixel instead of cutting off, so negative scroll offsets round like
    // positive ones: 100 twips are 6.67 pixels and give 7, and -100 give -7.
    return static_cast<int>(std::lround(value / twips));
}

void place(QWidget *widget, const ctlPnFChart::Geometry &g, double offset = 0)
{
    // A frame's children are placed from its outer corner, border included. Inner frames are
    // therefore passed paneBorder as offset, so that their position 0 lies just inside the
    // one-pixel line.
    widget->setGeometry(px(g.left + offset), px(g.top + offset), px(g.width), px(g.height));
}

QFrame *borderedPane(QWidget *parent, const QColor &background)
{
    auto *pane = new QFrame(parent);
    pane->setFrameShape(QFrame::Box);
    pane->setLineWidth(1);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, background);
    pane->setPalette(palette);
    pane->setAutoFillBackground(true);
    return pane;
}

QWidget *plainFrame(QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setAutoFillBackground(true);
    return frame;
}

QString shortDate(double date)
{
    return QLocale::system().toString(OleDate::toDate(date), QLocale::ShortFormat);
}

} // namespace

ctlPnFChart::ctlPnFChart(QWidget *parent)
    : QWidget(parent)
{
    m_selection = BoxSelection{};
    createChildren();
    // 464 by 368 pixels. Qt holds back the resize event of a hidden widget until it is shown, so
    // the first layout comes then, unless something calls UserControl_Resize earlier.
    resize(px(6960), px(5520));
}

ctlPnFChart::~ctlPnFChart()
{
    // Called explicitly so that the model's Terminate runs and the display goes before the model
    // it refers to.
    terminateChart();
}

// Builds the widgets once, wires their signals and sets the fixed part of the geometry. Heights
// and widths that depend on the control's size stay 0 here and are filled in by
// UserControl_Resize. The child widgets belong to their Qt parents, so nothing here is deleted by
// hand.
void ctlPnFChart::createChildren()
{
    const QColor window = palette().color(QPalette::Window);
    picYAxis = borderedPane(this, Qt::white);
    picYAxisFrame = plainFrame(picYAxis);
    vsdYAxis = new ChartSurfaceWidget(&m_sYAxis, picYAxisFrame);
    picVolumeYAxisFrame = plainFrame(picYAxis);
    vsdVolumeYAxis = new ChartSurfaceWidget(&m_sVolumeYAxis, picVolumeYAxisFrame);
    picVolumeFiller = plainFrame(picYAxis);

    picChart = borderedPane(this, Qt::white);
    vsvChart = new QScrollArea(picChart);
    vsvChart->setFrameShape(QFrame::NoFrame);
    vsvChart->setWidgetResizable(false);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it and moves it when scrolling.
    picChartFrame = plainFrame(nullptr);
    vsdChart = new ChartSurfaceWidget(&m_sChart, picChartFrame);
    vsvChart->setWidget(picChartFrame);
    lblError = new QLabel(vsdChart);
    lblError->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblError->setWordWrap(true);
    // The label covers part of the chart surface. Without this attribute it would take the mouse
    // events that the surface needs there.
    lblError->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The loop variable is a reference to the array's pointer, so each new widget is stored in
    // picHandle, where eventFilter looks it up by address.
    for (QWidget *&handle : picHandle) {
        handle = new QWidget(vsdChart);
        handle->setFixedSize(px(75), px(75));
        handle->setCursor(Qt::SizeAllCursor);
        QPalette palette = handle->palette();
        palette.setColor(QPalette::Window, Qt::black);
        handle->setPalette(palette);
        handle->setAutoFillBackground(true);
        handle->setMouseTracking(true);
        handle->installEventFilter(this);
        handle->hide();
    }

    picXAxis = borderedPane(this, Qt::white);
    picXAxisFrame = plainFrame(picXAxis);
    vsdXAxis = new ChartSurfaceWidget(&m_sXAxis, picXAxisFrame);
    picVolume = borderedPane(this, window);
    picVolumeFrame = plainFrame(picVolume);
    vsdVolume = new ChartSurfaceWidget(&m_sVolume, picVolumeFrame);

    cmdVolumeSplitter = new QWidget(this);
    cmdVolumeSplitter->setCursor(Qt::SizeVerCursor);
    cmdVolumeSplitter->installEventFilter(this);
    picCorner = plainFrame(this);
    // Mouse tracking reports moves without a pressed button. MouseMove relies on them to drop the
    // selection when the pointer passes over the corner.
    picCorner->setMouseTracking(true);
    picCorner->installEventFilter(this);
    lblYAxis1 = new QLabel(picCorner);
    lblYAxis2 = new QLabel(picCorner);
    lblXAxis = new QLabel(picCorner);
    lblYAxis2->setText(QStringLiteral("($)"));

    // The markers are members of the control and are registered by address. ProcessSelection and
    // hideMarkers change their fields in place and then call update on the surfaces to have the
    // change painted.
    vsdChart->addMarker(&m_highlight);
    vsdChart->addMarker(&m_crosshairV);
    vsdChart->addMarker(&m_crosshairH);
    vsdVolume->addMarker(&m_volumeCrosshair);
    vsdXAxis->addMarker(&m_xAxisCrosshair);
    vsdYAxis->addMarker(&m_yAxisCrosshair);
    m_highlight.filled = true;

    // The chart surface has its own move handler, which selects the box under the pointer. The
    // other four surfaces share MouseMove, which clears the selection.
    connect(vsdChart, &ChartSurfaceWidget::mouseMoved, this,
            [this](int buttons, int, double x, double y) { chartMouseMove(buttons, x, y); });
    connect(vsdChart, &ChartSurfaceWidget::mousePressed, this, &ctlPnFChart::chartMouseDown);
    connect(vsdChart, &ChartSurfaceWidget::mouseReleased, this, &ctlPnFChart::chartMouseUp);
    connect(vsdVolume, &ChartSurfaceWidget::mousePressed, this,
            [this](int button, int, double, double) { volumeMouseDown(button); });
    for (ChartSurfaceWidget *surface : {vsdVolume, vsdVolumeYAxis, vsdXAxis, vsdYAxis})
        connect(surface, &ChartSurfaceWidget::mouseMoved, this,
                [this, surface](int, int, double, double) { MouseMove(surface); });
    for (QScrollBar *bar : {vsvChart->horizontalScrollBar(), vsvChart->verticalScrollBar()}) {
        // pushScrollPosition sets m_scrolling while it moves the bars itself. Without that test
        // its first setValue would come back here and overwrite m_viewport with the other bar's
        // old value before that one had been set.
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_scrolling)
                return;
            m_viewport.scrollLeft = vsvChart->horizontalScrollBar()->value() * twips;
            m_viewport.scrollTop = vsvChart->verticalScrollBar()->value() * twips;
            vsvChart_Scroll();
        });
        // The scrollable area learns the surface's new size: the position set before applies now.
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            if (!m_scrolling)
                Scroll();
        });
    }

    // Creation, in the order the control lays its children out.
    m_notPainted = true;
    m_displayVolume = true;
    lblXAxis->setText(Language::GetString(73, QString()));
    lblError->setText(Language::GetString(74, QString()));
    lblYAxis1->setText(Language::GetString(78, QString()));

    // The values are left, top, width, height and visible. A height of 0 is a place for
    // UserControl_Resize to fill.
    m_gYAxis = {0, 0, yAxisPaneWidth, 0, true};
    m_gChart.top = m_gYAxis.top;
    // 0 + 810 + 30 puts the chart pane at 840 twips, which is pixel 56. The x-axis pane starts 15
    // twips further left, at 825, and ProcessSelection makes up for that pixel when it places the
    // crosshairs.
    m_gChart.left = m_gYAxis.left + m_gYAxis.width + 30;
    m_gXAxis = {m_gChart.left - 15, 0, 0, xAxisPaneHeight, true};
    const double yAxisInner = yAxisPaneWidth - 2 * paneBorder;
    m_gVolumeFiller = {0, 0, yAxisInner, fillerHeight, true};
    // (810 - 780) / 2 gives a border of 15 twips, used to set the corner in from the pane's edge.
    m_yAxisBorder = static_cast<int16_t>(rnd((m_gYAxis.width - yAxisInner) / 2));
    m_gVolume = {m_gChart.left, 0, 0, volumeMinimum, true};
    m_gSplitter = {m_gVolume.left, 0, 0, splitterHeight, true};
    m_gCorner.height = xAxisPaneHeight - 2 * paneBorder + 15;
    m_gCorner.width = yAxisInner + 30 + 45;
    m_gCorner.left = m_yAxisBorder + 15;
    m_gChartFrame = m_gYAxisFrame = m_gXAxisFrame = m_gVolumeYAxisFrame = Geometry{};
    // The -15 cancels the border offset that place adds, so the frame starts at pixel 0 of the
    // volume pane, on top of its border line. vsvChart_Scroll subtracts the same 15.
    m_gVolumeFrame = {-15, 0, 0, 0, true};
    m_crosshairV.y1 = m_volumeCrosshair.y1 = m_xAxisCrosshair.y1 = 0;
    m_crosshairH.x1 = m_yAxisCrosshair.x1 = 0;
    m_sXAxis.setHeight(xAxisPaneHeight);
    m_sXAxis.setScaleHeight(5000);
    m_sVolume.setHeight(m_gVolume.height);
    m_sVolume.setScaleHeight(5000);
    m_gError = {0, 500, 0, 0, false};
    lblYAxis1->move(px(75), px(15));
    lblYAxis2->move(px(75), px(195));
    lblXAxis->move(px(435), px(510));
    for (QLabel *label : {lblYAxis1, lblYAxis2, lblXAxis})
        label->adjustSize();

    m_yAxisPane.innerWidth = yAxisInner;
    // Parented to this control, so Qt deletes both pop-ups with it. The methods below use them
    // without a null test in several places, hence they must exist from construction on.
    mfrmNoteInfo = new frmInfo(this);
    mfrmBoxInfo = new frmInfo(this);
}

// Hands out the addresses of members, so the result is good for as long as the control lives, and
// the display sees later size changes through it without being bound again.
ChartSurfaces ctlPnFChart::surfaces()
{
    return {&m_sChart, &m_sYAxis, &m_sXAxis, &m_sVolume, &m_sVolumeYAxis, &m_viewport,
            &m_xAxisPane, &m_yAxisPane, &m_volumePane};
}

// Answers in twips from the stored geometry rather than from the widget, so no pixel rounding
// comes in. For the inner frames the border offset that place adds is not included. A widget that
// is not in the list gives a default Geometry.
ctlPnFChart::Geometry ctlPnFChart::geometryOf(const QWidget *child) const
{
    const auto surfaceGeometry = [](const DrawSurface &s) {
        return Geometry{s.left(), s.top(), s.width(), s.height(), s.isVisible()};
    };
    if (child == picYAxis) return m_gYAxis;
    if (child == picYAxisFrame) return m_gYAxisFrame;
    if (child == picVolumeYAxisFrame) return m_gVolumeYAxisFrame;
    if (child == picVolumeFiller) return m_gVolumeFiller;
    if (child == picChart) return m_gChart;
    if (child == picChartFrame) return m_gChartFrame;
    if (child == picXAxis) return m_gXAxis;
    if (child == picXAxisFrame) return m_gXAxisFrame;
    if (child == picVolume) return m_gVolume;
    if (child == picVolumeFrame) return m_gVolumeFrame;
    if (child == cmdVolumeSplitter) return m_gSplitter;
    if (child == picCorner) return m_gCorner;
    if (child == lblError) return m_gError;
    if (child == vsvChart) return {0, 0, m_viewport.width, m_viewport.height, true};
    if (child == vsdChart) return surfaceGeometry(m_sChart);
    if (child == vsdYAxis) return surfaceGeometry(m_sYAxis);
    if (child == vsdXAxis) return surfaceGeometry(m_sXAxis);
    if (child == vsdVolume) return surfaceGeometry(m_sVolume);
    if (child == vsdVolumeYAxis) return surfaceGeometry(m_sVolumeYAxis);
    return {};
}

// ---- Model life ----

void ctlPnFChart::terminateChart()
{
    // The display was constructed on a reference to *m_chart, so it has to go first. Reversed, it
    // would for a moment refer to a destroyed model.
    m_display.reset();
    // Without a model there is nothing to end, so the method may be called repeatedly, as
    // Initialise and the destructor do.
    if (m_chart) {
        m_chart->Terminate();
        m_chart.reset();
    }
}

// Replaces model and display together. The order matters: the host prepares the model before its
// Initialise, the display is built on the finished model, and the host prepares the display after
// it has been bound to the surfaces. m_host is used without a test.
void ctlPnFChart::Initialise(std::shared_ptr<JetDatabase> rdb, bool vbRelStrength, int32_t vnRSIndex)
{
    m_database = std::move(rdb);
    m_relStrength = vbRelStrength;
    m_rsIndex = vnRSIndex;
    terminateChart();
    m_chart = std::make_unique<clsChart>();
    m_host->PrepareChart(*m_chart, m_database);
    m_chart->Initialise(m_relStrength, m_rsIndex, false);
    m_display = std::make_unique<ChartDisplay>(*m_chart);
    m_display->bind(surfaces(), this, &m_sPrinter, m_rsIndex);
    m_host->PrepareDisplay(*m_display);
    // The new model starts with the titles of a price or ratio chart. A bullish-percent chart
    // needs a further call with true.
    DisplayYAxisTitle(false);
}

void ctlPnFChart::ReInitialise()
{
    // m_database is copied into the by-value parameter before Initialise moves that parameter back
    // into the member, so the connection survives the round trip.
    Initialise(m_database, m_relStrength, m_rsIndex);
}

void ctlPnFChart::clearPicture()
{
    for (DrawSurface *surface : {&m_sChart, &m_sYAxis, &m_sXAxis, &m_sVolume, &m_sVolumeYAxis})
        surface->clear();
    hideError();
}

void ctlPnFChart::showNoChart(const QString &reason)
{
    // A fresh model comes first, so that chartHasPoints and the layout below answer for it and no
    // longer for the chart that was shown.
    ReInitialise();
    clearPicture();
    // The old chart's size and scroll position would keep the text out of sight.
    m_viewport.scrollLeft = 0;
    m_viewport.scrollTop = 0;
    // Called directly: the control's size has not changed, so Qt would send no resize event.
    UserControl_Resize();
    Scroll();
    // clearPicture has already hidden the label, so an empty reason leaves the pane blank.
    if (!reason.isEmpty())
        showError(reason);
}

// Builds a separate model with the same relative-strength settings but no database and no display.
// The caller owns it, and m_chart and m_display stay untouched.
std::unique_ptr<clsChart> ctlPnFChart::unshownModel()
{
    auto chart = std::make_unique<clsChart>();
    m_host->PrepareChart(*chart, nullptr);
    chart->Initialise(m_relStrength, m_rsIndex, false);
    return chart;
}

// The test to make before using m_display: AdjustZoom, volumeMouseDown and ProcessSelection use
// the display without a null test of their own because this answered true first.
bool ctlPnFChart::chartHasPoints() const
{
    return m_chart && m_display && !m_chart->noPoints();
}

// ---- Layout ----

void ctlPnFChart::paintEvent(QPaintEvent *)
{
    m_notPainted = false;
}

void ctlPnFChart::resizeEvent(QResizeEvent *)
{
    UserControl_Resize();
}

// Stacks the panes from the bottom up. For a control of 6960 by 5520 twips with a volume pane of
// 780, the x axis starts at 5520 - 780 = 4740, the volume pane at 4740 - 780 - 30 = 3930 and the
// splitter at 3930 - 60 = 3870. The chart gets 5520 - 780 - 30 - 780 - 60 = 3870, so it ends
// exactly where the splitter begins.
void ctlPnFChart::UserControl_Resize()
{
    const double W = width() * twips;
    const double H = height() * twips;
    m_gChart.width = W - m_gChart.left;
    m_gXAxis.top = H - m_gXAxis.height;
    m_gVolume.top = m_gXAxis.top - m_gVolume.height - 30;
    m_gVolume.width = W - m_gChart.left;
    m_gSplitter.top = m_gVolume.top - m_gSplitter.height;
    m_gSplitter.width = W - m_gChart.left;
    m_gXAxis.width = W - m_gChart.left;
    m_gYAxis.height = H - m_gYAxis.top;
    double h = rnd(H - m_gXAxis.height - 30);
    // Without the volume pane its height and the splitter's go to the chart, which then has 4710
    // twips in the example above.
    if (m_displayVolume)
        h = rnd(h - m_gVolume.height - m_gSplitter.height);
    // A control too low for its panes gives 0 or less here. The chart then keeps its last height
    // instead of taking a negative one.
    if (h > 0)
        m_gChart.height = h;
    m_gCorner.top = H - m_gCorner.height - m_yAxisBorder;
    m_viewport.width = m_gChart.width - 2 * paneBorder;
    m_viewport.height = m_gChart.height - 2 * paneBorder;
    ResizeErrorLabel();
    if (m_chart && m_display) {
        m_host->ClearLines();
        const int32_t z = m_display->Zoom();
        // At zoom 100 the surface is as high as the viewport, at 150 one and a half times as high.
        const double hs = rnd(m_viewport.height * z / 100.0);
        // Has to be taken before setHeight replaces the old height. A surface without a height yet
        // counts as unchanged, which avoids a division by zero.
        const float r = m_sChart.height() > 0 ? static_cast<float>(hs / m_sChart.height()) : 1.0f;
        m_sChart.setHeight(hs);
        // A chart that has been painted keeps its proportions: when the height goes from 2000 to
        // 3000, r is 1.5 and the width grows by the same factor. Without points, or before the
        // first paint, there is no width worth keeping and the viewport's is used.
        if (!m_chart->noPoints() && !m_notPainted)
            m_sChart.setWidth(m_sChart.width() * r);
        else
            m_sChart.setWidth(m_viewport.width * z / 100.0);
        m_sVolume.setWidth(m_sXAxis.width());
        ChartResized();
        if (z == 100) {
            m_viewport.scrollWidth = 100;
            m_viewport.scrollHeight = 100;
        }
    }
    m_viewport.scrollWidth = m_sChart.width();
    m_viewport.scrollHeight = m_sChart.height();
    applyGeometry();
}

// Derives everything that depends on the chart surface's size: the logical scales, the axis and
// volume surfaces, their frames and the crosshair ends. It reads m_sChart, so a changed chart size
// must be set there before the call.
void ctlPnFChart::ChartResized()
{
    DrawSurface &S = m_sChart;
    if (S.width() > 0) {
        // Both directions get the same number of logical units per twip, so squares stay square.
        // The width counts 20000 units, and the height follows in proportion up to 30000. A
        // surface of 6000 by 12000 twips would give 40000, so both are multiplied by 0.75 and the
        // scales become 15000 by 30000.
        double horizontal = 20000;
        double vertical = S.height() * (horizontal / S.width());
        if (vertical > 30000) {
            const float f = static_cast<float>(30000 / vertical);
            horizontal = f * horizontal;
            vertical = f * vertical;
        }
        S.setScaleWidth(rnd(horizontal));
        S.setScaleHeight(rnd(vertical));
    }
    const double yAxisInner = m_gYAxis.width - 2 * paneBorder;
    m_sYAxis.setWidth(yAxisInner);
    m_sYAxis.setHeight(S.height() + 15);
    // The y axis takes over the chart's scales, so that a logical y means the same height on both
    // surfaces.
    m_sYAxis.setScaleHeight(S.scaleHeight());
    m_sYAxis.setScaleWidth(S.scaleWidth());
    m_sVolumeYAxis.setWidth(yAxisInner);
    // With a volume pane of 780 this is 780 + 60 + 30 = 870 twips. The part above 780 is what
    // ExtraYAxisVolumeHeight returns.
    m_sVolumeYAxis.setHeight(m_gVolume.height + m_gSplitter.height + 30);
    m_gVolumeYAxisFrame.height = m_sVolumeYAxis.height();
    m_gVolumeYAxisFrame.width = m_sYAxis.width();
    m_sXAxis.setWidth(S.width() + 15);
    m_sXAxis.setScaleWidth(S.scaleWidth());
    m_gChartFrame.height = S.height();
    m_gChartFrame.width = S.width();
    m_gYAxisFrame.height = m_sYAxis.height();
    m_gYAxisFrame.width = m_sYAxis.width();
    m_gXAxisFrame.height = m_sXAxis.height();
    m_gXAxisFrame.width = m_sXAxis.width();
    m_gVolumeYAxisFrame.top = m_gSplitter.top - m_gSplitter.height;
    // The filler follows directly below the volume axis, so its top has to be computed after that
    // frame's top and height.
    m_gVolumeFiller.top = m_gVolumeYAxisFrame.top + m_gVolumeYAxisFrame.height;
    m_sVolume.setHeight(m_gVolume.height);
    m_sVolume.setWidth(m_sXAxis.width());
    // Volume pane and x axis share the chart's horizontal scale. Columns would no longer line up
    // if one of them kept an old value.
    m_sVolume.setScaleWidth(m_sXAxis.scaleWidth());
    m_gVolume.width = m_gChart.width;
    m_gVolumeFrame.width = m_gChartFrame.width;
    m_gVolumeFrame.height = m_sVolume.height();
    m_crosshairV.y2 = S.scaleHeight();
    m_crosshairH.x2 = S.scaleWidth();
    m_volumeCrosshair.y2 = m_sVolume.scaleHeight();
    m_xAxisCrosshair.y2 = m_sXAxis.scaleHeight();
    m_yAxisCrosshair.x2 = m_sYAxis.scaleWidth();
    applyGeometry();
}

// The surfaces passed in are not needed: the control has one set, the one that surfaces returns.
void ctlPnFChart::ChartResized(const ChartSurfaces &)
{
    ChartResized();
}

void ctlPnFChart::SetZoom(const ChartSurfaces &surfaces, int32_t zoom)
{
    ChartDisplayHost::SetZoom(surfaces, zoom);
    // The axes and the volume pane take their sizes from the chart surface, so this has to follow
    // the base class call. The scroll extent is then read from the same surface.
    ChartResized();
    m_viewport.scrollWidth = m_sChart.width();
    m_viewport.scrollHeight = m_sChart.height();
    applyGeometry();
}

// The one place where the whole stored geometry reaches the widgets. It also refills the three
// pane records that surfaces hands to the display, so a change to the m_g fields has no effect on
// either until this has run. It computes no layout of its own.
void ctlPnFChart::applyGeometry()
{
    m_xAxisPane = {m_gXAxis.visible, m_gXAxis.width, m_gXAxis.height, m_gXAxis.width - 2 * paneBorder,
                   m_gXAxis.height - 2 * paneBorder};
    m_yAxisPane = {m_gYAxis.visible, m_gYAxis.width, m_gYAxis.height, m_gYAxis.width - 2 * paneBorder,
                   m_gYAxis.height - 2 * paneBorder};
    m_volumePane = {m_displayVolume, m_gVolume.width, m_gVolume.height, m_gVolume.width - 2 * paneBorder,
                    m_gVolume.height - 2 * paneBorder};
    m_sVolume.setVisible(m_displayVolume);

    place(picYAxis, m_gYAxis);
    place(picYAxisFrame, m_gYAxisFrame, paneBorder);
    place(picVolumeYAxisFrame, m_gVolumeYAxisFrame, paneBorder);
    place(picVolumeFiller, m_gVolumeFiller, paneBorder);
    place(picChart, m_gChart);
    // One pixel in from the pane's corner, which is the width of its border.
    vsvChart->setGeometry(1, 1, px(m_viewport.width), px(m_viewport.height));
    // Resized but not moved: the scroll area decides where its own widget stands.
    picChartFrame->resize(px(m_gChartFrame.width), px(m_gChartFrame.height));
    place(lblError, m_gError);
    place(picXAxis, m_gXAxis);
    place(picXAxisFrame, m_gXAxisFrame, paneBorder);
    place(picVolume, m_gVolume);
    place(picVolumeFrame, m_gVolumeFrame, paneBorder);
    place(cmdVolumeSplitter, m_gSplitter);
    place(picCorner, m_gCorner);
    const auto placeSurface = [](ChartSurfaceWidget *widget) {
        const DrawSurface &s = *widget->surface();
        widget->setGeometry(px(s.left()), px(s.top()), px(s.width()), px(s.height()));
        widget->update();
    };
    for (ChartSurfaceWidget *surface : {vsdChart, vsdYAxis, vsdXAxis, vsdVolume, vsdVolumeYAxis})
        placeSurface(surface);
    lblError->setVisible(m_gError.visible);
    for (QWidget *volumePart : {cmdVolumeSplitter, static_cast<QWidget *>(picVolume), picVolumeYAxisFrame,
                                picVolumeFiller})
        volumePart->setVisible(m_displayVolume);
    // The corner lies over the lower left ends of both axis panes. Raising it keeps those siblings
    // from covering it.
    picCorner->raise();
    // New sizes can change how far the bars reach, so the wanted position is applied again at the
    // end.
    pushScrollPosition();
}

// Centres the label in the chart pane. For a pane 6120 twips wide, 80 percent is 4896 and the left
// edge is (6120 - 4896) / 2 = 612. The width is held between 1000 and 7000, and in a pane narrower
// than 1000 the left edge stops at 0. A height of 0 or less is not taken over.
void ctlPnFChart::ResizeErrorLabel()
{
    double w = rnd(m_gChart.width * 0.8);
    w = std::clamp(w, 1000.0, 7000.0);
    const double h = rnd(m_gChart.height - 2 * paneBorder - m_gError.top);
    const double x = std::max(0.0, static_cast<double>(rnd((m_gChart.width - w) / 2)));
    if (w > 0)
        m_gError.width = w;
    if (h > 0)
        m_gError.height = h;
    m_gError.left = x;
}

void ctlPnFChart::showError(const QString &text)
{
    ChartDisplayHost::showError(text);
    // An empty text shows the label with the words it already has, at first those set in
    // createChildren.
    if (!text.isEmpty())
        lblError->setText(text);
    // Stored as well as applied, because applyGeometry sets the label's visibility from this flag
    // at the next layout.
    m_gError.visible = true;
    lblError->setVisible(true);
}

void ctlPnFChart::hideError()
{
    ChartDisplayHost::hideError();
    m_gError.visible = false;
    lblError->setVisible(false);
}

void ctlPnFChart::processEvents()
{
    // Lets waiting messages run, so handlers of this control can be entered before the call
    // returns.
    BusyScope::pumpMessages();
}

// ---- Volume pane and splitter ----

void ctlPnFChart::setDisplayVolume(bool value)
{
    m_displayVolume = value;
    UserControl_Resize();
}

double ctlPnFChart::ExtraYAxisVolumeHeight()
{
    // Splitter height plus the 30 twips between volume pane and x axis: 60 + 30 = 90.
    return rnd(m_gSplitter.height + 30);
}

// The splitter's top as a share of the height above the x axis, so a stored position fits a
// control of another size. A top of 3870 over a span of 4740 gives about 0.816.
// SetVolumeSplitterStartupPos multiplies by the same span to get back.
float ctlPnFChart::GetVolumeSplitterPos()
{
    const double span = m_gXAxis.top - m_gChart.top;
    return span != 0 ? static_cast<float>(m_gSplitter.top / span) : 0.0f;
}

QString ctlPnFChart::volumeSplitterKey() const
{
    // Each kind of chart keeps its own position: "VolumeSplitterTop00" for a price chart with
    // index 0, "VolumeSplitterTop11" for a relative-strength chart with index 1.
    return keyVolumeSplitterTop + (m_relStrength ? QStringLiteral("1") : QStringLiteral("0"))
        + QString::number(m_rsIndex);
}

// Turns a wanted splitter top into a height of the volume pane and lets the layout place the rest.
// In the 5520-twip control, a top of 3000 gives 4740 - 3000 - 60 - 30 = 1650. UserControl_Resize
// then puts the volume pane at 3060 and the splitter at 3000 again. The position is stored on each
// successful move, the one at start-up included.
void ctlPnFChart::MoveVolumeSplitter(int32_t nTop)
{
    SetActiveChart();
    m_gSplitter.top = nTop;
    // nTop is the bar's top, as stored and as dropped: the volume pane starts below the bar, so
    // that the position read back is the one stored and the pane keeps its size at each opening.
    double v = rnd(m_gXAxis.top - nTop - m_gSplitter.height - 30);
    if (v < volumeMinimum)
        v = volumeMinimum;
    // The largest volume pane that still leaves the chart its 1500 twips: 5520 - 780 - 90 - 1500 =
    // 3150. This limit is applied after the minimum, so in a low control the chart's need wins and
    // the volume pane may fall below 780.
    const double m = rnd(height() * twips - m_gXAxis.height - 90 - m_gChart.top - chartMinimum);
    if (m < v)
        v = m;
    // In a very low control the limit can be 0 or negative. Height and stored setting then stay as
    // they are.
    if (v > 0) {
        m_gVolume.height = v;
        m_sVolume.setHeight(v);
        UserControl_Resize();
        // Stored locale-independently; reading accepts the locale's form too.
        SettingsStore::corvane().setValue(sectionViewCharts, volumeSplitterKey(),
                                          QString::number(static_cast<double>(GetVolumeSplitterPos()), 'g', 7));
    }
    // Before a chart is loaded there is nothing to redraw, so setting the start position causes no
    // refresh.
    if (m_host->ChartLoaded()) {
        if (m_display) {
            // The redraw lets messages run: nothing may redisplay the chart meanwhile.
            const BusyScope redrawing(this);
            m_display->Refresh(1, 100);
        }
        m_host->CheckZoomAndFocus();
    }
}

void ctlPnFChart::Display()
{
    SetVolumeSplitterStartupPos();
}

void ctlPnFChart::SetVolumeSplitterStartupPos()
{
    const SettingsStore settings = SettingsStore::corvane();
    // Without a stored position the share is 1, which puts the bar at the x axis. The height then
    // comes out at -90 and is raised to the minimum of 780.
    double f = 1;
    if (settings.contains(sectionViewCharts, volumeSplitterKey())) {
        const QString stored = settings.value(sectionViewCharts, volumeSplitterKey()).trimmed();
        bool ok = false;
        f = stored.toDouble(&ok);
        // The plain form with a decimal point is tried first, then the form of the system's
        // locale, such as 0,816. Text that neither reads counts as 0, which asks for the largest
        // volume pane.
        if (!ok)
            f = QLocale::system().toDouble(stored, &ok);
        if (!ok)
            f = 0;
    }
    MoveVolumeSplitter(rnd((m_gXAxis.top - m_gChart.top) * f));
}

// y is measured in the widget the bar was dropped on and has to be brought into the control's
// coordinates first. On the chart surface the scrolled part is taken off: 5000 on a surface
// scrolled by 2000 is a top of 3000. A drop on a widget that is not listed leaves the splitter
// where it is.
void ctlPnFChart::dropSplitter(const QWidget *target, double y)
{
    double top = 0;
    if (target == cmdVolumeSplitter)
        top = m_gSplitter.top + y;
    else if (target == picChart)
        top = m_gChart.top + y;
    else if (target == vsvChart || target == vsvChart->viewport())
        top = y;
    else if (target == vsdChart || target == picChartFrame)
        top = y - m_viewport.scrollTop;
    else if (target == lblError)
        top = m_gError.top + y;
    else if (target == picVolume)
        top = m_gVolume.top + y;
    else if (target == picVolumeFrame)
        top = m_gVolumeFrame.top + y;
    else if (target == vsdVolume)
        top = m_gVolume.top + y;
    else if (target == vsdXAxis)
        top = m_sXAxis.top() + y;
    else
        return;
    MoveVolumeSplitter(rnd(top));
}

// ---- Axis titles and corner ----

void ctlPnFChart::DisplayYAxisTitle(bool vbIsBullishP)
{
    // May be null. The title is then "Price" with no currency symbol.
    const clsCVNOptions *options = clsCVNOptions::current();
    // Tested first, so a relative-strength chart reads "Ratio" whatever the argument says.
    if (m_relStrength) {
        lblYAxis1->setText(Language::GetString(72, QStringLiteral("Ratio")));
        lblYAxis2->setText(QString());
    } else if (vbIsBullishP) {
        lblYAxis1->setText(Language::GetString(881, QStringLiteral("Value")));
        lblYAxis2->setText(QStringLiteral("(%)"));
    } else if (options && options->bShowCurrencySymbol) {
        lblYAxis1->setText(Language::GetString(78, QStringLiteral("Price")));
        // The user's own symbol wins, and an empty one falls back to the application's.
        const QString symbol = options->sCurrencySymbol.isEmpty() ? CorvaneGen::gsCurrencySymbol
                                                                  : options->sCurrencySymbol;
        lblYAxis2->setText(QStringLiteral("(") + symbol + QStringLiteral(")"));
    } else {
        lblYAxis1->setText(Language::GetString(78, QStringLiteral("Price")));
        lblYAxis2->setText(QString());
    }
    // The labels are not in a layout, so their size has to follow the new text here or a longer
    // word would be cut off.
    lblYAxis1->adjustSize();
    lblYAxis2->adjustSize();
}

void ctlPnFChart::DrawChartCorner(QPainter &painter)
{
    const QPalette &colours = palette();
    const double w = m_gCorner.width;
    const double h = m_gCorner.height;
    // Eight slanting lines, each 15 twips (one pixel) right of the one before: two light, four in
    // the button colour and two dark, which together look like a raised bar. With a corner 855
    // wide, the first runs from x -4 to 51 and the last from 3 to 58.
    for (int i = 1; i <= 8; ++i) {
        const QColor colour = i <= 2 ? colours.color(QPalette::Light)
            : i >= 7                 ? colours.color(QPalette::Dark)
                                     : colours.color(QPalette::Button);
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QLineF((15.0 * i - 75) / twips, h / twips, (w - 15.0 * (8 - i) + 15) / twips, -1));
    }
}

// Gathers the events of the handles, the note text boxes, the corner and the splitter. The
// noteIndex property marks a note's box or its viewport, so a widget without it is not treated as
// a note.
bool ctlPnFChart::eventFilter(QObject *watched, QEvent *event)
{
    for (int i = 0; i < 2; ++i)
        if (watched == picHandle[i])
            return handleEvent(i, event);
    if (auto *box = qobject_cast<QWidget *>(watched); box && box->property("noteIndex").isValid())
        return noteTextBoxEvent(box, event);
    if (watched == picCorner) {
        // The event goes on to the corner afterwards. A plain QWidget draws nothing in its own
        // paint handler, so the lines remain.
        if (event->type() == QEvent::Paint) {
            QPainter painter(picCorner);
            DrawChartCorner(painter);
        } else if (event->type() == QEvent::MouseMove) {
            MouseMove(picCorner);
        }
    } else if (watched == cmdVolumeSplitter && event->type() == QEvent::MouseButtonRelease) {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // The position is therefore mapped to the control to find the widget now under the
        // pointer. Outside the control there is none, and the splitter stays.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = cmdVolumeSplitter->mapTo(this, mouse->position().toPoint());
            QWidget *target = childAt(at);
            if (target)
                dropSplitter(target, target->mapFrom(this, at).y() * twips);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Scrolling ----

void ctlPnFChart::vsvChart_Scroll()
{
    // The frames move against the scroll direction: scrolled down by 300 twips, the y axis stands
    // at -300. They are placed directly, since applyGeometry would push the position into the bars
    // once more.
    m_gYAxisFrame.top = -m_viewport.scrollTop;
    m_gXAxisFrame.left = -m_viewport.scrollLeft;
    m_gVolumeFrame.left = -m_viewport.scrollLeft - 15;
    place(picYAxisFrame, m_gYAxisFrame, paneBorder);
    place(picXAxisFrame, m_gXAxisFrame, paneBorder);
    place(picVolumeFrame, m_gVolumeFrame, paneBorder);
}

// Carries m_viewport into the scroll bars and reads back what they accepted. Since the bars count
// pixels, a wanted 100 twips becomes 7 pixels and comes back as 105.
void ctlPnFChart::pushScrollPosition()
{
    QScrollBar *horizontal = vsvChart->horizontalScrollBar();
    QScrollBar *vertical = vsvChart->verticalScrollBar();
    m_scrolling = true;
    horizontal->setValue(px(m_viewport.scrollLeft));
    vertical->setValue(px(m_viewport.scrollTop));
    m_scrolling = false;
    // A position beyond the scrollable area stops at its edge, as the viewport shows it; the
    // axes then follow what is shown. Hidden, the area's size is not known yet: the wanted
    // position waits for it.
    if (picChartFrame->isVisible()) {
        m_viewport.scrollLeft = horizontal->value() * twips;
        m_viewport.scrollTop = vertical->value() * twips;
    }
}

void ctlPnFChart::Scroll()
{
    // The bars come first, because they may correct the position that the axis frames then follow.
    pushScrollPosition();
    vsvChart_Scroll();
}

void ctlPnFChart::RefreshScrollWorkaround()
{
    if (!m_chart)
        return;
    // Kept in locals, because Scroll writes the bars' values back into m_viewport. Going to 0 and
    // back makes bars and axis frames take their position anew even though the final position is
    // the old one.
    const double top = m_viewport.scrollTop;
    const double left = m_viewport.scrollLeft;
    m_viewport.scrollTop = 0;
    m_viewport.scrollLeft = 0;
    Scroll();
    m_viewport.scrollTop = top;
    m_viewport.scrollLeft = left;
    Scroll();
}

// ---- Selection and mouse ----

void ctlPnFChart::SetActiveChart()
{
    // Whoever listens to the signal decides which chart becomes the active one. The mouse handlers
    // call this before they act, so their commands follow the switch.
    Q_EMIT ActiveChart();
}

void ctlPnFChart::SetMousePointer(int32_t vnMousePointer)
{
    vsdChart->setMousePointer(vnMousePointer);
    vsdVolume->setMousePointer(vnMousePointer);
}

void ctlPnFChart::setHasMouseOverFocus(bool value)
{
    // Has to be set before ClearSelection, which keeps the box selected as long as the control
    // still has this focus.
    m_hasMouseOverFocus = value;
    if (!value) {
        HideBoxInfoForm();
        ClearSelection();
    }
}

void ctlPnFChart::chartMouseMove(int buttons, double x, double y)
{
    SetActiveChart();
    // Tests for button 1 alone, so holding a second button suspends the drag. m_mouseDown makes
    // sure that the press began on this chart.
    if (buttons == 1 && m_mouseDown && chartHasPoints())
        m_host->TrendLineDrag(x, y);
    if (chartHasPoints() && m_host->isActiveChild()) {
        const double value = m_display->GetBoxValue(static_cast<float>(y));
        Q_EMIT BoxValueChanged(Language::GetString(1190, QString()) + QLatin1Char(' ')
                             + CorvaneGen::FormatValue(value, m_chart->IsBullishP(), false));
    }
    // Runs without points as well: ProcessSelection then ends with nothing selected and reports
    // the change if a box was selected before.
    if (m_chart)
        ProcessSelection(x, y, false);
}

// Changes what is seen and not what is selected: m_selection stays, so callers that mean to drop
// the box clear bSelected themselves.
void ctlPnFChart::hideMarkers()
{
    for (SurfaceMarker *marker : {&m_highlight, &m_crosshairV, &m_crosshairH, &m_volumeCrosshair,
                                  &m_xAxisCrosshair, &m_yAxisCrosshair})
        marker->visible = false;
    for (ChartSurfaceWidget *surface : {vsdChart, vsdVolume, vsdXAxis, vsdYAxis})
        surface->update();
}

// Selects the box at a logical position, moves the markers to it and shows its note. The selection
// is dropped first and set again only on the full path, so in another mouse mode, during a drag,
// with the note editor open or on a chart without points it ends with no box selected.
void ctlPnFChart::ProcessSelection(double x, double y, bool noCurrency)
{
    // The copy is compared at the end to tell a new box from a move within the same one.
    const BoxSelection old = m_selection;
    m_selection.bSelected = false;
    m_selection.bNoCurrency = noCurrency;
    if (m_host->mouseMode() != IChartControlHost::MouseMode::TrendLine || m_mouseDown) {
        hideMarkers();
    } else if (!m_noteEditorOpen && m_host->isActiveChild() && chartHasPoints()) {
        const double value = m_display->GetBoxValue(static_cast<float>(y));
        const int32_t column = m_display->GetBoxColumn(static_cast<float>(x));
        const clsGrid &grid = m_display->grid();
        const double hext = m_sChart.scaleWidth();
        const double vext = m_sChart.scaleHeight();
        // Logical units to twips: on a surface 6000 twips wide with a scale of 20000, a square of
        // 100 units is 30 twips. The tests for 0 cover a surface that has not been sized yet.
        const double square = hext > 0 ? m_sChart.width() * grid.msngSquareSize / hext : 0;

        hideMarkers();
        m_highlight.x1 = hext > 0 ? m_sChart.width() * grid.GetLeftFromColumn(column) / hext : 0;
        m_highlight.y1 = vext > 0 ? m_sChart.height() * grid.GetTopFromValue(value) / vext : 0;
        m_highlight.x2 = square;
        m_highlight.y2 = square;
        // The lines cross in the middle of the box. A box that starts at 900 and is 30 wide puts
        // the vertical line at 915.
        m_crosshairV.x1 = m_crosshairV.x2 = m_highlight.x1 + m_highlight.x2 / 2;
        m_crosshairH.y1 = m_crosshairH.y2 = m_highlight.y1 + m_highlight.y2 / 2;
        m_crosshairV.y1 = m_viewport.scrollTop;
        m_crosshairV.y2 = m_viewport.scrollTop + m_viewport.scrollHeight;
        m_crosshairH.x1 = m_viewport.scrollLeft;
        m_crosshairH.x2 = m_viewport.scrollLeft + m_viewport.scrollWidth;
        // The volume frame and the x-axis pane both begin 15 twips to the left of the chart pane,
        // so the line is shifted by that much to meet the one on the chart.
        m_volumeCrosshair.x1 = m_volumeCrosshair.x2 = m_crosshairV.x1 + 15;
        m_xAxisCrosshair.x1 = m_xAxisCrosshair.x2 = m_crosshairV.x1 + 15;
        m_yAxisCrosshair.y1 = m_yAxisCrosshair.y2 = m_crosshairH.y1;

        m_selection.dblValue = value;
        m_selection.nColumn = column;
        // -1 stands for a note index that has not been looked up. ResizeNote asks for it when
        // needed, and noteTextBoxEvent puts in a real one while its pop-up menu is open.
        m_selection.nNoteIndex = -1;
        const QPoint screen = GetBoxPositionOnScreen(x, y);
        m_selection.nScreenX = screen.x();
        m_selection.nScreenY = screen.y();
        m_selection.sngBoxSize = static_cast<float>(square);

        double date = 0;
        int32_t offset = 0;
        m_chart->GetDate(column, date, offset);
        IChartNoteCommands *notes = m_host->notes();
        // Without a notes interface the text is empty, which hides the note pop-up just as a box
        // without a note does.
        const QString note = notes ? notes->GetNote(date, offset, value, -1) : QString();
        if (!note.isEmpty())
            ShowNote(note);
        else
            mfrmNoteInfo->hide();
        // Set once value, column and screen position are filled in, so CurrentSelectionChanged
        // finds a complete selection.
        m_selection.bSelected = true;

        const clsCVNOptions *options = clsCVNOptions::current();
        if (options && options->bHighlightSelectedBox)
            m_highlight.visible = true;
        if (options && options->bShowCrosshair) {
            for (SurfaceMarker *line : {&m_crosshairV, &m_crosshairH, &m_volumeCrosshair, &m_xAxisCrosshair,
                                        &m_yAxisCrosshair})
                line->visible = true;
        }
        for (ChartSurfaceWidget *surface : {vsdChart, vsdVolume, vsdXAxis, vsdYAxis})
            surface->update();
    }
    // Moving inside one box changes nothing here, so the information pop-up is not rebuilt on each
    // mouse move.
    if (old.bSelected != m_selection.bSelected
        || (m_selection.bSelected
            && (old.nColumn != m_selection.nColumn || old.dblValue != m_selection.dblValue)))
        CurrentSelectionChanged();
}

// Takes logical chart units and returns twips, not pixels, measured from the screen's origin. With
// a 6000-twip surface, a scale of 20000 and its corner at pixel 200, an x of 5000 gives 3000 +
// 1500 = 4500. A scale of 0 gives the surface's corner.
QPoint ctlPnFChart::GetBoxPositionOnScreen(double x, double y) const
{
    const double yTwips = m_sChart.scaleHeight() ? rnd(m_sChart.height() * y / m_sChart.scaleHeight()) : 0;
    const double xTwips = m_sChart.scaleWidth() ? rnd(m_sChart.width() * x / m_sChart.scaleWidth()) : 0;
    const QPoint origin = vsdChart->mapToGlobal(QPoint(0, 0));
    return {rnd(twips * origin.x() + xTwips), rnd(twips * origin.y() + yTwips)};
}

void ctlPnFChart::CurrentSelectionChanged()
{
    // The argument false leaves the mouse pointer where it is. Moving it here would interfere with
    // the movement that caused the change.
    if (m_host->AlwaysShowBoxInfo() && m_selection.bSelected)
        ShowBoxInfo(false);
    else if (mfrmBoxInfo->isVisible())
        mfrmBoxInfo->hide();
}

void ctlPnFChart::MouseMove(const QObject *poFocus)
{
    const bool onChart = poFocus == vsdChart;
    // Off the chart surface there is no box value, so the text shown for it is emptied, even while
    // a note is being edited.
    if (!onChart)
        Q_EMIT BoxValueChanged(QString());
    if (m_noteEditorOpen)
        return;
    if (!onChart) {
        ClearSelection();
        // ClearSelection leaves bSelected alone while the control has the mouse focus, so it is
        // dropped here as well before the change is reported.
        m_selection.bSelected = false;
        CurrentSelectionChanged();
    }
}

void ctlPnFChart::ClearSelection()
{
    if (!m_hasMouseOverFocus)
        m_selection.bSelected = false;
    hideMarkers();
}

void ctlPnFChart::chartMouseDown(int button, int shift, double x, double y)
{
    switch (m_host->mouseMode()) {
    case IChartControlHost::MouseMode::TrendLine:
        SetActiveChart();
        if (button == 1) {
            if (!m_chart)
                return;
            if (chartHasPoints())
                m_host->TrendLineMouseDown(x, y);
            // Set even on a chart without points. chartMouseMove and chartMouseUp test for points
            // again before they pass anything to the host.
            m_mouseDown = true;
        } else if (button == 2) {
            // Button 2 first goes through a whole press and release of button 1 at the same place,
            // so the host handles the line there before the pop-up opens.
            chartMouseDown(1, shift, x, y);
            chartMouseUp(1, shift, x, y);
            // The pop-up's comment items are for the box pressed, whether or not the pointer
            // rested on it before the press.
            if (m_chart)
                ProcessSelection(x, y, false);
            // false asks for the chart's own menu; noteTextBoxEvent passes true for a note.
            m_host->ShowChartPopupMenu(false);
        }
        break;
    case IChartControlHost::MouseMode::Zoom:
        SetActiveChart();
        // AdjustZoom uses the display without a test, so it must not be reached without a chart.
        if (!chartHasPoints())
            return;
        AdjustZoom(button, x, y);
        break;
    case IChartControlHost::MouseMode::None:
        break;
    }
}

void ctlPnFChart::chartMouseUp(int button, int, double x, double y)
{
    if (button != 1 && button != 0)
        return;
    if (m_mouseDown && chartHasPoints()) {
        m_host->TrendLineMouseUp(x, y);
        m_host->SetChartLineMenuStatus();
    }
    // Cleared even when the chart has lost its points since the press. Left set, it would keep
    // ProcessSelection from selecting boxes.
    m_mouseDown = false;
}

// Button 1 zooms in by half, button 2 zooms out by the same factor, and the clicked point moves to
// the middle of the viewport. From 100 the steps are 150, 225 and 338 (337.5 rounded up). A step
// from 700 would give 1050 and is held at 1000.
void ctlPnFChart::AdjustZoom(int button, double x, double y)
{
    const int32_t zoom = m_display->Zoom();
    int32_t newZoom = zoom;
    bool changed = true;
    if (button == 1) {
        if (zoom >= maximumZoom)
            changed = false;
        else
            newZoom = std::min(maximumZoom, static_cast<int32_t>(std::floor(zoom * 1.5 + 0.5)));
    } else if (button == 2) {
        // The lower limit is asked from the display each time, and at or below it button 2 leaves
        // zoom and position alone.
        const int32_t minimum = m_display->MinimumZoom();
        if (minimum >= zoom)
            changed = false;
        else
            newZoom = std::max(minimum, static_cast<int32_t>(std::floor((1 / 1.5) * zoom + 0.5)));
    }
    // A button other than 1 or 2 arrives here with newZoom equal to zoom, and the chart is then
    // merely centred on the point.
    if (changed && zoom > 0 && m_sChart.scaleWidth() > 0 && m_sChart.scaleHeight() > 0) {
        const float factor = static_cast<float>(newZoom) / static_cast<float>(zoom) - 1;
        // Where the point will lie after the zoom, so it must be computed before SetZoom changes
        // the surface. Going from 100 to 150, a point at 2000 twips moves to 3000. With a viewport
        // 4000 wide, the left edge becomes 3000 - 2000 = 1000.
        const double xTwips = m_sChart.width() * x / m_sChart.scaleWidth() * (factor + 1);
        const double yTwips = m_sChart.height() * y / m_sChart.scaleHeight() * (factor + 1);
        const int32_t left = rnd(xTwips - rnd(m_viewport.width / 2));
        const int32_t top = rnd(yTwips - rnd(m_viewport.height / 2));
        m_display->SetZoom(newZoom);
        m_host->ZoomChanged();
        // Each Scroll may correct m_viewport to what the bars allow. The wanted values are
        // therefore kept in locals and applied one direction at a time.
        m_viewport.scrollTop = top;
        Scroll();
        m_viewport.scrollLeft = left;
        Scroll();
    }
    {
        // Paints the new zoom; nothing may start or redisplay meanwhile.
        const BusyScope painting(this);
        BusyScope::pumpMessages();
    }
    vsdChart->setMousePointer(1);
    vsdChart->setMousePointer(99);
}

void ctlPnFChart::volumeMouseDown(int button)
{
    if (m_host->mouseMode() != IChartControlHost::MouseMode::Zoom)
        return;
    SetActiveChart();
    if (!chartHasPoints())
        return;
    // Override cursors form a stack, so this needs its matching restoreOverrideCursor; a return
    // added between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Button 1 passes true, and every other button passes false.
    m_display->AdjustVolumeZoom(button == 1);
    QApplication::restoreOverrideCursor();
}

// ---- Box information ----

void ctlPnFChart::HideBoxInfoForm()
{
    mfrmBoxInfo->hide();
}

// Builds the details of the selected box line by line and hands them to ShowInfo. Parts without
// data are left out: a box date of 0 drops the date, the column lines and the pattern, and a
// volume of 0 drops the volume line.
void ctlPnFChart::ShowBoxInfo(bool vbSetCursor)
{
    if (!m_selection.bSelected || !m_chart)
        return;
    const QString crlf = QStringLiteral("\r\n");
    if (vbSetCursor)
        QCursor::setPos(rnd(m_selection.nScreenX / twips), rnd(m_selection.nScreenY / twips));
    const bool percent = m_chart->IsBullishP();
    const bool noCurrency = m_selection.bNoCurrency;
    const auto fv = [&](double value) { return CorvaneGen::FormatValue(value, percent, noCurrency); };
    const double value = m_selection.dblValue;
    const int32_t column = m_selection.nColumn;

    QString text = Language::GetString(1180, QStringLiteral("Value:")) + QLatin1Char(' ') + fv(value);
    const double boxDate = m_chart->GetBoxDate(column, value);
    if (boxDate != 0) {
        text += crlf + Language::GetString(483, QStringLiteral("Date")) + QStringLiteral(": ") + shortDate(boxDate);
        if (m_chart->IsIntradayData())
            text += QLatin1Char(' ')
                + QLocale::system().toString(OleDate::toDateTime(boxDate).time(), QLocale::ShortFormat);
    }
    text += crlf + Language::GetString(739, QStringLiteral("Box Size")) + QStringLiteral(": ")
        + fv(m_chart->GetBoxSize(value));
    text += crlf;
    if (boxDate != 0) {
        double startDate = 0, endDate = 0, startValue = 0, endValue = 0, volume = 0;
        if (m_chart->GetColumnInfo(column, startDate, endDate, startValue, endValue, volume)) {
            text += crlf + Language::GetString(1181, QStringLiteral("Column Price Range:")) + QLatin1Char(' ')
                + fv(startValue) + QStringLiteral(" - ") + fv(endValue);
            text += crlf + Language::GetString(1182, QStringLiteral("Column Date Range:")) + QLatin1Char(' ')
                + shortDate(startDate) + QStringLiteral(" - ") + shortDate(endDate);
            if (volume != 0)
                text += crlf + Language::GetString(1213, QStringLiteral("Column Volume:")) + QLatin1Char(' ')
                    + QLocale::system().toString(static_cast<qlonglong>(std::round(volume)));
            text += crlf;
        }
        clsChart::PatternInfo info;
        if (m_chart->GetPatternInfo(boxDate, column, value, info)) {
            text += crlf + Language::GetString(1183, QStringLiteral("Last Pattern:")) + QLatin1Char(' ')
                + info.patternName;
            // Counts are given for charts that are not relative strength, and when at least one of
            // the two is not 0.
            if (!m_chart->IsRelStrength() && (info.verticalCount != 0 || info.horizontalCount != 0)) {
                // The sign is a separate argument of the messages, which is why the vertical
                // count's size is passed as an absolute value below.
                const QString sign = info.patternIsBullish ? QStringLiteral("+") : QStringLiteral("-");
                text += crlf + Language::GetString(1186) + QLatin1Char(' ') + fv(info.verticalCount);
                if (info.verticalCountIncomplete)
                    text += QStringLiteral(" (") + Language::GetString(1310) + QStringLiteral(")");
                text += crlf + QStringLiteral("(")
                    + Language::GetMessage(1299, {fv(info.verticalCountStartPoint), sign,
                                                  QString::number(info.reversalBoxes),
                                                  CorvaneGen::FormatValue(std::abs(info.verticalCountSize), percent,
                                                                          noCurrency,
                                                                          QVariant(info.verticalCountStartPoint))})
                    + QStringLiteral(")");
                text += crlf + Language::GetString(1187) + QLatin1Char(' ') + fv(info.horizontalCount);
                text += crlf + QStringLiteral("(")
                    + Language::GetMessage(1300, {fv(info.horizontalCountStartPoint), sign,
                                                  QString::number(info.horizontalCountCols),
                                                  QString::number(info.reversalBoxes), fv(info.boxSize)})
                    + QStringLiteral(")");
            }
        }
    }
    // The text is built either way, but without the mouse focus no pop-up appears.
    if (m_hasMouseOverFocus)
        ShowInfo(text, mfrmBoxInfo);
}

void ctlPnFChart::ShowInfo(const QString &text, frmInfo *popup)
{
    // The text goes in first, because the width and height asked for below depend on it.
    popup->SetText(text, popup == mfrmBoxInfo ? 4000 : 2500);
    int32_t top = 0;
    int32_t left = 0;
    // When a note is already showing, the box details go 45 twips (3 pixels) below it with the
    // same left edge, so that the two do not cover each other.
    if (popup == mfrmBoxInfo && mfrmNoteInfo && mfrmNoteInfo->isVisible()) {
        top = mfrmNoteInfo->topTwips() + mfrmNoteInfo->heightTwips() + 45;
        left = mfrmNoteInfo->leftTwips();
    } else {
        const QPoint place = besideSelection(popup->widthTwips(), popup->heightTwips());
        left = place.x();
        top = place.y();
    }
    // Checked again here because the note pop-up comes from ProcessSelection, which does not test
    // the mouse focus.
    if (m_hasMouseOverFocus && !m_noteEditorOpen) {
        popup->moveTwips(left, top);
        popup->show();
    }
}

std::optional<float> ctlPnFChart::TextWidth(const QString &vsText, float vsngFontSize) const
{
    // Written as a negated comparison so that a size that is not a number is refused along with 0
    // and negative ones.
    if (!(vsngFontSize > 0))
        return std::nullopt;
    QFont measured = font();
    measured.setPointSizeF(vsngFontSize);
    const QFontMetricsF metrics(measured, this);
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // An inch has 1440 twips, so a text 48 pixels wide at 96 dpi measures 720 twips.
    return static_cast<float>(metrics.horizontalAdvance(vsText) * 1440.0 / dpi);
}

// ---- Notes ----

bool ctlPnFChart::noteBox(const BoxSelection &selection, double &date, int32_t &offset) const
{
    // Set before the test, so callers get 0 for both when there is no selected box.
    date = 0;
    offset = 0;
    if (!selection.bSelected || !m_chart)
        return false;
    m_chart->GetDate(selection.nColumn, date, offset);
    return true;
}

void ctlPnFChart::AddNote()
{
    if (!m_selection.bSelected)
        return;
    // Copied because m_selection follows the mouse and may stand for another box, or none, by the
    // time SaveNote runs.
    m_noteSelection = m_selection;
    LoadNotesForm(QString());
}

void ctlPnFChart::EditNote()
{
    double date = 0;
    int32_t offset = 0;
    if (!noteBox(m_selection, date, offset))
        return;
    m_noteSelection = m_selection;
    QString text;
    if (IChartNoteCommands *notes = m_host->notes()) {
        // Announced to the notes interface before the text is read; SaveNote closes the edit with
        // EditNoteEnd.
        notes->EditNoteBegin(date, offset, m_selection.dblValue, m_selection.nNoteIndex);
        text = notes->GetNote(date, offset, m_selection.dblValue, m_selection.nNoteIndex);
    }
    LoadNotesForm(text);
}

// Prefers the place below and to the right of the box, 90 twips away, and goes to the other side
// where the window would leave the screen. On a screen 768 pixels high (11520 twips), a box at
// 9000 and a window of 3000 would end at 12090, so the top becomes 9000 - 90 - 3000 = 5910.
QPoint ctlPnFChart::besideBox(const BoxSelection &selection, int32_t widthTwips, int32_t heightTwips,
                              const QRect &screenArea)
{
    const double right = (screenArea.x() + screenArea.width()) * twips;
    const double bottom = (screenArea.y() + screenArea.height()) * twips;
    int32_t top = selection.nScreenY + 90;
    if (heightTwips + top > bottom)
        top = selection.nScreenY - 90 - heightTwips;
    int32_t left = rnd(selection.sngBoxSize + selection.nScreenX + 90);
    if (widthTwips + left > right)
        left = selection.nScreenX - 90 - widthTwips;
    return {left, top};
}

QPoint ctlPnFChart::besideSelection(int32_t widthTwips, int32_t heightTwips) const
{
    // The fixed rectangle at the end serves the case where Qt reports no screen at all.
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return besideBox(m_selection, widthTwips, heightTwips, shown ? shown->geometry() : QRect(0, 0, 1024, 768));
}

void ctlPnFChart::LoadNotesForm(const QString &text)
{
    INoteEditor *editor = m_host->noteEditor();
    if (!editor)
        return;
    // From here until SaveNote, ProcessSelection selects no box and ShowInfo shows no pop-up. It
    // is set after the test for an editor, because without one nothing would clear it again.
    m_noteEditorOpen = true;
    // The box details stay on top of every window: left up, they would cover the editor.
    for (frmInfo *popup : {mfrmBoxInfo, mfrmNoteInfo})
        if (popup)
            popup->hide();
    // The editor's size is known once it is loaded, and the position depends on that size, hence
    // Load, then the place, then Open.
    const QSize size = editor->Load();
    const QPoint place = besideSelection(size.width(), size.height());
    editor->Open(text, place.x(), place.y());
}

// Ends the editing that AddNote or EditNote began, and stores the text for the box kept in
// m_noteSelection, not for the one now under the pointer. Without a notes interface or a model
// nothing is stored and no message appears, because stored starts as true.
void ctlPnFChart::SaveNote()
{
    INoteEditor *editor = m_host->noteEditor();
    // Read before Unload, which ends the editor's use of the text.
    const QString text = editor ? editor->Note() : QString();
    if (editor)
        editor->Unload();
    IChartNoteCommands *notes = m_host->notes();
    double date = 0;
    int32_t offset = 0;
    bool stored = true;
    if (notes && noteBox(m_noteSelection, date, offset))
        stored = notes->SaveNote(date, offset, m_noteSelection.dblValue, m_noteSelection.nNoteIndex, text);
    // Cleared before the message, whose box lets events run, so the chart does not stay frozen
    // behind it.
    m_noteEditorOpen = false;
    if (!stored) {
        // The text would otherwise vanish without a word: the chart has no record, or the
        // database refused the row (that error was reported on its own).
        const QString message =
            Language::GetString(9760, QStringLiteral("The comment could not be stored in the database."));
        const QString title = Language::GetString(9761, QStringLiteral("Comment Not Saved"));
        if (m_tell)
            m_tell(message, title);
        else
            QMessageBox::information(this, title, message);
    }
    // Comes after the store and the message, and also when storing failed, so the notes interface
    // learns of the end in both cases.
    if (notes)
        notes->EditNoteEnd();
}

void ctlPnFChart::DeleteNote()
{
    double date = 0;
    int32_t offset = 0;
    if (!noteBox(m_selection, date, offset))
        return;
    const QString question = Language::GetString(1135);
    const QString title = Language::GetString(1136);
    // A handler, when set, answers in place of the message box, which would wait for the user.
    const bool yes = m_askYesNo ? m_askYesNo(question, title)
                                : QMessageBox::question(this, title, question, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    if (!yes)
        return;
    if (IChartNoteCommands *notes = m_host->notes())
        notes->DeleteNote(date, offset, m_selection.dblValue, m_selection.nNoteIndex);
}

bool ctlPnFChart::NoteExists()
{
    double date = 0;
    int32_t offset = 0;
    IChartNoteCommands *notes = m_host->notes();
    // The order of the tests matters: noteBox fills date and offset before they are passed on.
    return notes && noteBox(m_selection, date, offset) && notes->NoteExists(date, offset, m_selection.dblValue);
}

int32_t ctlPnFChart::NoteIndex()
{
    double date = 0;
    int32_t offset = 0;
    IChartNoteCommands *notes = m_host->notes();
    // 0 means that there is no such note, and ResizeNote starts by refusing an index of 0.
    if (!notes || !noteBox(m_selection, date, offset))
        return 0;
    return notes->GetNoteIndex(date, offset, m_selection.dblValue);
}

void ctlPnFChart::ResizeNote()
{
    if (!m_selection.bSelected || m_selection.nNoteIndex == 0)
        return;
    // The selection came from the mouse and holds no index yet, so it is looked up and kept in
    // m_selection.
    if (m_selection.nNoteIndex == -1)
        m_selection.nNoteIndex = NoteIndex();
    IChartNoteCommands *notes = m_host->notes();
    if (!notes)
        return;
    notes->ResizeNoteStart(m_selection.nNoteIndex);
    m_resizingNote = true;
    // The interface that began the resize is kept so that EndNoteResize ends it on the same one,
    // without asking the host again.
    m_resizeNotes = notes;
}

void ctlPnFChart::EndNoteResize()
{
    // May be called with no resize under way: the pointer is then null and the flags are merely
    // reset.
    if (m_resizeNotes)
        m_resizeNotes->ResizeNoteEnd();
    m_resizingNote = false;
    m_resizeNotes = nullptr;
}

void ctlPnFChart::ShowNote(const QString &text)
{
    // With comments displayed by the option, a pop-up with the same text is not wanted.
    const clsCVNOptions *options = clsCVNOptions::current();
    if (options && options->bDisplayComments)
        return;
    // The pop-up is already up for this box, so it is neither filled nor moved again while the
    // pointer stays inside it.
    if (mfrmNoteInfo->isVisible() && m_selection.dblValue == m_notePreviewSelection.dblValue
        && m_selection.nColumn == m_notePreviewSelection.nColumn)
        return;
    ShowInfo(text, mfrmNoteInfo);
    m_notePreviewSelection = m_selection;
}

// Makes a note's text box report its events to this control. The noteIndex property has to be set
// before the call, since eventFilter recognises notes by it and its value is copied to the
// viewport here.
void ctlPnFChart::registerNoteTextBox(QWidget *textBox)
{
    textBox->setMouseTracking(true);
    textBox->installEventFilter(this);
    // A scroll area receives the mouse through its viewport, so that needs the filter too. Its
    // noteBox property leads back to the box, which is the widget to move.
    if (auto *edit = qobject_cast<QAbstractScrollArea *>(textBox)) {
        edit->viewport()->setMouseTracking(true);
        edit->viewport()->setProperty("noteIndex", textBox->property("noteIndex"));
        edit->viewport()->setProperty("noteBox", QVariant::fromValue<QObject *>(textBox));
        edit->viewport()->installEventFilter(this);
    }
}

bool ctlPnFChart::noteTextBoxEvent(QWidget *watched, QEvent *event)
{
    // A text box's events may come from its viewport; the box is what moves.
    QWidget *box = watched;
    if (QObject *owner = watched->property("noteBox").value<QObject *>())
        box = static_cast<QWidget *>(owner);
    const auto positionIn = [&](QMouseEvent *mouse) { return watched->mapTo(box, mouse->position().toPoint()); };
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        SetActiveChart();
        // The point inside the box is followed until a drag starts and then stays fixed. MoveNote
        // subtracts it, so the box keeps its place relative to the pointer.
        if (!m_draggedNote) {
            const QPoint at = positionIn(mouse);
            m_noteGrabX = at.x() * twips;
            m_noteGrabY = at.y() * twips;
        }
        // Not consumed, so the text box still handles the move itself, for instance to select
        // text.
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        SetActiveChart();
        if (mouse->button() == Qt::LeftButton) {
            // While a note is being resized, a press does not start a drag as well.
            if (!m_resizingNote)
                m_draggedNote = box;
            return false;
        }
        if (mouse->button() != Qt::RightButton)
            return false;
        if (m_resizingNote)
            EndNoteResize();
        {
            // Clicks queued on the note reach it disabled and are dropped; nothing may start or
            // redisplay meanwhile.
            const BusyScope dropping(this);
            BusyScope::pumpMessages();
            box->setEnabled(false);
            BusyScope::pumpMessages();
            box->setEnabled(true);
            BusyScope::pumpMessages();
        }
        // The menu's note commands read the index from m_selection. It is set for the length of
        // the call and then returned to -1, so later commands do not act on this note by mistake.
        m_selection.nNoteIndex = box->property("noteIndex").toInt();
        m_host->ShowChartPopupMenu(true);
        m_selection.nNoteIndex = -1;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        SetActiveChart();
        // A release without a drag, or one that belongs to another note, moves nothing.
        if (mouse->button() != Qt::LeftButton || m_draggedNote != box)
            return false;
        m_draggedNote = nullptr;
        // The drop: on another note's text box, measured on it; on the chart surface itself.
        const QPoint global = watched->mapToGlobal(mouse->position().toPoint());
        // Searched by screen position, because the events go to the pressed box for as long as the
        // button is down.
        QWidget *target = QApplication::widgetAt(global);
        if (target && target->property("noteBox").isValid())
            target = static_cast<QWidget *>(target->property("noteBox").value<QObject *>());
        if (target && target != box && target->property("noteIndex").isValid()) {
            const QPoint at = target->mapFromGlobal(global);
            // The position within the other note plus that note's own place gives the position on
            // their common parent. At 10 pixels inside a note that stands at 200, the drop is at
            // 210.
            MoveNote(box, at.x() * twips + target->x() * twips, at.y() * twips + target->y() * twips);
        } else if (target == vsdChart || target == box) {
            const QPoint at = vsdChart->mapFromGlobal(global);
            MoveNote(box, at.x() * twips, at.y() * twips);
        }
        return false;
    }
    case QEvent::FocusOut:
        if (m_resizingNote)
            EndNoteResize();
        return false;
    default:
        return false;
    }
}

// Takes the pointer's position in twips and subtracts the grabbed point: dropped at 3000 and held
// 150 from its edge, the box goes to 2850, which is pixel 190. The box is moved before the notes
// interface is told, and the appearance is saved last, so both can find the new place.
void ctlPnFChart::MoveNote(QWidget *textBox, double x, double y)
{
    textBox->move(px(x - m_noteGrabX), px(y - m_noteGrabY));
    const int32_t index = textBox->property("noteIndex").toInt();
    if (IChartNoteCommands *notes = m_host->notes()) {
        notes->NotePositionChanged(index);
        notes->SaveNoteAppearance(index);
    }
}

// Passes the work on a trend-line handle to the host: press starts the resize, move continues it
// and release ends it. Other events return false and reach the handle as usual.
bool ctlPnFChart::handleEvent(int index, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    SetActiveChart();
    auto *mouse = static_cast<QMouseEvent *>(event);
    // On a release, buttons() no longer contains the button let go, so button() is asked instead.
    // For a move it is the other way round: button() names none there.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? mouse->button() : mouse->buttons();
    // The handle keeps its events: they never reach the chart surface under it.
    if (held != Qt::LeftButton)
        return true;
    if (type == QEvent::MouseButtonPress)
        m_host->TrendLineStartResize();
    else if (type == QEvent::MouseMove)
        m_host->TrendLineResize(index, mouse->position().x() * twips, mouse->position().y() * twips);
    else
        m_host->TrendLineEndResize();
    return true;
}
