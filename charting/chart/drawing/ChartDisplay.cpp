#include "charting/chart/drawing/ChartDisplay.h"

#include "charting/chart/ChartCodes.h"
#include "charting/chart/ChartColumnLookup.h"
#include "charting/chart/ChartPoint.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/chart/drawing/ChartDisplayHost.h"
#include "charting/chart/drawing/ChartOverlays.h"
#include "charting/chart/drawing/DrawingMath.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/Utilities.h"
#include "charting/database/Charts.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/RtError.h"
#include "platform/runtime/VbNumbers.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

using DrawingMath::rnd;

namespace {

constexpr int32_t white = 0xFFFFFF;
constexpr int32_t black = 0;
constexpr double maxTextSquareTwips = 50;

// Language ids of the error label.
namespace ErrorText {
constexpr int Aborted = 597;
constexpr int NoMarketAverage = 598;
constexpr int InvalidDates = 599;
constexpr int NoData = 600;
constexpr int SameAsMarketAverage = 601;
constexpr int NoReversal1 = 602;
constexpr int NoReversal2 = 603;
constexpr int NoReversal3 = 604;
constexpr int NegativePrice = 1305;
constexpr int TooManyColumns = 1313;
constexpr int Held = 9946;
constexpr int RSBullishPercent = 1241;
} // namespace ErrorText

void reportDivisionByZero(const char *location)
{
    Errors::HandleError(RtError::fromNumber(RtErrorNumber::DivisionByZero), 0,
                        QString::fromLatin1(location));
}

int pointMovement(const ChartPoint &previous, const ChartPoint &current)
{
    if (current.dblValue > previous.dblValue)
        return Direction::Up;
    if (current.dblValue < previous.dblValue)
        return Direction::Down;
    return Direction::None;
}

} // namespace

ChartDisplay::ChartDisplay(clsChart &chart) : m_chart(chart), m_grid(chart.grid()) {}

void ChartDisplay::bind(const ChartSurfaces &surfaces, ChartDisplayHost *host,
                        DrawSurface *printerSurface, int32_t rsIndex)
{
    m_surfaces = surfaces;
    m_host = host;
    m_printer = printerSurface;
    m_rsIndex = rsIndex;
    m_grid.Initialise(m_chart.IsRelStrength(), false, surfaces);
}

void ChartDisplay::setOverlays(IChartLineDrawing *lines, IChartNoteDrawing *notes,
                               const MovingAverageList *movingAverages)
{
    m_lines = lines;
    m_notes = notes;
    m_movingAverages = movingAverages;
}

void ChartDisplay::setOptions(const ChartDrawingOptions &options)
{
    m_options = options;
    m_fixedOptions = true;
}

int32_t ChartDisplay::columnFocusSquare(int32_t column) const
{
    if (column < 1 || column >= static_cast<int32_t>(m_columnFocusSquare.size()))
        return 0;
    return m_columnFocusSquare[static_cast<size_t>(column)];
}

void ChartDisplay::log(const QString &step) const
{
    if (!m_options.bDebugLogging)
        return;
    Utilities::PrintLogFileMessage(m_chart.GetChartCode() + u' '
                                   + (m_chart.IsRelStrength() ? QStringLiteral("RS") : QString()) + step);
}

void ChartDisplay::report(float initial, float span, float fraction)
{
    if (m_host)
        m_host->SetStatus(initial + span * fraction);
}

void ChartDisplay::yield()
{
    if (m_host)
        m_host->processEvents();
}

bool ChartDisplay::volumeShown() const
{
    if (!m_surfaces.volume || !m_surfaces.volume->isVisible())
        return false;
    return !m_surfaces.volumePane || m_surfaces.volumePane->visible;
}

void ChartDisplay::SetForPrinter(bool bForPrinter, bool bUsePrintSettings)
{
    m_usePrintSettings = bUsePrintSettings;
    const float volumePos = 1.0f - (m_host ? m_host->GetVolumeSplitterPos() : 0.8f);
    m_page.Setup(bForPrinter, m_surfaces, m_printer, volumePos, bUsePrintSettings);
}

