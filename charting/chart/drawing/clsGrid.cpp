/*
 * Turns a price range and a column count into a grid of equal squares, and draws that grid with
 * its price and date axes through the chart page. Set-up rounds the range to the price ladder,
 * steps the bottom down for a margin, finds a square size that fits the chart surface and then
 * builds the list of row values from the bottom up. The position lookups and the drawing methods
 * all read that square size and row list, so a set-up has to come first. A square size of zero
 * marks a grid that is not laid out, and the drawing methods then draw no lines, ticks or labels.
 */
#include "charting/chart/drawing/clsGrid.h"

#include "charting/chart/ChartGridModel.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/chart/drawing/ChartDisplayHost.h"
#include "charting/chart/drawing/DrawingMath.h"
#include "charting/chart/drawing/clsChartPage.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/database/Charts.h"
#include "platform/runtime/RtError.h"
#include "platform/runtime/VbNumbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using DrawingMath::rnd;

namespace {

// The same two greys are written out in GetPenSettings for the screen's grid lines; change both
// together to keep ticks and lines alike.
constexpr int32_t majorTickColour = 0x808080;
constexpr int32_t minorTickColour = 0xC0C0C0;
// Label text is taken as 8 pixels high, so 8 * 15 = 120 twips before scaling to a surface's own
// units.
constexpr double twipsPerPixel = 15;
constexpr int yieldEvery = 50;

// Half-width of the window within which a price counts as equal to a row value; it depends on the
// price itself.
double tol(double v)
{
    return Charts::GetFloatAccuracy(v);
}

} // namespace

clsGrid::clsGrid(ChartGridModel &model) : m_model(model) {}

// Only the two panes are kept here, and only with a display; Setup brings the other surfaces
// later.
void clsGrid::Initialise(bool, bool bNoDisplay, const ChartSurfaces &surfaces)
{
    if (!bNoDisplay) {
        m_surfaces.yAxisPane = surfaces.yAxisPane;
        m_surfaces.xAxisPane = surfaces.xAxisPane;
    }
}

// Box size of the ladder at v. Without a cursor it is 0, which the stepping loops treat as the end
// of the ladder rather than loop without moving.
double clsGrid::step(double v) const
{
    LadderCursor *cursor = m_model.cursor();
    return cursor ? cursor->lookupIncrement(v) : 0;
}

// Every vertical position is measured from this height, so it has to match the mode that the
// square size was worked out for.
double clsGrid::height() const
{
    if (m_noInterface)
        return noInterfaceHeight;
    return m_surfaces.chart ? m_surfaces.chart->scaleHeight() : 0;
}

// Lays the rows out against a fixed height, for price lookups without any surface. Both arguments
// are written back: the maximum rounded up on the ladder, the minimum rounded down and then
// lowered by the margin.
void clsGrid::SetupWithoutInterface(double &dblMinPoint, double &dblMaxPoint)
{
    clsGridPaper *ladder = m_model.ladder().get();
    if (!ladder)
        return;
    dblMinPoint = ladder->GetRounded5Point(dblMinPoint, -1);
    dblMaxPoint = ladder->GetRounded5Point(dblMaxPoint, 1);
    SetupGridMinPoint(dblMinPoint, false);
    const int32_t steps = CountPoints(dblMinPoint, dblMaxPoint);
    // No steps would mean dividing by zero below. The error is reported and the square size and
    // row list stay as they were, though the grid's bottom has already moved.
    if (steps == 0) {
        Errors::HandleError(RtError::fromNumber(RtErrorNumber::DivisionByZero), 0,
                            QStringLiteral("clsGrid.SetupWithoutInterface"));
        return;
    }
    msngSquareSize = static_cast<float>(static_cast<double>(noInterfaceHeight) / steps);
    // Set only once a square size exists; from here height() answers with the fixed height until
    // Setup switches back.
    m_noInterface = true;
    SetupYAxis(noInterfaceHeight);
}

