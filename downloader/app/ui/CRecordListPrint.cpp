/*
 * Prints the rows of a tree widget as a table, split over several sets of pages when its columns
 * are too wide for one. Print gets a printer from the installed chooser or from the print dialog,
 * then hands it to PrintTo, which also works alone on a printer already set up. PrintTo measures
 * the columns on screen, lets ColumnGroups divide them, and runs through all rows once per group.
 * False means that the choice was declined, that there were no groups or that painting could not
 * begin.
 */
#include "downloader/app/ui/CRecordListPrint.h"

#include "platform/runtime/Clock.h"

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

// Column 0 leads every group, so each set of pages repeats it. With widths 50, 60, 70, 80 and
// limit 150, the sum reaches 180 at column 2, giving {0,1,2}; the rest becomes {0,3}. Fewer than
// two columns give no group at all.
QList<QList<int>> ColumnGroups(const QList<int> &widths, int limit)
{
    // The column that makes a group too wide still belongs to it.
    QList<QList<int>> groups;
    QList<int> group{0};
    int sum = widths.value(0);
    for (int c = 1; c < widths.size(); ++c) {
        group << c;
        sum += widths.at(c);
        if (sum > limit || c + 1 == widths.size()) {
            groups << group;
            group = {0};
            sum = widths.value(0);
        }
    }
    return groups;
}

// An empty function brings the print dialog back.
void SetPrinterChooser(std::function<bool(QPrinter &)> c) { chooser() = std::move(c); }

bool Print(const QTreeWidget &list, QWidget *parent, const QString &title)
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
    printer.setDocName(title);
    return PrintTo(printer, list, title);
}

bool PrintTo(QPrinter &printer, const QTreeWidget &list, const QString &title)
{
    const int columnCount = list.columnCount();
    QList<int> widths;
    for (int c = 0; c < columnCount; ++c)
        widths << list.columnWidth(c);
    // The page's width as screen pixels of the list, two thirds of it for the columns.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double pageCentimetres = printer.pageLayout().paintRect(QPageLayout::Millimeter).width() / 10.0;
    // At 96 dpi and 19 cm of printable width this is 96 / 2.54 * 19 * 2 / 3, cut to 478 pixels.
    const int limit = int(list.logicalDpiX() / 2.54 * pageCentimetres * 2.0 / 3.0);
    const QList<QList<int>> groups = ColumnGroups(widths, limit);
    if (groups.isEmpty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFont body(QStringLiteral("Arial"), 9);
    QFont heading = body;
    heading.setBold(true);
    const QFont header(QStringLiteral("Garamond"), 11);
    const int headerHeight = QFontMetrics(header, &printer).height();
    const int footerHeight = QFontMetrics(QFont(QStringLiteral("Garamond"), 9), &printer).height();
    const int lineHeight = QFontMetrics(body, &printer).height();
    const QRect rect(0, 2 * headerHeight, page.width(), page.height() - 2 * headerHeight - 2 * footerHeight);
    // Read once, so that every page carries the same time.
    const QDateTime now = Clock::now();
    const QString printed = QLocale().toString(now.date(), QLocale::ShortFormat) + u' '
        + QLocale().toString(now.time(), QLocale::ShortFormat);
    int pageNumber = 0;
    bool first = true;
    for (const QList<int> &columns : groups) {
        // The group's columns share the page width in proportion to their widths on screen.
        int total = 0;
        for (int c : columns)
            total += widths.at(c);
        // Holds the left edge of each column plus a final right edge, hence one entry more than
        // columns. Widths 50, 60, 70 on 9000 printer pixels give 0, 2500, 5500, 9000.
        QList<int> x{0};
        for (int c : columns)
            x << x.last() + int(double(widths.at(c)) * rect.width() / qMax(1, total));
        int y = 0;
        const auto startPage = [&] {
            // Beginning the painter has already opened the first page. The flag outlives the group
            // loop, so each later group starts on a fresh page and the numbering runs on.
            if (!first)
                printer.newPage();
            first = false;
            ++pageNumber;
            painter.setFont(header);
            const QRect headerLine(0, 0, rect.width(), headerHeight);
            painter.drawText(headerLine, Qt::AlignLeft | Qt::AlignVCenter, printed);
            painter.drawText(headerLine, Qt::AlignHCenter | Qt::AlignVCenter, title);
            painter.drawText(headerLine, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1").arg(pageNumber));
            painter.setFont(heading);
            y = rect.top();
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QRect cell(x.at(i), y, x.at(i + 1) - x.at(i), lineHeight);
                const QString text = list.headerItem()->text(columns.at(i));
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                                 painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
            }
            y += lineHeight;
            painter.drawLine(0, y, rect.width(), y);
            y += 10;
            painter.setFont(body);
        };
        startPage();
        for (int r = 0; r < list.topLevelItemCount(); ++r) {
            if (y + lineHeight > rect.bottom())
                startPage();
            const QTreeWidgetItem *row = list.topLevelItem(r);
            bool printedCell = false;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QString text = row->text(columns.at(i)).left(199);
                if (text.isEmpty())
                    continue;
                // Text too long for its cell is cut at the edge, not elided as in the headings.
                // Restoring lifts the clip, which would otherwise cut off the next page's header.
                painter.save();
                const QRect cell(x.at(i), y, x.at(i + 1) - x.at(i), lineHeight);
                painter.setClipRect(cell);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
                painter.restore();
                printedCell = true;
            }
            // A row without any text takes no height.
            if (printedCell)
                y += lineHeight;
        }
    }
    painter.end();
    return true;
}

} // namespace CRecordListPrint