void ChartDisplay::DisplayChart(float sngInitialStatus, float sngThisStatus, bool bForPrinter,
                                bool bAutoFocus, bool bAutoZoom, int32_t nZoom, bool bUsePrintSettings)
{
    if (!m_fixedOptions)
        m_options = ChartDrawingOptions::current();
    if (!m_volumeZoom)
        m_volumeZoom = m_chart.volumeScaling();
    const float init = sngInitialStatus;
    const float span = sngThisStatus;
    log(QStringLiteral(" DisplayChart-Start"));
    DisplayError(false);
    SetForPrinter(bForPrinter, bUsePrintSettings);
    m_page.Clear();
    yield();
    m_lineDrawn = false;
    log(QStringLiteral(" DisplayChart-Resize"));
    if (!bForPrinter && bAutoZoom && m_surfaces.chart && m_surfaces.viewport) {
        DrawViewport &viewport = *m_surfaces.viewport;
        m_surfaces.chart->setHeight(viewport.height);
        m_surfaces.chart->setWidth(viewport.width);
        viewport.scrollHeight = viewport.height;
        viewport.scrollWidth = viewport.width;
        if (m_host)
            m_host->ChartResized(m_surfaces);
        else
            ChartDisplayHost::fitLogicalExtents(m_surfaces);
    }

    const int32_t totColumns = m_chart.lastColumn();
    bool mainDone = false;
    if (totColumns > 0 && !CorvaneGen::gbAbort && m_surfaces.chart) {
        [&] {
            log(QStringLiteral(" DisplayChart-SetupIncrements"));
            std::shared_ptr<clsGridPaper> ladder = GridPaper::SetupIncrements(m_chart.BoxSetting());
            if (!ladder) {
                CorvaneGen::gbAbort = true;
                return;
            }
            if (ladder != m_chart.grid().ladder())
                m_chart.grid().setLadder(ladder);
            m_currentColumn = 5;
            log(QStringLiteral(" DisplayChart-SetupGrid TotColumns = ") + QString::number(totColumns));
            const ChartPointStore &store = m_chart.store();
            double minPoint = store.chartMin;
            double maxPoint = store.chartMax;
            m_grid.Setup(minPoint, maxPoint, totColumns, m_chart.IsBullishP(), m_surfaces, m_page, m_host,
                         m_options.bUseChartcraftDisplay);
            if (bAutoZoom)
                AutoFocusZoom();
            else
                m_zoom = nZoom;
            m_totGridColumns = m_grid.msngSquareSize > 0
                ? rnd(m_surfaces.chart->scaleWidth() / m_grid.msngSquareSize) + 1 : 1;
            m_columnFocusSquare.assign(static_cast<size_t>(m_totGridColumns) + 1, 0);
            report(init, span, 0.1f);
            yield();
            log(QStringLiteral(" DisplayChart-SetupPatterns"));
            m_chart.SetupPatterns();
            report(init, span, 0.12f);
            yield();
            log(QStringLiteral(" DisplayChart-DrawGrid"));
            m_grid.Draw(bUsePrintSettings, m_options.nPrintGridLineStyle);
            report(init, span, 0.4f);
            log(QStringLiteral(" DisplayChart-DrawYAxis"));
            m_grid.DrawYAxis(m_options.nPriceDecimalPlaces, m_options.bUseChartcraftDisplay);
            report(init, span, 0.45f);
            log(QStringLiteral(" DisplayChart-DrawXAxis"));
            m_grid.DrawXAxis();
            report(init, span, 0.48f);
            log(QStringLiteral(" DisplayChart-DrawVolumeAxis"));
            const bool drawVolume = volumeShown() && m_chart.HasVolume();
            if (drawVolume)
                m_grid.DrawVolumeXAxis();
            report(init, span, 0.5f);
            log(QStringLiteral(" DisplayChart-DrawPoints CrucialPoints=") + QString::number(store.pointCount()));
            if (CorvaneGen::gbAbort)
                return;
            DrawPoints(init + span * 0.5f, span * 0.35f);
            log(QStringLiteral(" DisplayChart-AutoFocus"));
            if (CorvaneGen::gbAbort)
                return;
            if (drawVolume) {
                DrawVolume();
                DrawVolumeYAxis();
            }
            report(init, span, 0.9f);
            if (CorvaneGen::gbAbort)
                return;
            if (bAutoFocus)
                AutoFocusScroll();

            log(QStringLiteral(" DisplayChart-TrendLinesEtc"));
            QVariant rsChartId;
            if (m_lines) {
                if (bForPrinter) {
                    m_lines->PrintLines(m_page, bUsePrintSettings);
                } else {
                    ChartLineKey key;
                    key.boxSetting = &m_chart.BoxSetting();
                    key.chartId = m_host ? m_host->GetHardChartID(false) : 0;
                    key.reversalBoxes = m_chart.ReversalBoxes() == ReversalBoxesCode::ProgramDefault
                        ? (m_host ? m_host->GetDefaultReversalBoxes() : 3) : m_chart.ReversalBoxes();
                    key.lookup = &m_chart;
                    if (m_chart.IsRelStrength()) {
                        const int32_t rsId = m_host ? m_host->GetHardRSChartID(m_rsIndex, false) : 0;
                        key.rsChartId = rsId == 0 ? -1 : rsId;
                        key.ratioMultiplier = m_chart.RSRatioMultiplier();
                    }
                    key.rsIndex = m_rsIndex;
                    rsChartId = key.rsChartId;
                    const bool automatic = m_options.bAutoPlotTrendLines
                        && (m_options.bOverrideSavedTrendLines || !m_lines->SavedLinesExist(key));
                    m_lines->Setup(key, m_grid, m_surfaces.chart);
                    if (automatic) {
                        DrawTrendLines();
                        m_lines->DrawLines();
                    } else {
                        m_lines->LoadLines();
                    }
                }
            }
            report(init, span, 0.94f);
            log(QStringLiteral(" DisplayChart-MovingAverages"));
            if (m_movingAverages
                && ((!m_chart.IsRelStrength() && m_movingAverages->Show)
                    || (m_chart.IsRelStrength() && m_movingAverages->ShowRS))) {
                for (const MovingAverageSetting &average : m_movingAverages->Items)
                    DrawMovingAverage(m_chart.SetupMovingAverage(average.Boxes, average.AverageType),
                                      average.Color);
            }
            report(init, span, 0.97f);
            if (m_notes) {
                m_notes->Initialise(m_chart.idHard(), bForPrinter ? QVariant() : rsChartId, m_grid, m_chart,
                                    m_rsIndex);
                if (bForPrinter)
                    m_notes->PrintNotes(m_page);
                else
                    m_notes->LoadNotes();
            }
            report(init, span, 1.0f);
            m_noPoints = false;
            mainDone = true;
        }();
        if (mainDone)
            log(QStringLiteral(" DisplayChart-Done Main!"));
    } else {
        m_noPoints = true;
        log(QStringLiteral(" DisplayChart-Done Main!"));
    }

    if (bForPrinter)
        m_page.DrawBorder();
    if (CorvaneGen::gbAbort) {
        m_page.Clear();
    } else {
        log(QStringLiteral(" About to call Draw"));
        m_page.Draw(m_options.bDebugLogging);
        log(QStringLiteral(" Draw complete."));
    }
    DisplayError(true);
    log(QStringLiteral(" DisplayChart-Done!"));
}