// Accepts the two ends in either order.
int32_t clsGrid::CountPoints(double dblMinPoint, double dblMaxPoint) const
{
    if (dblMinPoint > dblMaxPoint)
        std::swap(dblMinPoint, dblMaxPoint);
    return m_model.CountPoints(dblMinPoint, dblMaxPoint);
}

// Lays the grid out for real surfaces and writes the rounded range back to the caller. The order
// matters: the surfaces must be stored before the square size is computed, and the rows need both
// that size and the grid's bottom, which GetSquareSize sets.
void clsGrid::Setup(double &dblMinPoint, double &dblMaxPoint, int32_t nColumns, bool bBullishPChart,
                    const ChartSurfaces &surfaces, clsChartPage &objChartPage, ChartDisplayHost *host,
                    bool useChartcraftDisplay)
{
    m_page = &objChartPage;
    m_host = host;
    m_noInterface = false;
    m_surfaces.chart = surfaces.chart;
    m_surfaces.xAxis = surfaces.xAxis;
    m_surfaces.yAxis = surfaces.yAxis;
    m_surfaces.volume = surfaces.volume;
    m_surfaces.viewport = surfaces.viewport;
    // A pane already given to Initialise wins over the one passed here.
    if (!m_surfaces.yAxisPane)
        m_surfaces.yAxisPane = surfaces.yAxisPane;
    // A bullish-percent chart shows the full percentage scale, whatever range the caller passed.
    if (bBullishPChart) {
        dblMinPoint = 0;
        LadderCursor *cursor = m_model.cursor();
        dblMaxPoint = cursor ? cursor->roundPoint(100, 2) : 100;
    }
    msngSquareSize = GetSquareSize(dblMinPoint, dblMaxPoint, nColumns, bBullishPChart, host,
                                   useChartcraftDisplay, 0);
    // The height is read again here, after GetSquareSize, because that call may have resized the
    // surfaces.
    SetupYAxis(height());
    objChartPage.SetSquareSize(msngSquareSize);
}

// Picks the largest square that fits both ways, counting margins. A bullish-percent chart that is
// short of width widens the surface and calls itself again with the new extents. Returns 0 without
// a ladder or chart surface.
float clsGrid::GetSquareSize(double &min, double &max, int32_t nColumns, bool bullishP,
                             ChartDisplayHost *host, bool chartcraft, int depth)
{
    clsGridPaper *ladder = m_model.ladder().get();
    if (!ladder || !m_surfaces.chart)
        return 0;
    min = ladder->GetRounded5Point(min, -1);
    max = ladder->GetRounded5Point(max, 1);
    // SetupGridMinPoint reads this margin, so it must be back at 5 before the call; an earlier run
    // may have left 10, 20 or 30 in it.
    m_marginSquares = 5;
    // The copy keeps the caller's minimum at the rounded price while the grid's own bottom goes
    // lower.
    double gridMin = min;
    SetupGridMinPoint(gridMin, chartcraft);
    int32_t n = CountPoints(m_gridMinPoint, max);
    if (!bullishP) {
        // Short ranges get more empty squares so that their boxes do not become huge: 18 steps
        // give 18 + 30 = 48 squares, 40 steps give 50.
        m_marginSquares = n <= 20 ? 30 : (n <= 35 ? 20 : 10);
        n += m_marginSquares;
    } else {
        // The steps from 0 to 100 leave out the top row: the 100 % row stood above the surface,
        // cut off with no way to scroll to it. The height holds both ends.
        ++n;
    }
    DrawSurface &chart = *m_surfaces.chart;
    if (n <= 0)
        n = 1;
    const double heightPerSquare = static_cast<double>(chart.scaleHeight()) / n;
    // Columns go up to a multiple of five, then a margin is added on both sides: 12 columns give
    // floor(2.4 + 0.9) * 5 = 15, and with a margin of 5 that makes 25.
    const double columns = std::floor(nColumns / 5.0 + 0.9) * 5 + 2.0 * m_marginSquares;
    const double widthPerColumn = chart.scaleWidth() / columns;
    if (heightPerSquare <= widthPerColumn || !bullishP)
        return static_cast<float>(std::min(heightPerSquare, widthPerColumn));
    // A bullish-percent chart keeps the whole height and grows sideways instead. The window
    // stops growing when the layout no longer widens it (a guard the loop needs).
    const double widened = rnd(chart.width() * (columns + 5) * heightPerSquare / chart.scaleWidth());
    if (depth >= 8 || widened <= chart.width())
        return static_cast<float>(widthPerColumn);
    chart.setWidth(widened);
    // The logical extents must follow the new width before the next round measures them, either
    // through the host or directly.
    if (host)
        host->ChartResized(m_surfaces);
    else
        ChartDisplayHost::fitLogicalExtents(m_surfaces);
    return GetSquareSize(min, max, nColumns, bullishP, host, chartcraft, depth + 1);
}

