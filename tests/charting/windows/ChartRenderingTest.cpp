#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/core/General.h"
#include "charting/core/StatusDisplay.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/MdiHost.h"
#include "tests/support/NewDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <utility>

// What a user sees of a real chart in the chart window: every box of the chart model that lies
// in the visible part of the chart has ink in its square, the grid is painted behind it, the
// axes follow the view, and the first display shows the latest columns.

namespace {

struct Bar
{
    double date = 0, open = 0, high = 0, low = 0, close = 0, volume = 0;
};

// Daily bars of a sample file: Date,Open,High,Low,Close,Volume with ISO dates.
std::vector<Bar> sampleBars(const QString &code)
{
    QFile file(QStringLiteral(CORVANE_SOURCE_DIR "/tests/charting/windows/data/") + code + QStringLiteral(".csv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::vector<Bar> bars;
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(',');
        if (f.size() < 6)
            continue;
        bars.push_back({OleDate::fromDate(QDate::fromString(QString::fromLatin1(f[0]), Qt::ISODate)),
                        f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()});
    }
    return bars;
}

// Ten years of weekday bars of a steady random walk: more columns than the samples have.
std::vector<Bar> tenYears()
{
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0004, 0.018);
    std::vector<Bar> bars;
    double price = 50;
    for (QDate day(2014, 1, 2); bars.size() < 2520; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        price *= std::exp(step(random));
        bars.push_back({OleDate::fromDate(day), price, price * 1.01, price * 0.99, price,
                        1.0e6 * (1 + bars.size() % 7)});
    }
    return bars;
}

// The progress the main window would show.
class LastStatus : public StatusDisplay
{
public:
    float fraction = -1;
    void SetStatusText(const QString &) override {}
    void SetStatus(float value) override { fraction = value; }
};

struct RenderCase
{
    const char *code;
    QSize window;
};

void PrintTo(const RenderCase &c, std::ostream *os)
{
    *os << c.code << ' ' << c.window.width() << 'x' << c.window.height();
}

// A square of the model: chart column and square number counted from the bottom.
struct Box
{
    int32_t column = 0;
    int32_t square = 0;
};

bool isGridColour(QRgb p)
{
    const QRgb rgb = p & 0xFFFFFF;
    return rgb == 0x808080 || rgb == 0xC0C0C0;
}

bool isInk(QRgb p)
{
    return (p & 0xFFFFFF) != 0xFFFFFF && !isGridColour(p);
}

class ChartRenderingTest : public ::testing::TestWithParam<RenderCase>
{
protected:
    ChartRenderingTest()
    {
        options.LoadOptions();
        options.nChartRefreshing = 2;
        options.nChartSearchField = 3;
        clsCVNOptions::setCurrent(&options);
        StatusDisplay::install(&status);
        path = env.programDir() + QStringLiteral("/CVN.mdb");
        EXPECT_TRUE(NewDatabase::copyTo(path));
        EXPECT_FALSE(db.open(path).has_value());
        BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(path));
        GridPaper::ResetCache();
        const QString code = QString::fromLatin1(GetParam().code);
        const int32_t id = addChart(code, code == u"TENY" ? tenYears() : sampleBars(code));
        // The chart is its own market average: one is chosen, so no display stops to ask.
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QString::number(id));
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), code);
        EXPECT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
    }
    ~ChartRenderingTest() override
    {
        window.reset();
        StatusDisplay::install(nullptr);
        BoxScaleStore::setCurrent(nullptr);
        GridPaper::ResetCache();
        clsCVNOptions::setCurrent(nullptr);
        frmViewCharts::gnViewChartID = 0;
    }

    int32_t addChart(const QString &code, const std::vector<Bar> &bars)
    {
        EXPECT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted) VALUES (?, ?, 0)",
                                {code, code + QStringLiteral(" (Sample)")})
                         .has_value());
        const auto id = int32_t(db.lastInsertId());
        db.beginTrans();
        for (const Bar &b : bars)
            EXPECT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngOpen, sngHigh, sngLow, "
                                    u"sngClose, sngVolume) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                    {id, b.date, b.open, b.high, b.low, b.close, b.volume})
                             .has_value());
        db.commitTrans();
        return id;
    }

    // The chart window opened in a window area, maximised at the case's size, the chart picked
    // in the code list as a user does.
    void open()
    {
        window = std::make_unique<frmViewCharts>(&facade);
        host.show(window.get(), true);
        host.fitChild(window.get(), GetParam().window);
        ASSERT_EQ(window->size(), GetParam().window);
        ASSERT_TRUE(waitWhileTicking(window->tmrDisplayChart()));
        SearchableCombo *combo = window->scboCode();
        const QString code = QString::fromLatin1(GetParam().code);
        ASSERT_GE(combo->findText(code), 0);
        ASSERT_TRUE(tickAfter(window->tmrDisplayChart(), [&] { userChoose(combo, code); }));
        ASSERT_TRUE(waitWhileTicking(window->tmrDisplayChart()));
        QCoreApplication::processEvents();
    }
    // The display timer fires from the event loop and its display runs.
    void runDisplay()
    {
        ASSERT_TRUE(window->tmrDisplayChart()->isActive());
        ASSERT_TRUE(waitForTick(window->tmrDisplayChart()));
        QCoreApplication::processEvents();
    }

    // Every box of the model, from each column's first box to its last point.
    std::vector<Box> modelBoxes() const
    {
        clsChart &chart = *control()->Chart();
        const clsGrid &grid = control()->chartDisplay()->grid();
        std::vector<Box> boxes;
        for (int32_t column = 1; column <= chart.lastColumn(); ++column) {
            double start = 0, end = 0, from = 0, to = 0, volume = 0;
            if (!chart.GetColumnInfo(column, start, end, from, to, volume))
                continue;
            const int32_t a = grid.GetSquareNoFromValue(from);
            const int32_t b = grid.GetSquareNoFromValue(to);
            EXPECT_GT(a, 0) << "column " << column << " starts off the grid at " << from;
            EXPECT_GT(b, 0) << "column " << column << " ends off the grid at " << to;
            for (int32_t square = std::min(a, b); square <= std::max(a, b); ++square)
                boxes.push_back({column, square});
        }
        return boxes;
    }

    ctlPnFChart *control() const { return window->ctlChart(0); }

    // The pixel square of a box in the viewport's image.
    QRectF cell(const Box &box) const
    {
        const ChartSurfaceWidget *surface = control()->vsdChartControl();
        const DrawSurface &s = *surface->surface();
        const clsGrid &grid = control()->chartDisplay()->grid();
        const double kx = surface->width() / double(s.scaleWidth());
        const double ky = surface->height() / double(s.scaleHeight());
        const QPoint origin = surface->mapTo(control()->vsvChartControl()->viewport(), QPoint(0, 0));
        return {origin.x() + grid.GetLeftFromColumn(box.column) * kx,
                origin.y() + grid.GetTopFromSquareNo(float(box.square)) * ky, grid.msngSquareSize * kx,
                grid.msngSquareSize * ky};
    }

    // Checks what the chart control shows now against the model; answers the boxes checked.
    int checkShownBoxes()
    {
        // What reached the screen, not a fresh rendering of the widgets: a surface that does
        // not repaint after it was drawn on shows stale pixels there.
        QWidget *viewport = control()->vsvChartControl()->viewport();
        QWidget *top = window->window();
        const QRect shown(viewport->mapTo(top, QPoint(0, 0)), viewport->size());
        const QImage image = top->screen()
                                 ->grabWindow(top->winId(), shown.x(), shown.y(), shown.width(), shown.height())
                                 .toImage();
        const clsGrid &grid = control()->chartDisplay()->grid();
        const int32_t gridColumns = control()->chartDisplay()->totGridColumns();
        // A grid line shows as grid colour along most of its run, boxes crossing it or not.
        std::map<std::pair<bool, int>, double> shares;
        const auto gridShare = [&](bool horizontal, int at) {
            const auto known = shares.find({horizontal, at});
            if (known != shares.end())
                return known->second;
            double best = 0;
            for (int line = at - 1; line <= at + 1; ++line) {
                const int run = horizontal ? image.width() : image.height();
                if (line < 0 || line >= (horizontal ? image.height() : image.width()))
                    continue;
                int grey = 0;
                for (int i = 0; i < run; ++i)
                    grey += isGridColour(horizontal ? image.pixel(i, line) : image.pixel(line, i));
                best = std::max(best, double(grey) / run);
            }
            shares[{horizontal, at}] = best;
            return best;
        };
        int checked = 0;
        for (const Box &box : modelBoxes()) {
            EXPECT_LE(box.square, grid.YAxisSquares());
            EXPECT_LE(box.column, gridColumns);
            const QRectF r = cell(box);
            if (r.left() < 0 || r.top() < 0 || r.right() >= image.width() || r.bottom() >= image.height())
                continue;
            ++checked;
            // The figure keeps a tenth of the square clear around it: look inside that.
            const QRect inner = QRectF(r.left() + r.width() * 0.05, r.top() + r.height() * 0.05,
                                       r.width() * 0.9, r.height() * 0.9).toAlignedRect()
                                    .intersected(image.rect());
            bool ink = false;
            for (int y = inner.top(); y <= inner.bottom() && !ink; ++y)
                for (int x = inner.left(); x <= inner.right() && !ink; ++x)
                    ink = isInk(image.pixel(x, y));
            EXPECT_TRUE(ink) << "no ink in column " << box.column << " square " << box.square << " at "
                             << r.x() << ',' << r.y();
            const int bottom = int(std::lround(r.bottom()));
            const int right = int(std::lround(r.right()));
            EXPECT_GT(gridShare(true, bottom), 0.3) << "no grid under square " << box.square;
            EXPECT_GT(gridShare(false, right), 0.3) << "no grid beside column " << box.column;
            if (::testing::Test::HasFailure())
                break;
        }
        return checked;
    }

    // The axes show the part of their surface that lies beside the chart's view.
    void expectAxesFollowTheView() const
    {
        const QPoint chart = control()->vsdChartControl()->mapTo(control(), QPoint(0, 0));
        const QPoint xAxis = control()->vsdXAxisControl()->mapTo(control(), QPoint(0, 0));
        const QPoint yAxis = control()->vsdYAxisControl()->mapTo(control(), QPoint(0, 0));
        EXPECT_LE(std::abs(xAxis.x() - chart.x()), 1);
        EXPECT_LE(std::abs(yAxis.y() - chart.y()), 1);
        if (control()->DisplayVolume()) {
            const QPoint volume = control()->vsdVolumeControl()->mapTo(control(), QPoint(0, 0));
            EXPECT_LE(std::abs(volume.x() - chart.x()), 1);
        }
    }

    TestEnvironment env;
    clsCVNOptions options;
    LastStatus status;
    QString path;
    JetDatabase db;
    CVNDatabase facade;
    MdiHost host{GetParam().window};
    std::unique_ptr<frmViewCharts> window;
};