void ChartDisplay::DisplayError(bool bShow)
{
    const bool marketAverageSet = m_host && m_host->GetHardRSChartID(m_rsIndex, true) > 0;
    if (!m_host || !m_host->hasErrorLabel())
        return;
    if (!bShow) {
        m_host->hideError();
        return;
    }
    const ChartPointStore &store = m_chart.store();
    QString text;
    if (CorvaneGen::gbAbort) {
        text = Language::GetString(ErrorText::Aborted,
            QStringLiteral("This chart cannot be displayed because the operation was aborted."));
    } else if (m_chart.lastColumn() != 0) {
        return;
    } else if (!store.heldBy.isEmpty()) {
        // Told before the causes that no data would otherwise suggest: the data were not read.
        text = Language::GetMessage(ErrorText::Held, {store.heldBy},
            QStringLiteral("This chart cannot be displayed because its data could not be read: [!Reason]. Refresh "
                           "the chart (View > Refresh Chart) once that program has let go of the file."));
    } else if (!store.unreadReason.isEmpty()) {
        text = store.unreadReason;
    } else if (store.tooManyColumns) {
        text = Language::LookupString(ErrorText::TooManyColumns);
    } else if (store.negativePrice) {
        text = Language::LookupString(ErrorText::NegativePrice);
    } else if (m_chart.IsRelStrength() && m_chart.IsBullishP()) {
        text = Language::GetString(ErrorText::RSBullishPercent,
            QStringLiteral("This chart cannot be displayed because the relative strength chart for a bullish % index does not make sense."));
    } else if (m_chart.IsRelStrength() && (m_chart.RSChartID() == 0 || !marketAverageSet)) {
        text = Language::GetString(ErrorText::NoMarketAverage,
            QStringLiteral("This chart cannot be displayed because you have not specified a Relative Strength Market Average in the Chart Toolbox."));
    } else if (store.invalidDates) {
        text = Language::GetString(ErrorText::InvalidDates,
            QStringLiteral("This chart cannot be displayed because the 'From' and 'To' dates you have specified in the Chart Toolbox (Data tab) are invalid."));
    } else if (store.noData) {
        text = Language::GetString(ErrorText::NoData,
            QStringLiteral("This chart cannot be displayed because no data was found. If you have entered 'From' and/or 'To' dates in the Chart Toolbox (Data tab) you may want to delete these settings and try again, otherwise you will need to determine the cause of this error. The Data screen (available from the View menu) may be helpful in doing this."));
    } else if (m_chart.IsRelStrength() && m_chart.idSoft() == m_chart.RSChartID()) {
        text = Language::GetString(ErrorText::SameAsMarketAverage,
            QStringLiteral("This chart cannot be displayed because the chart you have selected is the same as your relative strength market average."));
    } else {
        const QString lineBreak = QStringLiteral("\r\n");
        text = Language::GetString(ErrorText::NoReversal1,
                   QStringLiteral("Data was found for this chart, however no chart could be generated because of one of the following reasons:"))
            + lineBreak + lineBreak
            + Language::GetString(ErrorText::NoReversal2,
                  QStringLiteral("1. You have not provided enough historical data to result in at least one reversal, or"))
            + lineBreak
            + Language::GetString(ErrorText::NoReversal3,
                  QStringLiteral("2. Your Grid Paper and Reversal Boxes settings are not sensitive enough to result in at least one reversal."));
    }
    if (!text.isEmpty())
        m_host->showError(text);
}