// Lowers v box by box to leave empty rows under the lowest price, and stores the result as the
// grid's bottom. With boxes of 1, a start of 3 and a margin of 5, it passes 2 and 1 and stops at
// 0; the chartcraft display stops at 1, the last positive value.
void clsGrid::SetupGridMinPoint(double &v, bool chartcraft)
{
    const int32_t steps = chartcraft ? m_marginSquares - 1 : m_marginSquares;
    double lastPositive = 0;
    for (int32_t i = 0; i < steps; ++i) {
        // Looking just below v picks the box under it when v sits on a boundary where the box size
        // changes.
        const double box = step(v - tol(v));
        if (!(box > 0))
            break;
        v -= box;
        if (v > 0) {
            lastPositive = v;
        } else {
            v = chartcraft ? lastPositive : 0;
            break;
        }
    }
    m_gridMinPoint = v;
}

// Fills the row list, where entry n - 1 is the value at the lower edge of square n. Each box is
// added to the value before it, so the list is strictly ascending, which the search in
// GetSquareNoFromValue relies on.
void clsGrid::SetupYAxis(double height)
{
    m_values.clear();
    m_squares = 0;
    if (!(msngSquareSize > 0))
        return;
    // The added 0.999 makes a partly visible row at the top count as well.
    m_squares = rnd(height / msngSquareSize + 0.999);
    m_values.reserve(static_cast<size_t>(std::max(m_squares, 0)));
    double v = m_gridMinPoint;
    for (int32_t n = 1; n <= m_squares; ++n) {
        m_values.push_back(v);
        // Looking just above v picks the box over it at a boundary, the mirror of
        // SetupGridMinPoint.
        const double box = step(v + tol(static_cast<float>(v)));
        if (!(box > 0))
            break;
        v += box;
    }
    // The ladder may have ended early; the count must equal the list's size, since drawing indexes
    // the list by row number.
    m_squares = static_cast<int32_t>(m_values.size());
    if (!m_values.empty())
        m_model.layOut(m_gridMinPoint, m_values.back(), height);
}

// Columns count from 1, so column 1 starts at 0 and column 4 with squares of 150 at 450.
float clsGrid::GetLeftFromColumn(int32_t nColumn) const
{
    return static_cast<float>((nColumn - 1) * msngSquareSize);
}

// Squares count up from the bottom while y grows downwards: at height 6000 and size 150, square 3
// has its top at 5550. Squares above the surface are held at 0.
double clsGrid::GetTopFromSquareNo(float sngSquareNo) const
{
    const double top = height() - static_cast<double>(sngSquareNo) * msngSquareSize;
    return top < 0 ? 0 : top;
}

// Gives the 1-based square whose row value matches within tolerance, or 0 for none. With rows 10,
// 11, 12 and a tolerance of 0.01, 11.005 gives square 2, while 11.5 lies in no window and gives 0.
int32_t clsGrid::GetSquareNoFromValue(double dblValue) const
{
    if (dblValue < 0 || m_values.empty())
        return 0;
    // Tolerance windows of neighbouring squares never overlap, so the first window that ends
    // above the value is the only one that can hold it.
    const auto it = std::partition_point(m_values.begin(), m_values.end(),
                                         [dblValue](double v) { return v + tol(v) <= dblValue; });
    if (it == m_values.end() || !(*it - tol(*it) < dblValue))
        return 0;
    return static_cast<int32_t>(it - m_values.begin()) + 1;
}

