/*
 * Puts message boxes and file or folder pickers before the user, unless a handler is set for that
 * kind of question. The asking functions test their handler first and return its answer without
 * opening a window; with an empty handler, the starting state, the real Qt dialog comes up. The
 * handlers are shared by the whole process, so one stays in force until it is replaced or cleared
 * with an empty function.
 */
#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QVBoxLayout>

namespace UiPrompts {

// Buttons and layout become the dialog's through their parent, and addLayout takes the form over
// too, so the form must not already belong to another layout.
void LayOutFormDialog(QDialog *dialog, QFormLayout *form)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

namespace {

// Built at first use, so a handler can be set even while other static objects are still being
// constructed.
MessageHandler &messageHandler()
{
    static MessageHandler handler;
    return handler;
}

FolderHandler &folderHandler()
{
    static FolderHandler handler;
    return handler;
}

FileHandler &fileHandler()
{
    static FileHandler handler;
    return handler;
}

} // namespace

QMessageBox::StandardButton Message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    if (messageHandler())
        return messageHandler()(parent, icon, text, buttons);
    QMessageBox box(icon, QStringLiteral("Tickhaul"), text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

QString BrowseForFolder(const QString &title, QWidget *parent, const QString &start)
{
    if (folderHandler())
        return folderHandler()(title, parent, start);
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString FileName(QWidget *parent, const QString &title, const QString &start, const QString &filter, bool save,
                 bool callerAsks)
{
    if (fileHandler())
        return fileHandler()(parent, title, start, filter, save);
    // callerAsks matters to the save picker alone; the handler above is not told of it.
    return save ? QFileDialog::getSaveFileName(parent, title, start, filter, nullptr,
                                               callerAsks ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options())
                : QFileDialog::getOpenFileName(parent, title, start, filter, nullptr, QFileDialog::ReadOnly);
}

QStringList FileNames(QWidget *parent, const QString &title, const QString &start, const QString &filter)
{
    if (fileHandler()) {
        const QString paths = fileHandler()(parent, title, start, filter, false);
        // Splitting an empty string would give a list holding one empty path, so a cancel is
        // turned into an empty list here.
        return paths.isEmpty() ? QStringList() : paths.split(u';');
    }
    return QFileDialog::getOpenFileNames(parent, title, start, filter, nullptr, QFileDialog::ReadOnly);
}

void SetMessageHandler(MessageHandler handler) { messageHandler() = std::move(handler); }
void SetFolderHandler(FolderHandler handler) { folderHandler() = std::move(handler); }
void SetFileHandler(FileHandler handler) { fileHandler() = std::move(handler); }

} // namespace UiPrompts
