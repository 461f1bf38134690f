#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DrawSurface;
class QPainter;

// A marker laid over a surface in invert mode: a line, or a filled square. Positions are
// twips of the surface; a line from (x1, y1) to (x2, y2), a square at (x1, y1) of size x2 × y2.
struct SurfaceMarker
{
    bool visible = false;
    bool filled = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A drawing surface on screen: plays the surface's display list over the widget, lays the
// markers over it inverted, and reports the mouse in the surface's logical units with the
// button numbers the chart's handlers take (1 left, 2 right, 4 middle).
class ChartSurfaceWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr double twipsPerPixel = 15;

    // Repaints whenever the surface changes.
    ChartSurfaceWidget(DrawSurface *surface, QWidget *parent);

    DrawSurface *surface() const { return m_surface; }
    // Not owned; painted in the order added.
    void addMarker(const SurfaceMarker *marker) { m_markers.push_back(marker); }
    // What paints over the display list and under the markers, in widget pixels: the trend
    // lines, then the notes' markers and connector lines over them.
    enum class Overlay { Lines, Notes };
    void setOverlayPainter(Overlay layer, std::function<void(QPainter &)> paint)
    {
        m_overlays[static_cast<size_t>(layer)] = std::move(paint);
    }
    // 0 default, 1 arrow, 99 the zoom pointer, 11 busy.
    void setMousePointer(int32_t pointer);
    int32_t mousePointer() const { return m_pointer; }

    // A pixel position of the widget in the surface's logical units.
    double logicalX(double pixelX) const;
    double logicalY(double pixelY) const;

Q_SIGNALS:
    void mousePressed(int button, int shift, double x, double y);
    void mouseMoved(int buttons, int shift, double x, double y);
    void mouseReleased(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    DrawSurface *m_surface;
    QTimer m_repaint;
    QElapsedTimer m_sincePaint;
    std::vector<const SurfaceMarker *> m_markers;
    std::array<std::function<void(QPainter &)>, 2> m_overlays;
    int32_t m_pointer = 0;
};
