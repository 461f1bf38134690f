/*
 * Records drawing calls as a list of items and replays them onto a painter at whatever size is
 * asked for. A drawing method copies m_item, which carries the colours, pen, brush and text size,
 * adds shape and coordinates, and reports the change. Coordinates stay in the surface's own units
 * until render maps them to the target through the scale width and height, so both must be above
 * zero before anything appears. Later items paint over earlier ones.
 */
#include "platform/drawing/DrawSurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Pixels: below this a font shows no readable glyph.
constexpr double smallestGlyph = 4;

} // namespace

// Sends one notice for a run of changes: once m_changeReported is set, further changes stay
// silent. Without a callback the flag is left unset, so a callback attached later still hears of
// the next change.
void DrawSurface::changed()
{
    if (m_changeReported || !m_changed)
        return;
    m_changeReported = true;
    m_changed(false);
}

void DrawSurface::finish()
{
    // Counted even without a callback, and the callback below gets true whether or not a change
    // was reported before.
    ++m_finishCount;
    if (m_changed)
        m_changed(true);
}

void DrawSurface::setScaleWidth(int32_t extent)
{
    if (extent == m_scaleWidth)
        return;
    m_scaleWidth = extent;
    changed();
}

void DrawSurface::setScaleHeight(int32_t extent)
{
    if (extent == m_scaleHeight)
        return;
    m_scaleHeight = extent;
    changed();
}

void DrawSurface::add(Shape shape, double x1, double y1, double x2, double y2, const QString &text)
{
    // A copy, so later changes to m_item do not alter what is already drawn.
    Item item = m_item;
    item.shape = shape;
    item.x1 = x1;
    item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.text = text;
    m_items.push_back(std::move(item));
    changed();
}

void DrawSurface::drawLine(double x1, double y1, double x2, double y2)
{
    add(Shape::Line, x1, y1, x2, y2);
}

void DrawSurface::drawRectangle(double x1, double y1, double x2, double y2)
{
    add(Shape::Rectangle, x1, y1, x2, y2);
}

void DrawSurface::drawEllipse(double x1, double y1, double x2, double y2)
{
    add(Shape::Ellipse, x1, y1, x2, y2);
}

void DrawSurface::printText(double x, double y, const QString &text)
{
    // A text has a single anchor, so both corners are the same point.
    add(Shape::Text, x, y, x, y, text);
}

void DrawSurface::clear()
{
    m_items.clear();
    changed();
}