// A negative value maps to the bottom edge; a value that matches no row, even one between two
// rows, maps to 0, the top edge.
double clsGrid::GetTopFromValue(double dblValue) const
{
    if (dblValue < 0)
        return height();
    const int32_t n = GetSquareNoFromValue(dblValue);
    return n == 0 ? 0 : height() - n * msngSquareSize;
}

// Two different misses: -1 below the first square or with no rows, 0 above the last square.
float clsGrid::GetValueFromSquareNo(int32_t nSquareNoFromBottom) const
{
    if (nSquareNoFromBottom < 1 || m_values.empty())
        return -1;
    if (nSquareNoFromBottom > TotalSquares())
        return 0;
    return static_cast<float>(m_values[static_cast<size_t>(nSquareNoFromBottom - 1)]);
}

bool clsGrid::yieldAndTestAbort()
{
    // Events run before the flag is read, so an abort raised while they are handled takes effect
    // in this same call.
    if (m_host)
        m_host->processEvents();
    return CorvaneGen::gbAbort;
}

// On screen the print style is ignored. In print, style 0 tells major lines by double width, style
// 1 by pen style, style 2 leaves the minor lines out, and any other value draws no grid at all.
clsGrid::Pen clsGrid::GetPenSettings(bool bForPrinter, bool major, int32_t printGridLineStyle)
{
    if (!bForPrinter)
        return {true, major ? 0x808080 : 0xC0C0C0, 0, 0};
    switch (printGridLineStyle) {
    case 0:
        return {true, 0xC0C0C0, major ? 14 : 7, 0};
    case 1:
        return major ? Pen{true, 0, 0, 0} : Pen{true, 0, 0, 2};
    case 2:
        return major ? Pen{true, 0, 0, 0} : Pen{false, 0, 0, 0};
    default:
        return {false, 0, 0, 0};
    }
}

void clsGrid::Draw(bool bUsePrinterSettings, int32_t printGridLineStyle)
{
    if (!m_page || !m_surfaces.chart || !(msngSquareSize > 0))
        return;
    if (m_surfaces.yAxis)
        m_surfaces.yAxis->setLabelMode(2);
    const double width = m_surfaces.chart->scaleWidth();
    const double h = height();
    const auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool major) {
        const Pen pen = GetPenSettings(bUsePrinterSettings, major, printGridLineStyle);
        if (pen.draw)
            m_page->DrawLine(x1, y1, x2, y2, pen.colour, pen.width, pen.style);
    };
    for (int32_t n = 1; n <= m_squares; ++n) {
        // This is the lower edge of row n, so major lines fall on rows 1, 6, 11 and so on, counted
        // from the bottom.
        const int32_t y = rnd(h - (n - 1) * msngSquareSize);
        line(0, y, rnd(width), y, (n - 1) % 5 == 0);
        // An abort leaves the grid partly drawn.
        if (n % yieldEvery == 0 && yieldAndTestAbort())
            return;
    }
    // Line k is the right edge of column k, so every fifth line closes a group of five columns.
    // The exit test follows the drawing, so the first line at or past the right edge is still
    // drawn.
    for (int32_t k = 1;; ++k) {
        const int32_t x = rnd(k * msngSquareSize);
        line(x, 0, x, rnd(h), k % 5 == 0);
        if (x >= width)
            break;
        if (k % yieldEvery == 0 && yieldAndTestAbort())
            return;
    }
}

