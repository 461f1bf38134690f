/*
 * Shows a chart's notes on its surface widget: text boxes become read-only child editors, while
 * markers and connectors are painted over the chart. The base NoteElements keeps the record of
 * what is shown, in twips; most overrides change that record first and then call sync, which makes
 * the widgets match. Moves and resizes of a widget go the other way, through takeGeometry, from
 * pixels back to twips. bind supplies the grid, display and chart that the conversion methods ask.
 */
#include "charting/windows/ChartNoteView.h"

#include "charting/chart/GridPaper.h"
#include "charting/chart/annotations/TextBoxAutoSize.h"
#include "charting/chart/annotations/clsChartNote.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/clsGrid.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/GrabHandles.h"
#include "platform/drawing/DrawSurface.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <cmath>

namespace {

constexpr double kTwipsPerPixel = ChartSurfaceWidget::twipsPerPixel;
constexpr int kFrame = 1;   // pixels of the text box's single border
// The marker's colour, laid over the box through a pen that keeps only what both have, so the
// X or O under it still shows; and the colour of a note's text.
const QColor kMarkerColour(0xC0, 0xC0, 0x00);
const QColor kNoteTextColour(0x40, 0x40, 0x40);

// Rounds to the nearest pixel. Were a pixel 15 twips, 100 twips would be 6.67 and give 7, which
// turned back is 105; takeGeometry allows for that loss.
int px(double twips)
{
    return int(std::lround(twips / kTwipsPerPixel));
}

// A size of zero or less becomes 8 points, as Qt does not accept such sizes. Widgets and measuring
// both take their font here, so text is measured in the font it is shown in.
QFont noteFont(double pointSize)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize > 0 ? pointSize : 8);
    return font;
}

