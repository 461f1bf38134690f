#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The questions the data tools' windows put to the user (message boxes, folder and file
// pickers), each behind a hook that a test replaces so windows run headless.
class QDialog;
class QFormLayout;

namespace UiPrompts {

// Lays out a small dialog as its form above OK and Cancel, which accept and reject it.
void LayOutFormDialog(QDialog *dialog, QFormLayout *form);

using MessageHandler = std::function<QMessageBox::StandardButton(QWidget *parent, QMessageBox::Icon icon,
                                                                 const QString &text,
                                                                 QMessageBox::StandardButtons buttons)>;
using FolderHandler = std::function<QString(const QString &title, QWidget *parent, const QString &start)>;
using FileHandler = std::function<QString(QWidget *parent, const QString &title, const QString &start,
                                          const QString &filter, bool save)>;

QMessageBox::StandardButton Message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The folder picker: the chosen folder, or empty when the user cancels.
QString BrowseForFolder(const QString &title, QWidget *parent, const QString &start);
// A file to open, or with save one to write; callerAsks leaves the question before replacing a
// file to the caller, which may still change the name (an extension added, say).
QString FileName(QWidget *parent, const QString &title, const QString &start, const QString &filter, bool save,
                 bool callerAsks = false);
// Several files to open; a test's file handler answers with the paths joined by ";".
QStringList FileNames(QWidget *parent, const QString &title, const QString &start, const QString &filter);

void SetMessageHandler(MessageHandler handler);
void SetFolderHandler(FolderHandler handler);
void SetFileHandler(FileHandler handler);

} // namespace UiPrompts
