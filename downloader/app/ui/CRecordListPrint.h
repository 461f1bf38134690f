#pragma once

#include <QList>
#include <QString>

#include <functional>

class QPrinter;
class QTreeWidget;
class QWidget;

// Prints the price-record grid as it shows: columns that do not fit the page width go into
// further column groups, each starting on a new page with the row-number column again; rows run
// on over pages under the headings, with the date, time and page number at the top.
namespace CRecordListPrint {

// Asks for a printer (the print dialog) and prints; false when cancelled or nothing printed.
// The title (the security's name and symbol) heads every page.
bool Print(const QTreeWidget &list, QWidget *parent, const QString &title);
bool PrintTo(QPrinter &printer, const QTreeWidget &list, const QString &title);

// The grid's columns in groups, each beginning with column 0 (the row numbers); a group ends
// with the column that takes its width past the limit. One column alone makes no group.
QList<QList<int>> ColumnGroups(const QList<int> &widths, int limit);

// Replaces the print dialog: a test sends the pages to a PDF file.
void SetPrinterChooser(std::function<bool(QPrinter &printer)> chooser);

} // namespace CRecordListPrint