void ChartDisplay::Refresh(float sngStatusFrom, float sngStatusTo)
{
    if (m_lines)
        m_lines->ClearLines();
    if (m_notes)
        m_notes->UnloadNotes();
    DisplayChart(sngStatusFrom, sngStatusTo, false, true, true, Zoom(), false);
}

void ChartDisplay::RedrawIfRequired()
{
    if (DetermineIfTextRequired() != m_textRequired)
        DisplayChart(0, 1, false, false, false, m_zoom, false);
}

bool ChartDisplay::IsRedrawRequired()
{
    return DetermineIfTextRequired() != m_textRequired;
}

void ChartDisplay::DrawGrid(bool bForPrinter)
{
    if (m_chart.lastColumn() > 0)
        m_grid.Draw(bForPrinter, m_options.nPrintGridLineStyle);
}

// ---- Zoom and focus ----

double ChartDisplay::onScreenSquareWidth() const
{
    const DrawSurface *chart = m_surfaces.chart;
    if (!chart || chart->scaleWidth() == 0)
        return 0;
    return chart->width() * m_grid.msngSquareSize / chart->scaleWidth();
}

int32_t ChartDisplay::MinimumZoom()
{
    if (m_noPoints)
        return 100;
    const DrawSurface *chart = m_surfaces.chart;
    const double viewportWidth = m_surfaces.viewport ? m_surfaces.viewport->width : 0;
    const float width = chart && chart->scaleWidth() != 0
        ? static_cast<float>(viewportWidth * m_grid.msngSquareSize / chart->scaleWidth()) : 0.0f;
    if (width <= 0) {
        reportDivisionByZero("clsChart.MinimumZoom");
        return 100;
    }
    const int32_t zoom = static_cast<int32_t>(std::floor(30.0f / width * 100.0f));
    return std::max(zoom, 100);
}

void ChartDisplay::AutoFocusZoom()
{
    const double target = rnd(static_cast<double>(m_options.fChartBoxDisplaySize) * 50);
    m_zoom = 100;
    if (m_host)
        m_host->SetZoom(m_surfaces, m_zoom);
    const double width = onScreenSquareWidth();
    if (width > 0 && width < target)
        m_zoom = rnd(target / width * 100);
    else
        m_zoom = 100;
    if (m_host)
        m_host->SetZoom(m_surfaces, m_zoom);
}

void ChartDisplay::keepPriceLabelWhole(DrawViewport &viewport) const
{
    const DrawSurface *axis = m_surfaces.yAxis;
    if (!axis || !(axis->scaleHeight() > 0))
        return;
    // The view stops where the chart ends; a chart no taller than its view does not scroll.
    const double deepest = m_surfaces.chart->height() - viewport.height;
    const double shownTop = std::min<double>(viewport.scrollTop, deepest);
    if (!(shownTop > 0))
        return;
    double labelHeight = 0;
    const double twipsPerUnit = axis->height() / axis->scaleHeight();
    for (const clsGrid::PriceLabel &label : m_grid.PriceLabels(m_options.bUseChartcraftDisplay, &labelHeight)) {
        const double top = label.top * twipsPerUnit;
        if (shownTop > top && shownTop < top + labelHeight * twipsPerUnit) {
            viewport.scrollTop = rnd(top);
            return;
        }
    }
}

void ChartDisplay::AutoFocusScroll()
{
    if (!m_surfaces.viewport || !m_surfaces.chart)
        return;
    DrawViewport &viewport = *m_surfaces.viewport;
    const int32_t spacing = rnd(m_options.nBoxSpacingRHS);
    const double w = onScreenSquareWidth();
    if (!(w > 0)) {
        reportDivisionByZero("clsChart.AutoFocusScroll");
        return;
    }
    const int32_t visibleColumns = static_cast<int32_t>(std::floor(viewport.width / w)) - 2;
    const int32_t lastColumn = m_chart.lastColumn() + 1 + spacing;
    const int32_t firstColumn = std::max(1, lastColumn - visibleColumns);
    viewport.scrollLeft = rnd(w * (firstColumn - 1));

    const int32_t visibleRows = static_cast<int32_t>(std::floor(viewport.height / w)) - 7;
    int32_t top = 0;
    int32_t bottom = 0;
    for (int32_t column = m_totGridColumns; column >= firstColumn; --column) {
        const int32_t v = columnFocusSquare(column);
        if (v == 0)
            continue;
        bool stop = false;
        if (top == 0 && bottom == 0) {
            top = v;
            bottom = v;
        }
        if (v < bottom) {
            if (top - v > visibleRows) {
                bottom = top - visibleRows;
                stop = true;
            } else {
                bottom = v;
            }
        }
        if (v > top) {
            if (v - bottom > visibleRows) {
                top = bottom + visibleRows;
                stop = true;
            } else {
                top = v;
            }
        }
        if (stop)
            break;
    }
    if (top - bottom < visibleRows)
        top += (visibleRows - (top - bottom)) / 2;
    viewport.scrollTop = rnd(m_surfaces.chart->height() - w * (top + 2));
    keepPriceLabelWhole(viewport);
    if (m_host)
        m_host->Scroll();
}

