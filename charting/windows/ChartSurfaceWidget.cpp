/*
 * Shows a drawing surface in a Qt widget and reports the mouse in the surface's logical units. A
 * change of the surface asks for a repaint at once or, soon after the last paint, through a timer.
 * paintEvent then plays the display list, the overlays and the inverted markers, in that order.
 * The surface and the markers are held as plain pointers, so they have to stay alive as long as
 * the widget paints.
 */
#include "charting/windows/ChartSurfaceWidget.h"

#include "platform/drawing/DrawSurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr int repaintInterval = 100;   // milliseconds

int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Held buttons combine as bits: left and right together give 1 | 2 = 3, and other buttons add
// nothing.
int buttonState(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
        | (buttons & Qt::MiddleButton ? 4 : 0);
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

ChartSurfaceWidget::ChartSurfaceWidget(DrawSurface *surface, QWidget *parent)
    : QWidget(parent)
    , m_surface(surface)
{
    setMouseTracking(true);
    // Qt does not clear the background under this attribute, so paintEvent has to fill the widget
    // before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A long pass repaints as it goes, but not at every pause it makes for the message loop:
    // each repaint plays everything drawn so far.
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(repaintInterval);
    connect(&m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The owner may destroy the surface or this widget first.
    m_surface->setChangeHandler([widget = QPointer<ChartSurfaceWidget>(this)](bool complete) {
        if (!widget)
            return;
        // The clock is invalid until the first paint, so changes before it ask for a repaint
        // directly. Later, a change 40 ms after a paint starts the timer, and those that follow
        // leave it running; restarting it would let a steady stream put the repaint off.
        if (complete || !widget->m_sincePaint.isValid()
            || widget->m_sincePaint.elapsed() >= repaintInterval)
            widget->update();
        else if (!widget->m_repaint.isActive())
            widget->m_repaint.start();
    });
}

void ChartSurfaceWidget::setMousePointer(int32_t pointer)
{
    m_pointer = pointer;
    switch (pointer) {
    case 1: setCursor(Qt::ArrowCursor); break;
    case 11: setCursor(Qt::WaitCursor); break;
    case 99: setCursor(Qt::CrossCursor); break;
    default: unsetCursor(); break;
    }
}

// Pixels become twips, then a share of the surface's width in logical units: with a width of 3000
// and a scale width of 100, pixel 50 gives 50 * 15 * 100 / 3000 = 25. A surface without width
// gives 0 instead of a division by zero.
double ChartSurfaceWidget::logicalX(double pixelX) const
{
    return m_surface->width() > 0 ? pixelX * twipsPerPixel * m_surface->scaleWidth() / m_surface->width() : 0;
}

double ChartSurfaceWidget::logicalY(double pixelY) const
{
    return m_surface->height() > 0 ? pixelY * twipsPerPixel * m_surface->scaleHeight() / m_surface->height() : 0;
}

void ChartSurfaceWidget::paintEvent(QPaintEvent *event)
{
    m_surface->changesShown();
    // This paint covers what the pending repaint was for, and the interval counts from here.
    m_repaint.stop();
    m_sincePaint.start();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    m_surface->render(painter, QRectF(rect()), QRectF(event->rect()));
    for (const auto &overlay : m_overlays) {
        // Calling an empty std::function throws, and a layer is empty until its painter is set.
        if (overlay)
            overlay(painter);
    }
    // Inverting keeps the markers visible over black and white alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const double scale = 1 / twipsPerPixel;
    for (const SurfaceMarker *marker : m_markers) {
        if (!marker->visible)
            continue;
        if (marker->filled) {
            painter.fillRect(QRectF(marker->x1 * scale, marker->y1 * scale, marker->x2 * scale,
                                    marker->y2 * scale),
                             Qt::white);
        } else {
            painter.setPen(QPen(Qt::white, 1));
            painter.drawLine(QLineF(marker->x1 * scale, marker->y1 * scale, marker->x2 * scale,
                                    marker->y2 * scale));
        }
    }
}

void ChartSurfaceWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    Q_EMIT mousePressed(buttonNumber(event->button()), shiftState(event->modifiers()), logicalX(p.x()),
                      logicalY(p.y()));
}

void ChartSurfaceWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    Q_EMIT mouseMoved(buttonState(event->buttons()), shiftState(event->modifiers()), logicalX(p.x()),
                    logicalY(p.y()));
}

void ChartSurfaceWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    Q_EMIT mouseReleased(buttonNumber(event->button()), shiftState(event->modifiers()), logicalX(p.x()),
                       logicalY(p.y()));
}

void ChartSurfaceWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    // A double click is no second press: it neither zooms nor starts a line.
}
