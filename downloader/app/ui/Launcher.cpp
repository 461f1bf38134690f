/*
 * Sends each request to the installed handler if there is one, whose result becomes the caller's,
 * and otherwise to Qt's process or desktop services.
 */
#include "downloader/app/ui/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace Launcher {

namespace {

// A function-local static, built on first use, so a handler can be set regardless of static
// initialization order.
Handler &handler()
{
    static Handler h;
    return h;
}

} // namespace

bool StartProgram(const QString &program, const QStringList &arguments)
{
    if (handler())
        return handler()({Launch::Program, program, arguments});
    return QProcess::startDetached(program, arguments);
}

bool OpenUrl(const QString &address)
{
    if (handler())
        return handler()({Launch::Url, address, {}});
    return QDesktopServices::openUrl(QUrl(address));
}

bool OpenFile(const QString &path)
{
    if (handler())
        return handler()({Launch::File, path, {}});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetHandler(Handler h) { handler() = std::move(h); }

} // namespace Launcher
