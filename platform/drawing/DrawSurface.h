#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QImage;
class QPainter;

// A drawing surface that keeps what is drawn on it: a logical coordinate system (origin top
// left, y downwards, 0 .. extent on each axis) over a window measured in twips, a pen, a
// brush and a text state that drawing calls set and leave set, and a list of the shapes drawn
// since the last erase. The list is played onto any painter (screen, printer, image, PDF)
// scaled from the logical extents to the target rectangle.
class DrawSurface
{
public:
    enum class Shape { Line, Rectangle, Ellipse, Text };
    enum PenStyle : int16_t { PenSolid = 0, PenDotted = 2 };
    enum BrushStyle : int32_t { BrushSolid = 0, BrushHollow = 1 };

    // One primitive as drawn, in logical units, with the state in force when it was drawn.
    struct Item
    {
        Shape shape = Shape::Line;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // text: x1, y1 is its top left
        int32_t penColor = 0;                     // colours 0x00BBGGRR
        double penWidth = 0;                      // logical units; 0 the thinnest line
        int16_t penStyle = PenSolid;
        int32_t brushColor = 0xFFFFFF;
        int32_t brushStyle = BrushSolid;
        int32_t textColor = 0;
        double textSize = 0;                      // a vertical length in logical units
        QString text;                             // lines split by a carriage return
    };

    // Logical extents (horizontal, vertical).
    int32_t scaleWidth() const { return m_scaleWidth; }
    int32_t scaleHeight() const { return m_scaleHeight; }
    void setScaleWidth(int32_t extent);
    void setScaleHeight(int32_t extent);

    // Drawing shows at once: whatever shows the surface is told when what it shows changes
    // (a shape, a text, an erase, new extents), once until it calls changesShown(), so that a
    // pass of many shapes costs one repaint and not one per shape; and told again, complete,
    // at the draw step that ends a pass.
    void setChangeHandler(std::function<void(bool complete)> handler) { m_changed = std::move(handler); }
    void changesShown() { m_changeReported = false; }

    // The window in twips.
    double left() const { return m_left; }
    double top() const { return m_top; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setLeft(double twips) { m_left = twips; }
    void setTop(double twips) { m_top = twips; }
    void setWidth(double twips) { m_width = twips; }
    void setHeight(double twips) { m_height = twips; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Drawing state, kept until changed.
    int32_t penColor() const { return m_item.penColor; }
    void setPenColor(int32_t color) { m_item.penColor = color; }
    double penWidth() const { return m_item.penWidth; }
    void setPenWidth(double width) { m_item.penWidth = width; }
    int16_t penStyle() const { return m_item.penStyle; }
    void setPenStyle(int16_t style) { m_item.penStyle = style; }
    int32_t brushColor() const { return m_item.brushColor; }
    void setBrushColor(int32_t color) { m_item.brushColor = color; }
    int32_t brushStyle() const { return m_item.brushStyle; }
    void setBrushStyle(int32_t style) { m_item.brushStyle = style; }
    int32_t textColor() const { return m_item.textColor; }
    void setTextColor(int32_t color) { m_item.textColor = color; }
    double textSize() const { return m_item.textSize; }
    void setTextSize(double size) { m_item.textSize = size; }
    // The label mode the axes set before they print labels: 2 ends each text at its anchor,
    // any other value starts it there.
    int32_t labelMode() const { return m_labelMode; }
    void setLabelMode(int32_t mode) { m_labelMode = mode; }

    // Drawing at once with the current pen (and brush for closed shapes).
    void drawLine(double x1, double y1, double x2, double y2);
    void drawRectangle(double x1, double y1, double x2, double y2);
    void drawEllipse(double x1, double y1, double x2, double y2);
    void printText(double x, double y, const QString &text);
    // Erases everything drawn.
    void clear();
    // The draw step that ends a drawing pass: what is drawn so far is complete.
    void finish();
    int finishCount() const { return m_finishCount; }

    const std::vector<Item> &items() const { return m_items; }

    // Plays the items onto the painter, the logical extents mapped onto the target; with an
    // exposed rectangle (device coordinates), only what can reach it. Texts take the vertical
    // scale, or textScale when it is above 0.
    void render(QPainter &painter, const QRectF &target, const QRectF &exposed = {}, double textScale = 0) const;
    // A white image of the size with the items played over all of it.
    QImage toImage(int pixelWidth, int pixelHeight) const;

    // A colour value with red in the low byte.
    static QColor fromBgr(int32_t color);

private:
    void changed();
    void add(Shape shape, double x1, double y1, double x2, double y2, const QString &text = {});

    int32_t m_scaleWidth = 1000;
    int32_t m_scaleHeight = 1000;
    double m_left = 0;
    double m_top = 0;
    double m_width = 1000;
    double m_height = 1000;
    bool m_visible = true;
    int32_t m_labelMode = 0;
    int m_finishCount = 0;
    Item m_item;                    // the current state
    std::vector<Item> m_items;
    std::function<void(bool)> m_changed;
    bool m_changeReported = false;
};