int32_t ChartDisplay::GetBoxColumn(float sngX)
{
    if (!(m_grid.msngSquareSize > 0)) {
        reportDivisionByZero("clsChart.GetBoxColumn");
        return 0;
    }
    return static_cast<int32_t>(std::floor(sngX / m_grid.msngSquareSize)) + 1;
}

int32_t ChartDisplay::GetBoxColumnOld(float sngX)
{
    if (!(m_grid.msngSquareSize > 0)) {
        reportDivisionByZero("clsChart.GetBoxColumnOld");
        return 0;
    }
    return static_cast<int32_t>(std::floor(sngX / m_grid.msngSquareSize));
}

double ChartDisplay::GetBoxValue(float sngY)
{
    // Reports nothing: a step that cannot be taken leaves the answer at 0.
    const DrawSurface *chart = m_surfaces.chart;
    if (!chart || chart->scaleHeight() == 0)
        return 0;
    const double screen = sngY * chart->height() / chart->scaleHeight();
    const double w = onScreenSquareWidth();
    if (!(w > 0))
        return 0;
    const int32_t square = static_cast<int32_t>(std::floor((chart->height() - screen) / w)) + 1;
    return m_grid.GetValueFromSquareNo(square);
}

// ---- Boxes ----

bool ChartDisplay::DetermineIfTextRequired()
{
    // Always measured on the screen surface, also while a page is drawn for the printer.
    return !(onScreenSquareWidth() > maxTextSquareTwips);
}

QString ChartDisplay::GetMonthChar(double date)
{
    return clsChart::GetMonthChar(date);
}

bool ChartDisplay::isDifferentPeriod(double first, double second) const
{
    if (m_chart.IsIntradayData())
        return std::floor(first) != std::floor(second);
    const QDate a = OleDate::toDate(first);
    const QDate b = OleDate::toDate(second);
    return a.year() != b.year() || a.month() != b.month();
}

QString ChartDisplay::differentPeriodString(double date) const
{
    if (m_chart.IsIntradayData())
        return QString::number(OleDate::toDate(date).day());
    return GetMonthChar(date);
}

int32_t ChartDisplay::GetWidth(int32_t nColumn, int32_t nSquareNo)
{
    const double v = m_grid.GetValueFromSquareNo(nSquareNo);
    const bool flag = m_chart.ReversalBoxes() == 1 && !m_chart.oneBox();
    const ChartColumnLookup lookup(m_chart.store(), m_chart.lastColumn(), m_chart.grid(),
                                   m_chart.ChartGridPaper().get(), m_chart.oneBox());
    int32_t count = 0;
    for (int32_t column = nColumn; column >= 1; --column) {
        if (!lookup.InColumn(v, column, flag))
            break;
        ++count;
    }
    return count;
}

void ChartDisplay::DrawPoints(float sngInitialStatus, float sngShare)
{
    m_columnBoxes = 0;
    // A pass on the same model must not print the last pass's trailing marker in its first box.
    m_pointText.clear();
    m_periodText.clear();
    m_textRequired = DetermineIfTextRequired();
    m_fontSize = static_cast<float>(m_grid.msngSquareSize * 0.65);
    if (m_surfaces.chart)
        m_surfaces.chart->setBrushColor(white);
    const ChartPointStore &store = m_chart.store();
    const int32_t total = store.pointCount();
    if (total < 2)
        return;
    int previousMove = Direction::None;
    const ChartPoint *previous = &store.point(1);
    if (!previous->sChar.isEmpty())
        m_pointText = previous->sChar;
    for (int32_t i = 2; i <= total; ++i) {
        const ChartPoint &current = store.point(i);
        if (!current.sChar.isEmpty()) {
            m_pointText = current.sChar;
        } else {
            const int move = pointMovement(*previous, current);
            if (move != Direction::None) {
                DrawLine(*previous, current, move, previousMove);
                previousMove = move;
            }
            previous = &current;
        }
        if (i % 10 == 0) {
            if (m_host)
                m_host->SetStatus(sngInitialStatus + sngShare * static_cast<float>(i) / static_cast<float>(total));
            yield();
            if (CorvaneGen::gbAbort)
                break;
        }
    }
    if (!m_pointText.isEmpty() && !CorvaneGen::gbAbort) {
        DrawPoint(rnd((m_currentColumn + 1) * m_grid.msngSquareSize),
                  rnd(m_grid.GetTopFromValue(previous->dblValue)), m_pointText, m_chart.GetLastDate());
    }
}

