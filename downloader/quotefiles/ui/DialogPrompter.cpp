/*
 * Puts questions to the user through modal Qt windows: a call blocks until the window closes and
 * hands its answer back as a plain value. The methods keep no state of their own and are virtual,
 * so a subclass can answer instead while callers go on holding a DialogPrompter reference.
 */
#include "downloader/quotefiles/ui/DialogPrompter.h"

#include <QDialog>
#include <QFileDialog>

namespace {

const QString caption()
{
    return QStringLiteral("Tickhaul");
}

} // namespace

QMessageBox::StandardButton DialogPrompter::message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption(), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

QString DialogPrompter::openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString DialogPrompter::saveFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

QString DialogPrompter::browseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

int DialogPrompter::runDialog(QDialog &dialog)
{
    return dialog.exec();
}

DialogPrompter &DialogPrompter::standard()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static DialogPrompter prompter;
    return prompter;
}
