/*
 * Places one to three chart pictures on a page and sets a header and a footer in columns around
 * them. The layout is worked out in page units from the pane sizes, and both text bands take their
 * side margin from it. Painting scales the painter once, so pictures and texts can use those units
 * on any target. Nothing of the layout is stored, so changed panes or texts take effect at the
 * next call.
 */
#include "charting/chart/drawing/ChartPrintPage.h"

#include "platform/drawing/DrawSurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Halves to the even neighbour, as every rounding of the page.
double rnd(double value)
{
    return std::nearbyint(value);
}

// Fractions are cut off and the size is held at 1 or more, because QFont takes no pixel size of
// zero or less.
QFont pageFont(double pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(false);
    font.setPixelSize(std::max(1, int(pixelSize)));
    return font;
}

} // namespace

ChartPrintPage::TextBand ChartPrintPage::layoutColumns(const QString &text, const QRectF &area, double fontSize,
                                                       Qt::Alignment vertical)
{
    TextBand band;
    // Text after a third "|" is dropped: "a|b|c|d" prints a, b and c.
    QStringList columns = text.split(u'|').mid(0, 3);
    for (QString &column : columns)
        column.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("%%"), QStringLiteral("%"));
    const int flags[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // Long values would run one column into the next, or lines off the page: the band's type
    // shrinks until the columns stand apart inside the band, the centre one centred when it can
    // be and between the others when not.
    double pixelSize = fontSize * 20;   // points to twips
    for (int attempt = 0;; ++attempt) {
        band.font = pageFont(pixelSize);
        const QFontMetricsF metrics(band.font);
        const double gap = pixelSize;
        std::array<QSizeF, 3> sizes{};
        for (int i = 0; i < int(columns.size()); ++i)
            if (!columns[i].isEmpty())
                sizes[size_t(i)] = metrics.boundingRect(area, flags[i], columns[i]).size();
        const double wL = sizes[0].width(), wC = sizes[1].width(), wR = sizes[2].width();
        // Three columns need two gaps between them; with an empty centre one gap is enough.
        const double needed = wL + wC + wR + (wC > 0 ? 2 * gap : gap);
        const double tallest = std::max({sizes[0].height(), sizes[1].height(), sizes[2].height()});
        // The factor stays between 0.5 and 0.95, so each round makes real progress without
        // collapsing the type. An area 9000 wide that needs 12000 takes 400 down to 300. After 40
        // rounds, or at 20 twips and below, the text is placed even if it does not fit.
        if ((needed > area.width() || tallest > area.height()) && attempt < 40 && pixelSize > 20) {
            pixelSize *= std::max(0.5, std::min({0.95, area.width() / needed, area.height() / tallest}));
            continue;
        }
        double centreLeft = area.center().x() - wC / 2;
        // In a band from 0 to 10000 with widths 5000, 2000 and 1000 and a gap of 400, centring
        // gives 4000, which is less than 5400. The centre column then goes midway between the
        // others, at 6000.
        if (centreLeft < area.left() + wL + gap || centreLeft + wC > area.right() - wR - gap) {
            const double from = area.left() + wL, to = area.right() - wR;
            centreLeft = from + (to - from - wC) / 2;
        }
        const double lefts[] = {area.left(), centreLeft, area.right() - wR};
        band.columns.clear();
        for (int i = 0; i < int(columns.size()); ++i) {
            const QSizeF size = sizes[size_t(i)];
            // Each column is aligned by its own height, so in the header a shorter column still
            // ends on the bottom edge.
            const double top = vertical & Qt::AlignBottom ? area.bottom() - size.height() : area.top();
            band.columns.push_back({columns[i], QRectF(lefts[i], top, size.width(), size.height()), flags[i]});
        }
        return band;
    }
}

void ChartPrintPage::paintColumns(QPainter &painter, const TextBand &band)
{
    painter.setFont(band.font);
    painter.setPen(Qt::black);
    // Each rectangle is exactly the measured size of its text, so clipping is off to keep
    // overhanging glyphs whole.
    for (const TextColumn &column : band.columns)
        if (!column.text.isEmpty())
            painter.drawText(column.rect, column.flags | Qt::TextDontClip, column.text);
}

QString ChartPrintPage::FormatFooterStr(const QString &text)
{
    QString doubled = text;
    // layoutColumns turns "%%" back into "%", so a value of "5%" goes in as "5%%" and prints as
    // "5%".
    return doubled.replace(u'%', QStringLiteral("%%"));
}