void ChartDisplay::DrawPoint(int32_t nLeft, int32_t nTop, const QString &sOut, double dtePoint)
{
    const bool isX = sOut == QStringLiteral("X");
    const bool isO = sOut == QStringLiteral("O");
    const double number = CorvaneGen::SafeVal(QVariant(sOut));
    const double fill = number >= 10 ? 0.95 : (number > 0 && number < 10 ? 0.7 : 0.8);
    int32_t thickness = 0;
    if (m_usePrintSettings)
        thickness = isX ? m_options.nPrintXThickness : (isO ? m_options.nPrintOThickness : 0);
    const double s = m_grid.msngSquareSize;
    const float inset = static_cast<float>((1 - fill) * s / 2);
    int32_t x1 = rnd(nLeft + inset);
    const int32_t y1 = rnd(nTop + inset);
    const int32_t x2 = rnd(nLeft + s - inset);
    const int32_t y2 = rnd(nTop + s - inset);

    int32_t colour = black;
    if (m_page.UsePrintSettings() && !m_options.bPrintInColor)
        colour = black;
    else if (m_options.bColorOn && m_options.bColorLastXDaysOn && dtePoint >= m_chart.store().colourFromDate)
        colour = m_options.nColorLastXDays;
    else if (m_textRequired)
        colour = m_options.bColorOn ? m_options.nColorMonth : black;
    else if (isX)
        colour = m_options.bColorOn ? m_options.nColorX : black;
    else if (isO)
        colour = m_options.bColorOn ? m_options.nColorO : black;
    else
        colour = m_options.bColorOn ? m_options.nColorMonth : black;

    if ((isX || isO) && !m_textRequired) {
        if (isX) {
            m_page.DrawLine(x1, y1, x2, y2, colour, thickness, 0);
            m_page.DrawLine(x2, y1, x1, y2, colour, thickness, 0);
        } else {
            m_page.DrawEllipse(x1, y1, x2, y2, colour, thickness, 0);
        }
        return;
    }
    x1 += rnd(inset);
    if (isX || isO)
        m_page.PrintText(x1, y1, sOut, m_fontSize, colour);
    else
        m_page.PrintText(x1, nTop, sOut, m_fontSize, colour);
}

void ChartDisplay::DrawLine(const ChartPoint &previous, const ChartPoint &current, int move,
                            int previousMove)
{
    const bool up = move == Direction::Up;
    const double valueStep = up ? 1 : -1;
    const float verticalStep = up ? -1.0f : 1.0f;
    const QString boxText = up ? QStringLiteral("X") : QStringLiteral("O");
    if (previousMove != Direction::None && previousMove != move) {
        // One-box mode keeps a reversal after a single box in the same column.
        if (!m_chart.oneBox() || m_columnBoxes != 1) {
            ++m_currentColumn;
            m_columnBoxes = 0;
        }
    }
    const float s = static_cast<float>(m_grid.msngSquareSize);
    double value = previous.dblValue;
    float nextTop = static_cast<float>(m_grid.GetTopFromValue(value));
    const int32_t left = rnd(static_cast<double>(s) * m_currentColumn);
    bool first = true;
    if (isDifferentPeriod(previous.dtePoint, current.dtePoint))
        m_periodText = differentPeriodString(current.dtePoint);
    LadderCursor *cursor = m_chart.grid().cursor();
    if (!cursor || !(s > 0))
        return;
    int32_t top = 0;
    bool done = false;
    do {
        const double currentValue = value;
        const float boxTop = nextTop;
        const double increment = cursor->lookupIncrement(currentValue + valueStep * Charts::GetFloatAccuracy(currentValue));
        if (!(increment > 0))
            break;
        value = currentValue + valueStep * increment;
        nextTop = boxTop + s * verticalStep;
        done = up ? value - Charts::GetFloatAccuracy(value) > current.dblValue
                  : value + Charts::GetFloatAccuracy(value) < current.dblValue;
        if (first && m_lineDrawn) {
            // The previous move drew this box already.
            first = false;
            continue;
        }
        top = rnd(boxTop);
        QString text = boxText;
        if (!m_pointText.isEmpty())
            text = std::exchange(m_pointText, QString());
        else if (!m_periodText.isEmpty())
            text = std::exchange(m_periodText, QString());
        DrawPoint(left, top, text, current.dtePoint);
        ++m_columnBoxes;
    } while (!done);
    if (m_currentColumn >= 1 && m_currentColumn < static_cast<int32_t>(m_columnFocusSquare.size()) && m_surfaces.chart)
        m_columnFocusSquare[static_cast<size_t>(m_currentColumn)] = rnd((m_surfaces.chart->scaleHeight() - top) / static_cast<double>(s));
    m_lineDrawn = true;
}

// ---- Volume ----