// The text box keeps CR LF between paragraphs; the widget shows plain line breaks.
QString shownText(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

ChartNoteView::ChartNoteView(ChartSurfaceWidget &surface, std::function<void(QWidget *)> newTextBox)
    : m_surface(surface), m_newTextBox(std::move(newTextBox))
{
    // The painter captures this view, which is why the destructor has to take it off the surface
    // again.
    m_surface.setOverlayPainter(ChartSurfaceWidget::Overlay::Notes, [this](QPainter &painter) { paint(painter); });
}

ChartNoteView::~ChartNoteView()
{
    // The handles go while the widget they are attached to still exists.
    m_grabHandles.reset();
    // The surface must still exist here. A painter left on it would call into a destroyed view.
    m_surface.setOverlayPainter(ChartSurfaceWidget::Overlay::Notes, {});
    // A display can start from a text box's own menu: its box goes once that event is done.
    for (auto &[index, widget] : m_widgets) {
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
}

// None of the three is owned. They must be bound again when one is replaced, as the conversions
// use them at every call.
void ChartNoteView::bind(const clsGrid *grid, ChartDisplay *display, const clsChart *chart)
{
    m_grid = grid;
    m_display = display;
    m_chart = chart;
}

bool ChartNoteView::DrawNote(clsChartNote &note, int32_t index)
{
    const bool loaded = NoteElements::DrawNote(note, index);
    sync();
    return loaded;
}

// Scrolls the nearest scroll area above the surface. A missing or hidden box, or a surface in no
// scroll area, changes nothing.
void ChartNoteView::BringIntoView(int32_t index)
{
    QPlainTextEdit *widget = textBoxWidget(index);
    if (!widget || widget->isHidden())
        return;
    for (QWidget *parent = m_surface.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent)) {
            // The whole box, its top left first where the view is smaller: a text box's own
            // focus would bring only its cursor into view.
            const QRect box(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
            // The later call wins where the box does not fit. In a view 100 pixels wide with a box
            // from 50 to 250, the first call scrolls until 250 shows and the second goes back
            // until 50 does.
            area->ensureVisible(box.right(), box.bottom(), kFrame, kFrame);
            area->ensureVisible(box.left(), box.top(), kFrame, kFrame);
            return;
        }
    }
}

void ChartNoteView::HideMarker(int32_t index)
{
    NoteElements::HideMarker(index);
    sync();
}

void ChartNoteView::UnloadMarker(int32_t index)
{
    NoteElements::UnloadMarker(index);
    sync();
}

void ChartNoteView::HideTextBox(int32_t index)
{
    NoteElements::HideTextBox(index);
    sync();
}

void ChartNoteView::UnloadTextBox(int32_t index)
{
    // Ended before the record goes, because sync then hides the widget and has it deleted, and the
    // handles would be left on it.
    if (m_grabHandles && m_grabHandles->target() == textBoxWidget(index))
        EndResize();
    NoteElements::UnloadTextBox(index);
    sync();
}

void ChartNoteView::SetNoteText(int32_t index, const QString &text)
{
    NoteElements::SetNoteText(index, text);
    sync();
}

void ChartNoteView::ShowTextBox(int32_t index, bool connectorVisible)
{
    NoteElements::ShowTextBox(index, connectorVisible);
    sync();
}

// Takes a widget's place and size into the record, for changes made on the widget itself. Does
// nothing unless both the record and the widget exist.
void ChartNoteView::takeGeometry(int32_t index)
{
    TextBox *box = textBox(index);
    const QPlainTextEdit *widget = textBoxWidget(index);
    if (!box || !widget)
        return;
    const QRect at = widget->geometry();
    // The record's rectangle in pixels, as sync placed it, so a difference means the widget was
    // moved or resized. Were a pixel 15 twips, a box at 100, 100 would stand at pixel 7, 7: left
    // there it keeps 100, moved to 10, 10 it gets 150.
    const QRect was(px(box->rect.left()), px(box->rect.top()), px(box->rect.width()), px(box->rect.height()));
    // Unmoved sides keep their twips; a pixel step would round them away.
    if (at.topLeft() != was.topLeft())
        box->rect.moveTopLeft(QPointF(at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel));
    if (at.width() != was.width())
        box->rect.setWidth(at.width() * kTwipsPerPixel);
    if (at.height() != was.height())
        box->rect.setHeight(at.height() * kTwipsPerPixel);
}

void ChartNoteView::TextBoxMoved(int32_t index)
{
    // The base sees only the record, so the new position has to be in it before the base handles
    // the move. The widget already stands where it should; only the painted parts need an update.
    takeGeometry(index);
    NoteElements::TextBoxMoved(index);
    m_surface.update();
}

// One box at a time has handles: any earlier resize ends first, even if the new index has no
// widget. The callback runs after the new size is in the record, so it can read it there.
void ChartNoteView::BeginResize(int32_t index, std::function<void()> resized)
{
    EndResize();
    QPlainTextEdit *widget = textBoxWidget(index);
    if (!widget)
        return;
    m_grabHandles = std::make_unique<GrabHandles>(widget, widget->palette().color(QPalette::ButtonText));
    m_grabHandles->setTargetResized([this, index, resized = std::move(resized)] {
        takeGeometry(index);
        if (resized)
            resized();
    });
    if (widget->isEnabled() && widget->isVisible())
        widget->setFocus();
    m_grabHandles->setShowHandles(true);
}

// May be called when no resize is going on.
void ChartNoteView::EndResize()
{
    if (m_grabHandles)
        m_grabHandles->setShowHandles(false);
    m_grabHandles.reset();
}

// Null for an index without a widget, so callers have to test the result.
QPlainTextEdit *ChartNoteView::textBoxWidget(int32_t index) const
{
    const auto it = m_widgets.find(index);
    return it == m_widgets.end() ? nullptr : it->second.data();
}

// Brings the widgets in line with the record in two passes: the first drops those without a
// record, the second makes the missing ones and updates text, place and visibility. Existing
// widgets are kept, so repeated calls are harmless.
void ChartNoteView::sync()
{
    for (auto it = m_widgets.begin(); it != m_widgets.end();) {
        // An entry whose widget pointer is null is erased as well, so the second pass makes that
        // widget anew.
        if (TextBoxes().count(it->first) && it->second) {
            ++it;
            continue;
        }
        // The box may be the one whose right click is being handled: let that finish first.
        if (it->second) {
            it->second->hide();
            it->second->deleteLater();
        }
        it = m_widgets.erase(it);
    }
    for (const auto &[index, box] : TextBoxes()) {
        // Index 0 gets no widget, and paint leaves it out too.
        if (index == 0)
            continue;
        QPlainTextEdit *widget = textBoxWidget(index);
        if (!widget) {
            widget = new QPlainTextEdit(&m_surface);
            widget->setObjectName(QStringLiteral("txtNote%1").arg(index));
            widget->setReadOnly(true);
            widget->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            // A scroll bar would take room from the text and make it wrap earlier than
            // MeasureTextBoxHeight reckons.
            widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            widget->setFrameShape(QFrame::Box);
            widget->setLineWidth(kFrame);
            // Turns off the editor's own menu; Qt leaves the request to the parent widget.
            widget->setContextMenuPolicy(Qt::NoContextMenu);
            widget->setFont(noteFont(box.FontSize));
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
            palette.setColor(QPalette::Text, kNoteTextColour);
            widget->setPalette(palette);
            // The box moves when pressed and dragged: its pointer says so.
            widget->setCursor(Qt::SizeAllCursor);
            // The text area is a child widget with a pointer of its own, so setting it on the
            // editor alone would leave the text cursor over the text.
            widget->viewport()->setCursor(Qt::SizeAllCursor);
            // Tells the receiver of the widget which note it belongs to. Property and map entry
            // are both set before the callback runs, so it can use either.
            widget->setProperty("noteIndex", index);
            m_widgets[index] = widget;
            if (m_newTextBox)
                m_newTextBox(widget);
        }
        // The editor returns plain line breaks, so the comparison needs the converted text.
        // Compared with the raw text, a note with CR LF would differ at each call and be set
        // again, losing its cursor position.
        if (widget->toPlainText() != shownText(box.Text))
            widget->setPlainText(shownText(box.Text));
        // Rounded side by side exactly as in takeGeometry. If the two differed, an untouched box
        // would look moved there.
        const QRect at(px(box.rect.left()), px(box.rect.top()), px(box.rect.width()), px(box.rect.height()));
        if (widget->geometry() != at)
            widget->setGeometry(at);
        widget->setVisible(box.Visible);
    }
    m_surface.update();
}

void ChartNoteView::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double scale = 1 / kTwipsPerPixel;
    // Combines the colours bit by bit with AND: the marker's C0C000 over white gives C0C000, over
    // black stays black, and over pure red gives C00000.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    for (const auto &[index, marker] : Markers()) {
        if (index != 0 && marker.Visible)
            painter.fillRect(QRectF(marker.rect.left() * scale, marker.rect.top() * scale,
                                    marker.rect.width() * scale, marker.rect.height() * scale),
                             kMarkerColour);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(QColor(Qt::black), 1));
    for (const auto &[index, line] : Connectors()) {
        if (index != 0 && line.Visible)
            painter.drawLine(QLineF(line.X1 * scale, line.Y1 * scale, line.X2 * scale, line.Y2 * scale));
    }
    painter.restore();
}