ChartPrintPage::Layout ChartPrintPage::layout(const QSizeF &page) const
{
    Layout result;
    if (panes.empty())
        return result;
    const Pane &main = panes[0];
    const bool first = panes.size() > 1;
    const bool second = panes.size() > 2;
    // The second relative-strength chart shares the column of the first, so it adds nothing to the
    // width.
    const double W = main.chartWidth + (first ? panes[1].chartWidth : 0);
    const double H = main.chartHeight + main.volumeHeight;
    const double r = H > 0 ? W / H : 1;
    const double PW = page.width();
    const double PH = page.height();
    double w = rnd(PW * 0.88);
    double h = rnd(PH * 0.8);
    // Taken before the picture is fitted, so header and footer keep 88 % of the page width even
    // when the picture ends up narrower.
    result.margin = (PW - w) / 2;
    // On a page of 12240 by 15840 the limits are 10771 by 12672. Charts twice as wide as high
    // would need a width of 25344, so the height drops to 5386 instead.
    if (r * h > w)
        h = rnd(1 / r * w);
    else
        w = rnd(r * h);
    const double left = rnd((PW - w) / 2);
    const double top = rnd((PH - h) / 2.75) + 300;
    result.picture = QRectF(left, top, w, h);
    double splitColumn = left + w;
    if (first) {
        // Y-axis widths count in the split: 6000 + 1000 against 2500 + 500 gives the main chart 70
        // % of the width.
        const double a = main.chartWidth, b = main.yAxisWidth, c = panes[1].chartWidth, d = panes[1].yAxisWidth;
        splitColumn = left + rnd(w * (a + b) / (a + b + c + d));
    }
    result.charts.push_back(QRectF(QPointF(left, top), QPointF(splitColumn, top + h)));
    if (first) {
        // A single relative-strength chart takes the full height; a second one moves this row up
        // by the share of its chart and axis heights.
        double splitRow = top + h;
        if (second) {
            const double e = panes[1].chartHeight, f = panes[1].yAxisHeight, g = panes[2].chartHeight,
                         k = panes[2].yAxisHeight;
            splitRow = top + rnd(h * (e + f) / (e + f + g + k));
        }
        result.charts.push_back(QRectF(QPointF(splitColumn, top), QPointF(left + w, splitRow)));
        if (second)
            result.charts.push_back(QRectF(QPointF(splitColumn, splitRow), QPointF(left + w, top + h)));
    }
    return result;
}

ChartPrintPage::TextBand ChartPrintPage::headerBand(const QSizeF &page) const
{
    const double margin = layout(page).margin;
    return layoutColumns(header, QRectF(margin, 0, page.width() - 2 * margin, kTopMargin - 150), 20, Qt::AlignBottom);
}

ChartPrintPage::TextBand ChartPrintPage::footerBand(const QSizeF &page) const
{
    const double margin = layout(page).margin;
    return layoutColumns(footer,
                         QRectF(margin, page.height() - kBottomMargin + 150, page.width() - 2 * margin, kBottomMargin - 150),
                         8, Qt::AlignTop);
}

void ChartPrintPage::paint(QPainter &painter, const QSizeF &page, const QRectF &target) const
{
    // An empty page would make the scale below divide by zero.
    if (page.isEmpty() || target.isEmpty())
        return;
    painter.save();
    // The shift comes before the scale, otherwise the target's offset would be scaled too.
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.width(), target.height() / page.height());
    const Layout placed = layout(page);
    for (size_t i = 0; i < placed.charts.size() && i < panes.size(); ++i)
        if (panes[i].picture)
            panes[i].picture->render(painter, placed.charts[i], {}, textScale(*panes[i].picture, placed.charts[i]));
    paintColumns(painter, headerBand(page));
    paintColumns(painter, footerBand(page));
    painter.restore();
}

double ChartPrintPage::textScale(const DrawSurface &picture, const QRectF &rect)
{
    if (picture.scaleWidth() <= 0 || picture.scaleHeight() <= 0)
        return 0;
    // A picture of 20000 by 10000 in a rectangle of 10000 by 8000 gives 0.5, the lesser of 0.5 and
    // 0.8.
    return std::min(rect.width() / picture.scaleWidth(), rect.height() / picture.scaleHeight());
}

void ChartPrintPage::keepPictures()
{
    for (Pane &pane : panes) {
        if (!pane.picture)
            continue;
        auto kept = std::make_shared<DrawSurface>(*pane.picture);
        // The copy is shown by no control.
        kept->setChangeHandler({});
        // The pane holds a bare pointer and m_keptPictures owns the copy. Moving the shared
        // pointer does not move the surface, so the pane's pointer stays valid.
        pane.picture = kept.get();
        m_keptPictures.push_back(std::move(kept));
    }
}
