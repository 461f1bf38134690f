#include "platform/winmsg/WinMsgNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/un.h>

namespace WinMsgNames {

uint32_t registerWindowMessage(const QString &name)
{
    // FNV-1a over the upper-case UTF-8 name: stable across programs and runs.
    uint32_t hash = 2166136261u;
    for (const char byte : name.toUpper().toUtf8()) {
        hash ^= static_cast<uint8_t>(byte);
        hash *= 16777619u;
    }
    return 0xC000u + hash % 0x4000u;
}

QString socketPath(const QString &name)
{
    if (name.contains(u'/'))
        return name;
    // A receiver restricted to its user binds in a folder named after the socket with six more
    // characters and "/s" before it moves the socket into place: leave room for that too.
    constexpr qsizetype kRoom = qsizetype(sizeof(sockaddr_un::sun_path)) - 1 - 8;
    const QStringList folders{qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), QStringLiteral("/tmp")};
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString path = QDir(folder).absoluteFilePath(name);
        if (QFile::encodeName(path).size() <= kRoom)
            return path;
    }
    return QDir(QStringLiteral("/tmp")).absoluteFilePath(name);
}

} // namespace WinMsgNames
