#include "downloader/app/ui/CRecordListPrint.h"

#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidget>

namespace CRecordListPrint {

namespace {

std::function<bool(QPrinter &)> &chooser()
{
    static std::function<bool(QPrinter &)> c;
    return c;
}

} // namespace

QList<QList<int>> ColumnGroups(const QList<int> &widths, int pageWidth)
{
    QList<QList<int>> groups;
    QList<int> group{0};
    int used = widths.value(0);
    for (int c = 1; c < widths.size(); ++c) {
        if (group.size() > 1 && used + widths.at(c) > pageWidth) {
            groups << group;
            group = {0};
            used = widths.value(0);
        }
        group << c;
        used += widths.at(c);
    }
    if (group.size() > 1)
        groups << group;
    return groups;
}

void SetPrinterChooser(std::function<bool(QPrinter &)> c) { chooser() = std::move(c); }

bool Print(const QTreeWidget &list, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (chooser()) {
        if (!chooser()(printer))
            return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return PrintTo(printer, list, title);
}

bool PrintTo(QPrinter &printer, const QTreeWidget &list, const QString &title)
{
    const int rowCount = list.topLevelItemCount();
    const int columnCount = list.columnCount();
    if (rowCount == 0 || columnCount == 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font(QStringLiteral("Sans Serif"), 9);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    const int lineHeight = metrics.height() * 5 / 4;
    const int padding = metrics.horizontalAdvance(u'0');

    // Each column is as wide as its widest text, the heading included.
    QList<int> widths;
    for (int c = 0; c < columnCount; ++c) {
        int width = metrics.horizontalAdvance(list.headerItem()->text(c));
        for (int r = 0; r < rowCount; ++r)
            width = qMax(width, metrics.horizontalAdvance(list.topLevelItem(r)->text(c)));
        widths << width + 2 * padding;
    }
    const int headerLines = 3;   // title, blank, column headings
    const int footerLines = 2;
    const int rowsPerPage = qMax(1, page.height() / lineHeight - headerLines - footerLines);
    const QList<QList<int>> groups = ColumnGroups(widths, page.width());
    int pageNumber = 0;
    const QString printed = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (const QList<int> &columns : groups) {
        for (int first = 0; first < rowCount; first += rowsPerPage) {
            if (pageNumber++ > 0)
                printer.newPage();
            int y = 0;
            painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
            painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignRight | Qt::AlignVCenter, printed);
            y += 2 * lineHeight;
            int x = 0;
            for (int c : columns) {
                painter.drawText(QRect(x, y, widths.at(c) - padding, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                                 list.headerItem()->text(c));
                x += widths.at(c);
            }
            painter.drawLine(0, y + lineHeight, x, y + lineHeight);
            y += lineHeight;
            for (int r = first; r < qMin(rowCount, first + rowsPerPage); ++r) {
                x = 0;
                for (int c : columns) {
                    painter.drawText(QRect(x, y, widths.at(c) - padding, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                                     list.topLevelItem(r)->text(c));
                    x += widths.at(c);
                }
                y += lineHeight;
            }
            painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight), Qt::AlignCenter,
                             QStringLiteral("Page %1").arg(pageNumber));
        }
    }
    painter.end();
    return true;
}

} // namespace CRecordListPrint
