/*
 * Puts scripted replies in place of the user for as long as the object lives. The constructor
 * installs handlers in UiPrompts that log each prompt and take the next queued reply; tests fill
 * the queues beforehand and read the logs afterwards.
 */
#pragma once

#include "downloader/quotefiles/ui/UiPrompts.h"

#include <QStringList>

// Answers the tools' message boxes and pickers from a script and records what they showed.
class QfPromptScript
{
public:
    QfPromptScript()
    {
        UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon icon, const QString &text,
                                            QMessageBox::StandardButtons) {
            messages.append(text);
            icons.append(icon);
            // Replies are used up from the front; once the queue is empty, further boxes are
            // answered OK.
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
        UiPrompts::SetFolderHandler([this](const QString &title, QWidget *, const QString &start) {
            titles.append(title);
            starts.append(start);
            return folders.isEmpty() ? QString() : folders.takeFirst();
        });
        UiPrompts::SetFileHandler([this](QWidget *, const QString &title, const QString &, const QString &filter,
                                         bool) {
            titles.append(title);
            filters.append(filter);
            return files.isEmpty() ? QString() : files.takeFirst();
        });
    }
    ~QfPromptScript()
    {
        // The handlers hold this object's address, so they must be gone before its lists are.
        UiPrompts::SetMessageHandler({});
        UiPrompts::SetFolderHandler({});
        UiPrompts::SetFileHandler({});
    }

    QStringList messages;
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButton> answers;
    QStringList titles, starts, filters;
    QStringList folders, files;
};
