#pragma once

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariant>

#include <limits>

// What a RecordingPrinter draws on and asks its page from: keeps every text run and rectangle
// drawn, page by page, in the page's pixels.
class RecordingPrintEngine : public QPaintEngine, public QPrintEngine
{
public:
    static constexpr int Resolution = 300;

    // A run of text as it was laid out: its words and its box (from the ascent above the
    // baseline to the descent below it). order counts texts and rectangles together as drawn.
    struct Text
    {
        int order = 0;
        int page = 0;
        QRectF box;
        QString text;
    };
    struct Box
    {
        int order = 0;
        int page = 0;
        QRectF rect;
    };

    RecordingPrintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override
    {
        m_state = QPrinter::Active;
        pages = 1;
        return true;
    }
    bool end() override
    {
        m_state = QPrinter::Idle;
        return true;
    }
    void updateState(const QPaintEngineState &changed) override
    {
        if (changed.state() & QPaintEngine::DirtyTransform)
            m_transform = changed.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts.append({m_drawn++, pages, m_transform.mapRect(box), item.text()});
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            boxes.append({m_drawn++, pages, m_transform.mapRect(rects[i])});
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            boxes.append({m_drawn++, pages, m_transform.mapRect(QRectF(rects[i]))});
    }
    void drawLines(const QLineF *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    Type type() const override { return QPaintEngine::User; }

    void setProperty(PrintEnginePropertyKey key, const QVariant &value) override
    {
        if (key == PPK_QPageLayout)
            layout = value.value<QPageLayout>();
        else if (key == PPK_QPageSize)
            layout.setPageSize(value.value<QPageSize>());
        else if (key == PPK_Orientation)
            layout.setOrientation(QPageLayout::Orientation(value.toInt()));
        else
            m_properties.insert(key, value);
    }
    QVariant property(PrintEnginePropertyKey key) const override
    {
        switch (key) {
        case PPK_QPageLayout: return QVariant::fromValue(layout);
        case PPK_QPageSize: return QVariant::fromValue(layout.pageSize());
        case PPK_Orientation: return int(layout.orientation());
        case PPK_Resolution: return Resolution;
        case PPK_PageRect: return layout.paintRectPixels(Resolution);
        case PPK_PaperRect: return layout.fullRectPixels(Resolution);
        default: return m_properties.value(key);
        }
    }
    bool newPage() override
    {
        ++pages;
        return true;
    }
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric metric) const override
    {
        const QRect area = layout.paintRectPixels(Resolution);
        switch (metric) {
        case QPaintDevice::PdmWidth: return area.width();
        case QPaintDevice::PdmHeight: return area.height();
        case QPaintDevice::PdmWidthMM: return int(area.width() * 25.4 / Resolution);
        case QPaintDevice::PdmHeightMM: return int(area.height() * 25.4 / Resolution);
        case QPaintDevice::PdmNumColors: return std::numeric_limits<int>::max();
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY: return Resolution;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
    QPrinter::PrinterState printerState() const override { return m_state; }

    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter};
    QList<Text> texts;
    QList<Box> boxes;
    int pages = 0;

private:
    QHash<int, QVariant> m_properties;
    QPrinter::PrinterState m_state = QPrinter::Idle;
    QTransform m_transform;
    int m_drawn = 0;
};

// Made before the printer that draws on it and gone after it.
struct RecordingPrintEngineHolder
{
    RecordingPrintEngine recorded;
};

// A printer that prints nothing: it keeps what is drawn on it, so that a test can read where
// each text run and each rectangle went on its A4 pages at 300 dpi.
class RecordingPrinter : private RecordingPrintEngineHolder, public QPrinter
{
public:
    RecordingPrinter() { setEngines(&recorded, &recorded); }
    RecordingPrinter(const RecordingPrinter &) = delete;
    RecordingPrinter &operator=(const RecordingPrinter &) = delete;

    const QList<RecordingPrintEngine::Text> &texts() const { return recorded.texts; }
    const QList<RecordingPrintEngine::Box> &boxes() const { return recorded.boxes; }
    int pages() const { return recorded.pages; }
    // The part of a page that may be drawn on, in its pixels.
    QRectF paintArea() const
    {
        return QRectF(QPointF(0, 0), recorded.layout.paintRectPixels(RecordingPrintEngine::Resolution).size());
    }
};
