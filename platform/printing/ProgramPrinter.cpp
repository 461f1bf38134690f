/*
 * The first call creates one printer that later calls share; an accepted dialog stores its choices
 * in the target, so they reach that printer only if it was passed.
 */
#include "platform/printing/ProgramPrinter.h"

#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace ProgramPrinter {

QPrinter *printer()
{
    static const std::unique_ptr<QPrinter> shared = std::make_unique<QPrinter>();
    return shared.get();
}

bool choosePrinter(QPrinter *target, QWidget *parent)
{
    QPrintDialog dialog(target, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ProgramPrinter