// Gives 0 while the widget has no drawing surface, as do the three methods below. The widths and
// heights here are the surface's size, the extents its scale.
double ChartNoteView::SurfaceWidth() const
{
    return m_surface.surface() ? m_surface.surface()->width() : 0;
}

double ChartNoteView::SurfaceHeight() const
{
    return m_surface.surface() ? m_surface.surface()->height() : 0;
}

double ChartNoteView::HorizontalExtent() const
{
    return m_surface.surface() ? m_surface.surface()->scaleWidth() : 0;
}

double ChartNoteView::VerticalExtent() const
{
    return m_surface.surface() ? m_surface.surface()->scaleHeight() : 0;
}

// This and GetBoxValue go from a surface position to the chart through the display;
// GetLeftFromColumn and GetTopFromValue go from the chart to the surface through the grid.
int32_t ChartNoteView::GetBoxColumnOld(float sngX) const
{
    return m_display ? m_display->GetBoxColumnOld(sngX) : 0;
}

double ChartNoteView::GetBoxValue(float sngY) const
{
    return m_display ? m_display->GetBoxValue(sngY) : 0;
}

float ChartNoteView::GetLeftFromColumn(int32_t column) const
{
    return m_grid ? m_grid->GetLeftFromColumn(column) : 0;
}

double ChartNoteView::GetTopFromValue(double value) const
{
    return m_grid ? m_grid->GetTopFromValue(value) : 0;
}

double ChartNoteView::SquareSize() const
{
    return m_grid ? m_grid->msngSquareSize : 0;
}

// Without a chart or its grid paper the value comes back as given, where the neighbouring methods
// fall back to 0.
double ChartNoteView::RoundOntoBoxes(double value) const
{
    if (!m_chart || !m_chart->ChartGridPaper())
        return value;
    return GridPaper::RoundPointUsing(value, 1, m_chart->ChartGridPaper());
}

// Measured in pixels and returned in twips without rounding: 40 pixels would be 600 twips at 15 to
// the pixel.
double ChartNoteView::TextWidth(const QString &text, double fontSize) const
{
    return QFontMetricsF(noteFont(fontSize)).horizontalAdvance(text) * kTwipsPerPixel;
}

// Works in pixels: the record's size becomes an outer rectangle and a client one inside the
// border, and GetTextBoxSize does the sizing with the measurer given here.
int32_t ChartNoteView::MeasureTextBoxHeight(const TextBox &box) const
{
    const QFontMetricsF metrics(noteFont(box.FontSize));
    // The widget's document keeps a margin inside its border on every side.
    constexpr int margin = 4;
    const int width = px(box.rect.width());
    TextBoxAutoSize::TextBox measured;
    measured.windowRect = QRect(0, 0, width, px(box.rect.height()));
    // A box smaller than its border gets an empty client area instead of a negative one.
    measured.clientRect = QRect(0, 0, std::max(0, width - 2 * kFrame), std::max(0, px(box.rect.height()) - 2 * kFrame));
    measured.text = box.Text;
    // Ignores the flags it is passed and always wraps at words. A rectangle 98 wide wraps at 98 -
    // 8 = 90; text 40.2 high then gives 41 + 8 = 49.
    const TextBoxAutoSize::Measurer measure = [&](const QString &text, QRect &rect, uint32_t) {
        // At least 1 wide, however narrow the box, and so tall that the height does not limit the
        // text.
        const QRectF inner(0, 0, std::max(1, rect.width() - 2 * margin), 1 << 20);
        const QRectF needed = metrics.boundingRect(inner, Qt::TextWordWrap, shownText(text).remove(QLatin1Char('\r')));
        rect.setHeight(int(std::ceil(needed.height())) + 2 * margin);
        return std::optional<int32_t>(rect.height());
    };
    return TextBoxAutoSize::GetTextBoxSize(measured, measure).Height;
}
