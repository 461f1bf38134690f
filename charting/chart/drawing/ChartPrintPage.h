#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class DrawSurface;
class QPainter;

// The chart window's printed page: the main chart and up to two relative-strength charts as
// pictures placed as on screen and scaled together to fit the page, a centred title above and
// a three-column footer below. Lengths are twips; the page is painted on any device.
class ChartPrintPage
{
public:
    // One chart as the window lays it out: its picture and the sizes of its panes (twips).
    struct Pane
    {
        const DrawSurface *picture = nullptr;
        double chartWidth = 0;
        double chartHeight = 0;
        double volumeHeight = 0;   // 0 while the volume pane is hidden
        double yAxisWidth = 0;
        double yAxisHeight = 0;
    };
    struct Layout
    {
        double margin = 0;           // left and right
        QRectF picture;              // the fitted area of all charts
        std::vector<QRectF> charts;  // main, first, second relative-strength chart
    };

    static constexpr double kTopMargin = 1050;
    static constexpr double kBottomMargin = 1100;

    // 1 to 3 panes: main chart, first, second relative-strength chart.
    std::vector<Pane> panes;
    // "|" starts a column, CR LF a line, "%%" prints one "%".
    QString header;
    QString footer;

    // A header or footer as painted: each column's text in the rectangle it takes, in one font.
    struct TextColumn
    {
        QString text;
        QRectF rect;
        int flags = 0;
    };
    struct TextBand
    {
        QFont font;
        std::vector<TextColumn> columns;   // left, centre, right
    };

    Layout layout(const QSizeF &page) const;
    TextBand headerBand(const QSizeF &page) const;
    TextBand footerBand(const QSizeF &page) const;
    // Paints the page of the given size (twips) into target, in the painter's coordinates.
    void paint(QPainter &painter, const QSizeF &page, const QRectF &target) const;

    // How a pane's texts scale into their rectangle: a chart drawn into a rectangle of another
    // shape than its own (a relative-strength chart alone in a column made for two) is
    // stretched, but its labels keep the one size the charts share, from the lesser scale.
    static double textScale(const DrawSurface &picture, const QRectF &rect);

    // The text with every "%" doubled, as the footer takes a value.
    static QString FormatFooterStr(const QString &text);

    // Copies of the panes' pictures for the page to keep, so that it shows the same whatever
    // is drawn on the charts' surfaces afterwards (a preview kept open).
    void keepPictures();

private:
    static TextBand layoutColumns(const QString &text, const QRectF &area, double fontSize, Qt::Alignment vertical);
    static void paintColumns(QPainter &painter, const TextBand &band);

    std::vector<std::shared_ptr<const DrawSurface>> m_keptPictures;
};