void ChartDisplay::DrawVolume()
{
    const ChartPointStore &store = m_chart.store();
    const int32_t columns = m_chart.lastColumn();
    const auto volumeOf = [&store](int32_t column) {
        return column >= 0 && column < static_cast<int32_t>(store.columnVolume.size())
            ? store.columnVolume[static_cast<size_t>(column)] : 0.0;
    };
    double scaleMax = store.maxColumnVolume;
    const double zoom = m_volumeZoom.value_or(0);
    if (zoom != 0) {
        const int32_t k = rnd((columns - 4) * zoom + 0.4999);
        if (k >= 2 && columns - k >= 1) {
            // Ascending by volume, equal volumes in column order: the (k + 1)-th largest.
            std::vector<int32_t> index(static_cast<size_t>(columns));
            std::iota(index.begin(), index.end(), 1);
            std::stable_sort(index.begin(), index.end(),
                             [&](int32_t a, int32_t b) { return volumeOf(a) < volumeOf(b); });
            scaleMax = volumeOf(index[static_cast<size_t>(columns - k - 1)]);
        }
    }
    m_volumeScaleMax = scaleMax;
    DrawSurface *volume = m_surfaces.volume;
    if (!volume || volume->height() == 0)
        return;
    const double paneHeight = m_surfaces.volumePane ? m_surfaces.volumePane->height : volume->height();
    const int32_t p = rnd(paneHeight / volume->height() * volume->scaleHeight());
    const int32_t b = rnd(p * 0.95);
    if (!(scaleMax > 0))
        return;
    const double s = m_grid.msngSquareSize;
    for (int32_t c = 5; c <= columns; ++c) {
        const int32_t x = rnd((c - 1 + 0.6) * s);
        double v = volumeOf(c);
        const bool clipped = v > scaleMax;
        if (clipped)
            v = scaleMax;
        const int32_t y = rnd(p - v / scaleMax * b);
        m_page.DrawVolumeLine(x, y, x, p, black, rnd(s / 3));
        if (clipped) {
            const int32_t x1 = rnd((c - 1 + 0.1) * s);
            const int32_t x2 = rnd(x1 + s);
            const int32_t mark = rnd(s / 2 + y);
            m_page.DrawVolumeLine(x1, mark, x2, mark, black, rnd(s / 4));
        }
    }
}

void ChartDisplay::DrawVolumeYAxis()
{
    DrawSurface *axis = m_surfaces.volumeYAxis;
    if (!axis || axis->width() <= 0 || axis->height() <= 0) {
        m_page.DrawVolumeYAxis();
        return;
    }
    axis->setLabelMode(2);
    const double w = axis->scaleWidth();
    const double h = axis->scaleHeight();
    const double sx = w / axis->width();
    const double sy = h / axis->height();
    const double f = sy * 8 * 15;
    const double lineHeight = 1.4 * f;
    const double extra = m_host ? m_host->ExtraYAxisVolumeHeight() : 0;
    const int32_t usable = rnd((axis->height() - extra) * 0.95);
    const double usableLogical = usable / axis->height() * h;
    // An axis too short for one interval gets its bottom tick and "0" alone.
    const int32_t n = std::max(0, static_cast<int32_t>(std::floor(usableLogical / (2 * lineHeight))));
    const float volumeStep = n > 0 ? static_cast<float>(m_volumeScaleMax / n) : 0.0f;
    const double heightStep = n > 0 ? usableLogical / n : 0;
    const int32_t x = rnd(w - 180 * sx);
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t y = i == 0 ? rnd(h - 15 * sy) : rnd(h - heightStep * i);
        m_page.DrawVolumeYAxisLine(x, y, rnd(w), y, black, 0);
        int32_t labelY = rnd(y - 0.2 * f);
        if (i == 0)
            labelY = rnd(labelY - lineHeight);
        else if (i != n)
            labelY = rnd(labelY - lineHeight / 2);
        m_page.PrintVolumeYAxisText(x, labelY, FormatVolumeYAxisValue(volumeStep * static_cast<float>(i)) + u' ',
                                    static_cast<float>(f));
    }
    m_page.DrawVolumeYAxis();
}

QString ChartDisplay::FormatVolumeYAxisValue(float value)
{
    double d = value;
    QString suffix;
    if (value < 1000.0f) {
        d = value;
    } else if (value < 1000000.0f) {
        d = value / 1000.0;
        suffix = QStringLiteral("k");
    } else if (value < 1.0e9f) {
        d = value / 1.0e6;
        suffix = QStringLiteral("m");
    } else if (value < 1.0e12f) {
        d = value / 1.0e9;
        suffix = QStringLiteral("b");
    } else if (value < 1.0e15f) {
        d = value / 1.0e12;
        suffix = QStringLiteral("t");
    } else {
        d = value / 1.0e15;
        suffix = QStringLiteral("x");
    }
    if (d >= 10)
        return clsGrid::formatLabel(d, QStringLiteral("0")) + suffix;
    if (d == 0)
        return QStringLiteral("0");
    return clsGrid::formatLabel(d, QStringLiteral("0.0")) + suffix;
}

