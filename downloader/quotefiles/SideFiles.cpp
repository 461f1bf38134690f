/*
 * Replaces a file in one step: the bytes go to a new file beside the target, which is renamed over
 * it only after the write, the flush and any requested fsync succeeded. A failure before that
 * leaves the old content in place, and its reason becomes the result.
 */
#include "downloader/quotefiles/SideFiles.h"

#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace SideFiles {

QString Write(const QString &path, const QByteArray &bytes, bool onDisk)
{
    const QString target = FileWrites::WriteTarget(path);
    const auto failed = [&path](const QString &reason) { return path + QStringLiteral(": ") + reason; };
    const QString folder = QFileInfo(target).path();
    // When mkpath fails although something exists at that path, the obstacle is taken to be no
    // folder, hence ENOTDIR.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return failed(QFileInfo(folder).exists() ? qt_error_string(ENOTDIR) : qt_error_string(errno ? errno : EACCES));
    const QString fresh = FileWrites::CreateReplacement(target, 0);
    if (fresh.isEmpty())
        return failed(qt_error_string(errno ? errno : EIO));
    QFile file(fresh);
    // The first failing step fills this, and an empty reason is what lets the rename go ahead.
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (file.write(bytes.constData(), FileWrites::Allowed(bytes.size(), path)) != bytes.size() || !file.flush())
        reason = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(ENOSPC);
    else if (onDisk && ::fsync(file.handle()) != 0)
        reason = qt_error_string(errno);
    file.close();
    if (reason.isEmpty() && std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0)
        reason = qt_error_string(errno);
    if (!reason.isEmpty())
        QFile::remove(fresh);
    FileWrites::ForgetGoneReplacements(target);
    return reason.isEmpty() ? QString() : failed(reason);
}

} // namespace SideFiles
