/*
 * Resizes a widget by mouse through eight small sibling widgets around its edges. One event filter
 * serves both sides: a move or size change of the target sends the handles to align(), while mouse
 * events on a handle go to dragTo(), which sets the target's geometry. That change comes back
 * through the filter, so the handles follow a drag without dragTo() moving them.
 */
#include "charting/windows/GrabHandles.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

// Which edges a handle pulls: left, top, right, bottom.
struct Edges
{
    bool left, top, right, bottom;
};

// Indexed by handle number, so the order must match the positions in align(): corners pull two
// edges, middle handles one.
constexpr std::array<Edges, 8> kEdges{{
    {true, true, false, false},
    {false, true, false, false},
    {false, true, true, false},
    {false, false, true, false},
    {false, false, true, true},
    {false, false, false, true},
    {true, false, false, true},
    {true, false, false, false},
}};

// Opposite handles share a shape, so the handle number modulo 4 picks it: bottom-left (6) takes
// shape 2, as top-right does.
constexpr std::array<Qt::CursorShape, 4> kCursors{Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor};

} // namespace

GrabHandles::GrabHandles(QWidget *target, const QColor &colour, int size)
    : m_target(target), m_size(size > 0 ? size : kDefaultSize)
{
    QWidget *parent = target->parentWidget();
    for (int i = 0; i < 8; ++i) {
        // A sibling of the target can stand outside its rectangle, where a child would be clipped.
        auto *handle = new QWidget(parent);
        handle->setObjectName(QStringLiteral("grabHandle%1").arg(i));
        handle->setAutoFillBackground(true);
        QPalette palette = handle->palette();
        palette.setColor(QPalette::Window, colour);
        handle->setPalette(palette);
        handle->setCursor(kCursors[size_t(i % 4)]);
        handle->resize(m_size, m_size);
        handle->hide();
        handle->installEventFilter(this);
        m_handles[size_t(i)] = handle;
    }
    target->installEventFilter(this);
}

QWidget *GrabHandles::target() const
{
    return m_target;
}

GrabHandles::~GrabHandles()
{
    if (m_target)
        m_target->removeEventFilter(this);
    for (QWidget *handle : m_handles)
        delete handle;
}

void GrabHandles::setShowHandles(bool show)
{
    if (show == m_show)
        return;
    m_show = show;
    if (show) {
        align();
        return;
    }
    for (QWidget *handle : m_handles)
        handle->hide();
}

void GrabHandles::align()
{
    if (!m_target)
        return;
    const QRect r = m_target->geometry();
    const int l = r.x(), t = r.y(), w = r.width(), h = r.height();
    // Geometry is in the parent's coordinates, which the handles share. With a 5-pixel handle, a
    // target at (100, 50) of 80 by 40 puts the top-left handle at (95, 45) and the bottom-right
    // one at (180, 90).
    const int right = l + w, bottom = t + h, d = m_size;
    // The middle handles stand a fixed 2 pixels before the middle.
    const std::array<QPoint, 8> at{QPoint(l - d, t - d),          QPoint(l + w / 2 - 2, t - d),
                                   QPoint(right, t - d),          QPoint(right, t + h / 2 - 2),
                                   QPoint(right, bottom),         QPoint(l + w / 2 - 2, bottom),
                                   QPoint(l - d, bottom),         QPoint(l - d, t + h / 2 - 2)};
    for (int i = 0; i < 8; ++i) {
        QWidget *handle = m_handles[size_t(i)];
        // A side too short for three handles keeps only its corners.
        const bool tooShort = ((i == 1 || i == 5) && d * 1.5 >= w) || ((i == 3 || i == 7) && d * 1.5 >= h);
        // At size 5 the limit is 7.5: a width of 7 hides the top and bottom middle handles, a
        // width of 8 keeps them.
        if (tooShort) {
            handle->hide();
            continue;
        }
        handle->move(at[size_t(i)]);
        handle->show();
        handle->raise();
    }
}

void GrabHandles::dragTo(const QPoint &global)
{
    if (!m_target || m_dragging < 0)
        return;
    const Edges &edges = kEdges[size_t(m_dragging)];
    // Measured from the press point and applied to the geometry at the press, so successive moves
    // don't add up.
    const QPoint delta = global - m_pressAt;
    int left = m_startGeometry.left(), top = m_startGeometry.top();
    int right = m_startGeometry.x() + m_startGeometry.width();
    int bottom = m_startGeometry.y() + m_startGeometry.height();
    // The pulled edge never crosses the opposite one: a box keeps at least a pixel.
    if (edges.left)
        left = std::min(left + delta.x(), right - 1);
    // With left 100 and right 180, a pull of -200 gives max(-20, 101) = 101, a width of 1.
    if (edges.right)
        right = std::max(right + delta.x(), left + 1);
    if (edges.top)
        top = std::min(top + delta.y(), bottom - 1);
    if (edges.bottom)
        bottom = std::max(bottom + delta.y(), top + 1);
    m_target->setGeometry(left, top, right - left, bottom - top);
}

bool GrabHandles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (m_show && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            align();
            if (event->type() == QEvent::Resize && m_resized)
                m_resized();
        }
        // False lets the target still process its own event.
        return false;
    }
    const auto found = std::find(m_handles.begin(), m_handles.end(), watched);
    if (found == m_handles.end())
        return false;
    const int index = int(found - m_handles.begin());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_target)
            return true;
        m_dragging = index;
        m_pressAt = mouse->globalPosition().toPoint();
        m_startGeometry = m_target->geometry();
        return true;
    }
    case QEvent::MouseMove:
        // Qt keeps sending moves to the pressed widget until the release, so the pull goes on when
        // the cursor leaves the handle.
        if (m_dragging == index)
            dragTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (m_dragging == index)
            dragTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        m_dragging = -1;
        return true;
    default:
        return false;
    }
}