TEST_P(ChartRenderingTest, ShowsEveryBoxOfTheModelInTheView)
{
    open();
    ASSERT_FALSE(HasFailure());
    clsChart *chart = control()->Chart();
    ASSERT_NE(chart, nullptr);
    ASSERT_FALSE(chart->noPoints());
    EXPECT_GE(status.fraction, 1.0f) << "the progress still shows after the drawing";
    QScrollBar *horizontal = control()->vsvChartControl()->horizontalScrollBar();
    float boxSize = 0;

    {
        SCOPED_TRACE("after the automatic zoom and focus");
        EXPECT_GT(checkShownBoxes(), 20);
        expectAxesFollowTheView();
        // The latest column and its last box are in sight.
        std::vector<Box> boxes = modelBoxes();
        const QRectF last = cell(boxes.back());
        EXPECT_EQ(boxes.back().column, chart->lastColumn());
        EXPECT_TRUE(QRectF(control()->vsvChartControl()->viewport()->rect()).contains(last))
            << "last box at " << last.x() << ',' << last.y();
    }
    {
        SCOPED_TRACE("scrolled to the far left");
        horizontal->setValue(horizontal->minimum());
        // and down or up to the first column's boxes
        QScrollBar *vertical = control()->vsvChartControl()->verticalScrollBar();
        const QRectF first = cell(modelBoxes().front());
        vertical->setValue(vertical->value() + int(first.center().y())
                           - control()->vsvChartControl()->viewport()->height() / 2);
        QCoreApplication::processEvents();
        EXPECT_GT(checkShownBoxes(), 20);
        expectAxesFollowTheView();
    }
    {
        SCOPED_TRACE("at zoom 100");
        boxSize = std::exchange(options.fChartBoxDisplaySize, 0.0f);
        window->RefreshForm(5, false);
        runDisplay();
        EXPECT_EQ(control()->chartDisplay()->Zoom(), 100);
        // Squares under two pixels share their pixels with their neighbours: none to tell apart.
        if (cell(modelBoxes().front()).width() >= 2) {
            EXPECT_GT(checkShownBoxes(), 20);
        }
        expectAxesFollowTheView();
    }
    {
        SCOPED_TRACE("redrawn without the volume histogram");
        status.fraction = 0;
        options.fChartBoxDisplaySize = boxSize;
        window->SetVolume(false);
        runDisplay();
        EXPECT_GE(status.fraction, 1.0f) << "the progress still shows after the redraw";
        EXPECT_GT(checkShownBoxes(), 20);
        expectAxesFollowTheView();
    }
}

INSTANTIATE_TEST_SUITE_P(SampleCharts, ChartRenderingTest,
                         ::testing::Values(RenderCase{"AAPL", {1600, 1000}}, RenderCase{"AAPL", {800, 600}},
                                           RenderCase{"MSFT", {1600, 1000}}, RenderCase{"MSFT", {800, 600}},
                                           RenderCase{"SP500", {1600, 1000}}, RenderCase{"SP500", {800, 600}},
                                           RenderCase{"TENY", {1600, 1000}}, RenderCase{"TENY", {800, 600}}),
                         [](const ::testing::TestParamInfo<RenderCase> &info) {
                             return std::string(info.param.code) + '_' + std::to_string(info.param.window.width());
                         });

} // namespace
