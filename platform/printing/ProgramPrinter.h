#pragma once

class QPrinter;
class QWidget;

// The program's current printer, kept for the whole run: what the printer dialog last chose,
// and what prints that show no dialog use.
namespace ProgramPrinter {

QPrinter *printer();
// The printer dialog over the printer; false when the user cancels.
bool choosePrinter(QPrinter *printer, QWidget *parent);

} // namespace ProgramPrinter