QColor DrawSurface::fromBgr(int32_t color)
{
    // Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. The top byte is
    // ignored.
    const auto c = static_cast<uint32_t>(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

void DrawSurface::render(QPainter &painter, const QRectF &target, const QRectF &exposed, double textScale) const
{
    // Also keeps the divisions below from dividing by zero.
    if (m_scaleWidth <= 0 || m_scaleHeight <= 0 || target.isEmpty())
        return;
    // With a scale width of 200 and a target 400 wide, sx is 2 and x = 50 lands 100 right of the
    // target's left edge. Texts follow the vertical scale unless the caller gives a positive
    // textScale.
    const double sx = target.width() / m_scaleWidth;
    const double sy = target.height() / m_scaleHeight;
    const double st = textScale > 0 ? textScale : sy;
    const auto mapX = [&](double x) { return target.left() + x * sx; };
    const auto mapY = [&](double y) { return target.top() + y * sy; };
    // A zoomed chart is many times the size of its view: what cannot reach the exposed part
    // is passed over. Texts are measured generously, as their fonts are not known yet.
    const auto outside = [&](const Item &item) {
        // A null exposed rectangle means that everything is drawn.
        if (exposed.isNull())
            return false;
        QRectF reach;
        if (item.shape == Shape::Text) {
            const double size = item.textSize * st;
            const double lines = 1 + item.text.count(u'\r');
            // Taken to both sides of the anchor, since label mode 2 puts the text on its left.
            // Five characters at size 10 reach 52 each way.
            const double across = size * item.text.size() + 2;
            reach = QRectF(mapX(item.x1) - across, mapY(item.y1) - 2, 2 * across, (lines + 1) * 1.5 * size + 4);
        } else {
            // The margin covers the pen's width and also gives a level or upright line some area;
            // without it the rectangle would be empty and intersect nothing, and the line would
            // vanish.
            const double pen = std::max(1.0, item.penWidth * sx) + 2;
            reach = QRectF(QPointF(mapX(item.x1), mapY(item.y1)), QPointF(mapX(item.x2), mapY(item.y2)))
                        .normalized()
                        .adjusted(-pen, -pen, pen, pen);
        }
        return !reach.intersects(exposed);
    };

    painter.save();
    painter.setClipRect(target);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font = painter.font();
    for (const Item &item : m_items) {
        if (outside(item))
            continue;
        if (item.shape == Shape::Text) {
            if (item.text.isEmpty())
                continue;
            const double size = item.textSize * st;
            // The pair comes first in the pattern, or "\r\n" would count as two breaks.
            static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
            // Most texts are one line (box marks, labels): split only those that break.
            const bool breaks = item.text.contains(u'\r') || item.text.contains(u'\n');
            const QStringList lines = breaks ? item.text.split(lineBreak) : QStringList{item.text};
            if (size < smallestGlyph) {
                // Too small for glyphs to show: a mark in the text's colour where the text stands,
                // so that characters drawn for tiny boxes stay visible.
                double y = mapY(item.y1) + 0.15 * size;
                for (const QString &line : lines) {
                    // Ten characters at size 3 give a bar 18 wide and 2.25 high; neither side
                    // falls below one pixel.
                    const double w = std::max(1.0, 0.6 * size * line.size());
                    const double x = m_labelMode == 2 ? mapX(item.x1) - w : mapX(item.x1);
                    if (!line.isEmpty())
                        painter.fillRect(QRectF(x, y, w, std::max(1.0, 0.75 * size)), fromBgr(item.textColor));
                    // An empty line paints nothing but still takes its height.
                    y += size;
                }
                continue;
            }
            // At least 4 here, as smaller sizes have left above; setPixelSize needs a value above
            // zero.
            font.setPixelSize(static_cast<int>(std::lround(size)));
            painter.setFont(font);
            painter.setPen(fromBgr(item.textColor));
            const QFontMetricsF metrics(font);
            // drawText places the baseline while y1 is the top of the text, so the ascent is
            // added.
            double y = mapY(item.y1) + metrics.ascent();
            for (const QString &line : lines) {
                // Label mode 2 sets texts to end at their anchor, as the axes want them.
                const double x = m_labelMode == 2 ? mapX(item.x1) - metrics.horizontalAdvance(line)
                                                  : mapX(item.x1);
                painter.drawText(QPointF(x, y), line);
                y += metrics.lineSpacing();
            }
            continue;
        }
        // Width 0 is the thinnest line the device draws.
        QPen pen(fromBgr(item.penColor));
        // A width of 1 at sx 0.25 would be a quarter pixel and is raised to 1.
        pen.setWidthF(item.penWidth > 0 ? std::max(1.0, item.penWidth * sx) : 0.0);
        pen.setStyle(item.penStyle == PenDotted ? Qt::DotLine : Qt::SolidLine);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Corners may come in any order; normalized() gives a box with positive sides.
        const QRectF box = QRectF(QPointF(mapX(item.x1), mapY(item.y1)),
                                  QPointF(mapX(item.x2), mapY(item.y2))).normalized();
        switch (item.shape) {
        case Shape::Line:
            painter.drawLine(QPointF(mapX(item.x1), mapY(item.y1)), QPointF(mapX(item.x2), mapY(item.y2)));
            break;
        case Shape::Rectangle:
        case Shape::Ellipse:
            if (item.brushStyle == BrushHollow)
                painter.setBrush(Qt::NoBrush);
            else
                painter.setBrush(fromBgr(item.brushColor));
            if (item.shape == Shape::Rectangle)
                painter.drawRect(box);
            else
                painter.drawEllipse(box);
            break;
        // Texts have been drawn and passed over above, so this case only completes the switch.
        case Shape::Text:
            break;
        }
    }
    painter.restore();
}

QImage DrawSurface::toImage(int pixelWidth, int pixelHeight) const
{
    QImage image(pixelWidth, pixelHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels and render paints only the items, so the background is
    // filled first.
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, QRectF(0, 0, pixelWidth, pixelHeight));
    // Painting has to end before the image is handed out.
    painter.end();
    return image;
}
