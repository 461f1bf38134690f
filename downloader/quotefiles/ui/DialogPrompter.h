#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// What the downloader's tool dialogs ask of the user outside themselves: message boxes, file
// and folder pickers and the modal run of a child dialog. One place, so tests answer them.
class DialogPrompter
{
public:
    virtual ~DialogPrompter() = default;

    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Empty when the user cancels.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString browseFolder(QWidget *parent, const QString &title, const QString &startFolder);
    virtual int runDialog(QDialog &dialog);

    // The prompter that shows real windows.
    static DialogPrompter &standard();
};