// Number pattern for one price: the wanted decimals, capped by magnitude. With d = 4, 7.5 gets
// "0.0000" and 250 gets "000.00"; from 1000 up there are no decimals but a trailing blank. Below
// 1, five decimals drop the leading zero.
QString clsGrid::GetFormat(double v, int32_t d)
{
    int32_t decimals = 0;
    QString integer;
    if (v < 1) {
        decimals = std::min(d, 5);
        integer = decimals < 5 ? QStringLiteral("0") : QString();
    } else if (v < 10) {
        decimals = std::min(d, 4);
        integer = QStringLiteral("0");
    } else if (v < 100) {
        decimals = std::min(d, 2);
        integer = QStringLiteral("0");
    } else if (v < 1000) {
        decimals = std::min(d, 2);
        integer = QStringLiteral("000");
    } else {
        return QStringLiteral("0000 ");
    }
    decimals = std::max(decimals, 0);
    QString pattern = integer;
    if (decimals > 0)
        pattern += u'.' + QString(decimals, u'0');
    return pattern;
}

QStringList clsGrid::AxisFormats(const std::vector<double> &values, int32_t priceDecimalPlaces)
{
    QStringList patterns;
    std::vector<int> decimals;
    for (double value : values) {
        patterns << GetFormat(value, priceDecimalPlaces);
        const qsizetype point = patterns.last().indexOf(u'.');
        decimals.push_back(point < 0 ? 0 : int(patterns.last().size() - point - 1));
    }
    if (decimals.empty() || std::all_of(decimals.begin(), decimals.end(), [&](int k) { return k == decimals[0]; }))
        return patterns;
    // One axis reads in one number of decimals: as few as show every label as exactly as its
    // own pattern would, and no fewer than the label with the fewest shows.
    int axis = *std::min_element(decimals.begin(), decimals.end());
    for (size_t i = 0; i < values.size(); ++i) {
        // Compares with the value as its own pattern would show it, not with the raw value, so
        // digits that the label never showed cannot add decimals. For 9.125 and 10 with four
        // places wanted, the patterns have 4 and 2 decimals, 9.125 needs 3, and both labels get 3.
        const double own = VbNumbers::roundHalfAway(std::fabs(values[i]), decimals[i]);
        int needed = 0;
        while (needed < decimals[i] && std::fabs(VbNumbers::roundHalfAway(std::fabs(values[i]), needed) - own) > 1e-9)
            ++needed;
        axis = std::max(axis, needed);
    }
    for (QString &pattern : patterns) {
        const qsizetype point = pattern.indexOf(u'.');
        // Trimming drops the trailing blank of the patterns from 1000 up, which would otherwise
        // end up before the decimal point.
        QString integer = (point < 0 ? pattern : pattern.left(point)).trimmed();
        if (integer.isEmpty() && axis < 5)
            integer = QStringLiteral("0");
        pattern = axis > 0 ? integer + u'.' + QString(axis, u'0') : integer;
    }
    return patterns;
}

// Applies a pattern by hand: zeros pad the whole part, so 7.5 with "000.00" gives "007.50", and a
// whole part of 0 vanishes under ".00000". Rounding works on the absolute value, and the minus is
// set only if something is left, so -0.001 with "0.00" has no sign.
QString clsGrid::formatLabel(double value, const QString &pattern)
{
    const qsizetype point = pattern.indexOf(u'.');
    const QString integerPart = point < 0 ? pattern.trimmed() : pattern.left(point);
    const int decimals = point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1);
    const int minDigits = static_cast<int>(integerPart.size());
    const double rounded = VbNumbers::roundHalfAway(std::fabs(value), decimals);
    QString text = QString::number(rounded, 'f', decimals);
    QString whole = decimals > 0 ? text.left(text.indexOf(u'.')) : text;
    const QString fraction = decimals > 0 ? text.mid(text.indexOf(u'.') + 1) : QString();
    if (minDigits == 0 && whole == QStringLiteral("0"))
        whole.clear();
    while (whole.size() < minDigits)
        whole.prepend(u'0');
    QString result = value < 0 && rounded != 0 ? QStringLiteral("-") + whole : whole;
    // QString::number writes a plain point, which the split above depends on; the locale's own
    // sign comes in only here.
    if (decimals > 0)
        result += QLocale().decimalPoint() + fraction;
    if (pattern.endsWith(u' '))
        result += u' ';
    return result;
}

