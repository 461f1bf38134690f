#include "charting/core/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct LogModule
{
    QString folder;
    QString fileName;
    QString registryAppName;
};

LogModule &logModule()
{
    static LogModule m;
    return m;
}

QString logName()
{
    return QString::fromUtf16(LogFile::kLogFileName);
}

// CVN.log is missing: the folder's other logs go, except the installer's ("inst*.log").
// Links are never followed nor removed: only the program's own plain files are touched.
void deleteOldLogs(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.log")},
                                                    QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (entry.fileName().toLower().startsWith(QLatin1String("inst")))
            continue;
        QFile::remove(entry.filePath());
    }
}

} // namespace

namespace LogFile {

void WriteLogLine(const QString &text)
{
    LogModule &m = logModule();
    if (m.folder.isEmpty())
        return;
    const QString path = m.folder + logName();
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return;   // a dangling link: writing would create its target elsewhere
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (info.exists()) {
        mode |= QIODevice::Append;
    } else {
        deleteOldLogs(m.folder);
        mode |= QIODevice::Truncate;
    }
    if (!file.open(mode))
        return;
    m.fileName = logName();
    file.write(text.toUtf8() + "\r\n");
    file.close();
}

QString LogFilePath()
{
    LogModule &m = logModule();
    if (m.fileName.isEmpty())
        m.fileName = logName();
    return m.folder + m.fileName;
}

void setLogFolder(const QString &folder)
{
    logModule().folder = folder;
}

QString logFolder()
{
    return logModule().folder;
}

void setRegistryAppName(const QString &name)
{
    logModule().registryAppName = name;
}

} // namespace LogFile
