#pragma once

#include <QList>
#include <QString>

#include <functional>

class QPrinter;
class QTreeWidget;
class QWidget;

// Prints the price-record grid: columns that do not fit the page width go into further
// column groups, each starting with the row-number column again; rows run on over pages.
namespace CRecordListPrint {

// Asks for a printer (the print dialog) and prints; false when cancelled or nothing printed.
bool Print(const QTreeWidget &list, const QString &title, QWidget *parent);
bool PrintTo(QPrinter &printer, const QTreeWidget &list, const QString &title);

// The grid's columns in page-wide groups, each beginning with column 0 (the row numbers).
QList<QList<int>> ColumnGroups(const QList<int> &widths, int pageWidth);

// Replaces the print dialog: a test sends the pages to a PDF file.
void SetPrinterChooser(std::function<bool(QPrinter &printer)> chooser);

} // namespace CRecordListPrint
