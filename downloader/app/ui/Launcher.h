#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The one way out of the program to outside programs, web pages, files and folders, behind a
// hook that a test replaces to record what would have been started.
namespace Launcher {

struct Launch
{
    enum Kind { Program, Url, File };
    Kind kind = Url;
    QString target;            // program path, address, or local file or folder
    QStringList arguments;     // programs only
};

using Handler = std::function<bool(const Launch &launch)>;

// Starts the program without a shell; false when it could not be started.
bool StartProgram(const QString &program, const QStringList &arguments);
// Opens a web address with the desktop's handler.
bool OpenUrl(const QString &address);
// Opens a local file or folder with the desktop's handler.
bool OpenFile(const QString &path);

void SetHandler(Handler handler);

} // namespace Launcher