// Chooses the rows that get a price and where each text starts. On an early return the list is
// empty and labelHeight is left untouched.
std::vector<clsGrid::PriceLabel> clsGrid::PriceLabels(bool useChartcraftDisplay, double *labelHeight) const
{
    const DrawSurface *axis = m_surfaces.yAxis;
    const DrawSurface *chart = m_surfaces.chart;
    if (!axis || !chart || axis->width() <= 0 || axis->height() <= 0 || !(msngSquareSize > 0))
        return {};
    const double textHeight = axis->scaleHeight() / axis->height() * 8 * twipsPerPixel;
    const double height = 1.4 * textHeight;
    if (labelHeight)
        *labelHeight = height;
    // Widens the spacing in fives until a group of rows is taller than a label: for a label height
    // of 168 and squares of 30, 5 rows give 150 and 10 give 300, so every tenth row is labelled.
    int32_t interval = 5;
    while (!(static_cast<float>(interval * msngSquareSize) > height))
        interval += 5;
    const double squareOnAxis = chart->height() * msngSquareSize / axis->height();
    std::vector<PriceLabel> labels;
    for (int32_t n = 1; n <= m_squares; ++n) {
        if ((useChartcraftDisplay ? n : n - 1) % interval != 0)
            continue;
        const int32_t y = rnd(chart->height() * (chart->scaleHeight() - (n - 1) * msngSquareSize) / axis->height());
        int32_t top = 0;
        if (useChartcraftDisplay) {
            top = rnd(y - msngSquareSize);
        } else {
            // Centres the label in its square when there is room: a square of 200 and a label of
            // 168 leave 16 above and below. In a smaller square the label ends on the row's line.
            const double offset = std::max(0.0, (squareOnAxis - height) / 2);
            top = rnd(y - height - offset);
        }
        // The top row's label would stand half above the axis and be cut: it stays inside.
        labels.push_back({n, std::max(top, 0)});
    }
    return labels;
}

void clsGrid::DrawYAxis(int32_t priceDecimalPlaces, bool useChartcraftDisplay)
{
    if (!m_page)
        return;
    m_page->ClearYAxis();
    DrawSurface *axis = m_surfaces.yAxis;
    DrawSurface *chart = m_surfaces.chart;
    if (!axis || !chart || axis->width() <= 0 || axis->height() <= 0 || !(msngSquareSize > 0)) {
        // The cleared axis is still passed on, so that old labels do not stay visible.
        m_page->DrawYAxis();
        return;
    }
    const double xScale = axis->scaleWidth() / axis->width();
    const double inner = m_surfaces.yAxisPane ? m_surfaces.yAxisPane->innerWidth : axis->width();
    const int32_t right = rnd(xScale * inner);
    const double textHeight = axis->scaleHeight() / axis->height() * 8 * twipsPerPixel;
    for (int32_t n = 1; n <= m_squares; ++n) {
        const int32_t y = rnd(chart->height() * (chart->scaleHeight() - (n - 1) * msngSquareSize) / axis->height());
        const bool major = (n - 1) % 5 == 0;
        const double length = major ? 180 : 75;
        m_page->DrawYAxisLine(rnd(right - xScale * length), y, right, y,
                              major ? majorTickColour : minorTickColour, 0);
    }
    const std::vector<PriceLabel> labels = PriceLabels(useChartcraftDisplay);
    std::vector<double> labelValues;
    for (const PriceLabel &label : labels)
        labelValues.push_back(static_cast<float>(m_values[static_cast<size_t>(label.row - 1)]));
    // Patterns come from the labelled rows only, so a row without a label cannot add decimals to
    // the axis.
    const QStringList patterns = AxisFormats(labelValues, priceDecimalPlaces);
    const int32_t x = rnd(right - xScale * 180);
    for (size_t i = 0; i < labels.size(); ++i)
        m_page->PrintYAxisText(x, labels[i].top, formatLabel(labelValues[i], patterns.value(qsizetype(i))),
                               static_cast<float>(textHeight));
    m_page->DrawYAxis();
}

