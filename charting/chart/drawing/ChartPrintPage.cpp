#include "charting/chart/drawing/ChartPrintPage.h"

#include "platform/drawing/DrawSurface.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace {

// Halves to the even neighbour, as every rounding of the page.
double rnd(double value)
{
    return std::nearbyint(value);
}

// The columns of a header or footer text: left, centre, right.
void paintColumns(QPainter &painter, const QString &text, const QRectF &area, double fontSize, Qt::Alignment vertical)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(false);
    font.setPixelSize(int(fontSize * 20));   // points to twips
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QStringList columns = text.split(u'|');
    const Qt::Alignment across[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < columns.size() && i < 3; ++i) {
        QString column = columns[i];
        column.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("%%"), QStringLiteral("%"));
        painter.drawText(area, int(across[i] | vertical), column);
    }
}

} // namespace

QString ChartPrintPage::FormatFooterStr(const QString &text)
{
    QString doubled = text;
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
    const double W = main.chartWidth + (first ? panes[1].chartWidth : 0);
    const double H = main.chartHeight + main.volumeHeight;
    const double r = H > 0 ? W / H : 1;
    const double PW = page.width();
    const double PH = page.height();
    double w = rnd(PW * 0.88);
    double h = rnd(PH * 0.8);
    result.margin = (PW - w) / 2;
    if (r * h > w)
        h = rnd(1 / r * w);
    else
        w = rnd(r * h);
    const double left = rnd((PW - w) / 2);
    const double top = rnd((PH - h) / 2.75) + 300;
    result.picture = QRectF(left, top, w, h);
    double splitColumn = left + w;
    if (first) {
        const double a = main.chartWidth, b = main.yAxisWidth, c = panes[1].chartWidth, d = panes[1].yAxisWidth;
        splitColumn = left + rnd(w * (a + b) / (a + b + c + d));
    }
    result.charts.push_back(QRectF(QPointF(left, top), QPointF(splitColumn, top + h)));
    if (first) {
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

void ChartPrintPage::paint(QPainter &painter, const QSizeF &page, const QRectF &target) const
{
    if (page.isEmpty() || target.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.width(), target.height() / page.height());
    const Layout placed = layout(page);
    for (size_t i = 0; i < placed.charts.size() && i < panes.size(); ++i)
        if (panes[i].picture)
            panes[i].picture->render(painter, placed.charts[i]);
    const double width = page.width() - 2 * placed.margin;
    paintColumns(painter, header, QRectF(placed.margin, 0, width, kTopMargin - 150), 20, Qt::AlignBottom);
    paintColumns(painter, footer, QRectF(placed.margin, page.height() - kBottomMargin + 150, width, kBottomMargin - 150),
                 8, Qt::AlignTop);
    painter.restore();
}

void ChartPrintPage::keepPictures()
{
    for (Pane &pane : panes) {
        if (!pane.picture)
            continue;
        auto kept = std::make_shared<DrawSurface>(*pane.picture);
        // The copy is shown by no control.
        kept->setChangeHandler({});
        pane.picture = kept.get();
        m_keptPictures.push_back(std::move(kept));
    }
}