void ChartDisplay::AdjustVolumeZoom(bool vbZoomIn)
{
    const float old = static_cast<float>(m_volumeZoom.value_or(0));
    double zoom = m_volumeZoom.value_or(0) + (vbZoomIn ? 0.05 : -0.05);
    zoom = std::clamp(zoom, 0.0, 0.8);
    m_volumeZoom = zoom;
    if (static_cast<float>(zoom) == old)
        return;
    m_page.ClearVolume();
    m_page.ClearVolumeYAxis();
    m_grid.DrawVolumeXAxis();
    DrawVolume();
    DrawVolumeYAxis();
}

// ---- Trend lines and moving averages ----

void ChartDisplay::DrawTrendLines()
{
    const ChartPointStore &store = m_chart.store();
    const int32_t total = store.pointCount();
    if (total < 3 || !m_lines)
        return;
    PatternArray patterns{PatternRecog::CreatePattern(1), PatternRecog::CreatePattern(2)};
    m_chart.FindPattern(patterns, 0, true, 0);
    const std::shared_ptr<PatternInstances> signals = m_chart.PatternMatches();
    if (!signals || signals->isEmpty())
        return;
    const auto square = [this](double v) { return m_grid.GetSquareNoFromValue(v); };
    const auto valueOf = [this](int32_t n) { return m_grid.GetValueFromSquareNo(n); };
    const int32_t totColumns = m_chart.lastColumn();

    bool bullish = signals->at(0)->Pattern->IsBullish();
    const double signalDate = signals->at(0)->InstanceDate;
    double startPrice = 0;
    int32_t startColumn = 0;
    int32_t lineSquare = 0;
    bool started = false;
    int32_t column = 1;
    for (int32_t i = 1; i <= total; ++i) {
        const ChartPoint &p = store.point(i);
        if (p.dtePoint >= signalDate)
            break;
        int32_t j = column;
        while (j <= totColumns && store.columnStartOf(j) <= i)
            ++j;
        const int32_t pointColumn = j - 1;
        column = std::max(pointColumn, 1);
        if (bullish) {
            if (startPrice == 0 || p.dblValue < startPrice) {
                lineSquare = square(p.dblValue) - 1;
                startPrice = valueOf(lineSquare);
                startColumn = pointColumn + 1;
            }
        } else if (startPrice == 0 || p.dblValue > startPrice) {
            lineSquare = square(p.dblValue);
            startPrice = p.dblValue;
            startColumn = pointColumn + 1;
        }
        started = true;
    }
    if (!started)
        return;

    qsizetype currentSignal = 0;
    int32_t lastExamined = startColumn;
    const int32_t minSize = m_options.nTrendLineMinSize;
    for (int32_t c = startColumn + 1; c <= totColumns; ++c) {
        const int32_t index = store.columnStartOf(c) - 1;
        if (index < 1 || index > total)
            continue;
        const ChartPoint &p = store.point(index);
        if (!p.bIsPoint)
            continue;
        const int32_t gap = c - lastExamined;
        if (gap > 0)
            lineSquare += bullish ? gap : -gap;
        const float lineValue = valueOf(lineSquare);
        const float pointValue = static_cast<float>(p.dblValue);
        const int32_t pointSquare = square(p.dblValue);
        int32_t depth = 0;
        if (bullish && pointValue <= lineValue)
            depth = lineSquare - pointSquare + 1;
        else if (!bullish && pointValue > lineValue)
            depth = pointSquare - lineSquare;
        if (depth >= 1) {
            const int32_t length = c - startColumn - 1;
            if (length >= minSize)
                m_lines->AddLine(startColumn, static_cast<float>(startPrice), bullish ? length : -length);
            if (depth > 1) {
                while (currentSignal + 1 < signals->size()
                       && signals->at(currentSignal + 1)->InstanceDate <= p.dtePoint)
                    ++currentSignal;
                bullish = signals->at(currentSignal)->Pattern->IsBullish();
            }
            lineSquare = pointSquare - (bullish ? 1 : 0);
            startPrice = valueOf(lineSquare);
            startColumn = c;
        }
        lastExamined = c;
    }
    const int32_t length = totColumns + 1 - startColumn;
    if (length < 3 || length < minSize)
        return;
    m_lines->AddLine(startColumn, static_cast<float>(startPrice), bullish ? length : -length);
}

void ChartDisplay::DrawMovingAverage(const std::vector<float> &averages, int32_t colour)
{
    const double s = m_grid.msngSquareSize;
    for (size_t i = 2; i < averages.size(); ++i) {
        if (averages[i - 1] == 0 || averages[i] == 0)
            continue;
        m_page.DrawLine(rnd((i - 1) * s), rnd(m_grid.GetTopFromSquareNo(averages[i - 1])), rnd(i * s),
                        rnd(m_grid.GetTopFromSquareNo(averages[i])), colour, 0, 0);
    }
}