void clsGrid::DrawXAxis()
{
    if (!m_page)
        return;
    m_page->ClearXAxis();
    DrawSurface *axis = m_surfaces.xAxis;
    DrawSurface *chart = m_surfaces.chart;
    if (!axis || !chart || axis->width() <= 0 || axis->height() <= 0 || axis->scaleWidth() <= 0
        || !(msngSquareSize > 0)) {
        m_page->DrawXAxis();
        return;
    }
    const double yScale = axis->scaleHeight() / axis->height();
    const double xScale = axis->scaleWidth() / axis->width();
    const double textHeight = yScale * 8 * twipsPerPixel;
    const double squareTwips = axis->width() * msngSquareSize / axis->scaleWidth();
    // Rounds up to the number of columns that 120 twips cover: squares of 50 twips give floor(2.4
    // + 0.999) = 3.
    const int32_t minimumGap = static_cast<int32_t>(std::floor(120 / squareTwips + 0.999));
    const double pixel = xScale * twipsPerPixel;
    const std::vector<ChartGridModel::AxisLabel> &labels = m_model.axisLabels();
    size_t i = 0;
    int32_t last = 0;
    const double width = chart->scaleWidth();
    for (int32_t k = 1;; ++k) {
        int32_t x = rnd(pixel + (k - 1) * msngSquareSize);
        const bool major = (k - 1) % 5 == 0;
        m_page->DrawXAxisLine(x, 0, x, rnd(yScale * (major ? 135 : 60)),
                              major ? majorTickColour : minorTickColour, 0);
        // One index walks the labels alongside the columns, so they must be in ascending order
        // with one label per column; a label whose column has been passed would hold back all that
        // follow.
        if (i < labels.size() && labels[i].column == k) {
            // A label too close to the last one drawn is dropped, and last stays put, so the next
            // is measured from the label that is really there.
            if (k - last < minimumGap && i != 0) {
                ++i;
            } else {
                double offset = (msngSquareSize - xScale * 100) / 2;
                if (offset < 0 || offset >= 30000)
                    offset = 0;
                x = rnd(x + offset);
                // One character per line makes the label read downwards within its narrow column.
                QStringList characters;
                for (QChar c : labels[i].text)
                    characters.append(QString(c));
                m_page->PrintXAxisText(x, rnd(yScale * 100), characters.join(QStringLiteral("\r\n")),
                                       static_cast<float>(textHeight));
                last = k;
                ++i;
            }
        }
        if (x >= width)
            break;
    }
    m_page->DrawXAxis();
}

// Repeats the X axis ticks on the volume surface, at the same x positions as DrawXAxis so that
// both rulers line up. It neither clears nor shows that surface; the caller has to do both.
void clsGrid::DrawVolumeXAxis()
{
    if (!m_page)
        return;
    DrawSurface *axis = m_surfaces.xAxis;
    DrawSurface *chart = m_surfaces.chart;
    if (!axis || !chart || axis->width() <= 0 || axis->height() <= 0 || !(msngSquareSize > 0))
        return;
    const double yScale = axis->scaleHeight() / axis->height();
    const double pixel = axis->scaleWidth() / axis->width() * twipsPerPixel;
    const double width = chart->scaleWidth();
    for (int32_t k = 1;; ++k) {
        const int32_t x = rnd(pixel + (k - 1) * msngSquareSize);
        const bool major = (k - 1) % 5 == 0;
        m_page->DrawVolumeLine(x, 0, x, rnd(yScale * (major ? 135 : 60)),
                               major ? majorTickColour : minorTickColour, 0);
        if (x >= width)
            break;
    }
}
