#pragma once

#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ServiceHosts.h"

#include "tests/downloader/engine/LoopbackServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// The built program as cron starts it: with the display variables given only (none: no display
// at all), its quote, history, reference and maker servers the loopback server of the test.
namespace UnattendedTickhaul {

// The built Tickhaul program.
QString Executable();

inline void UseServer(const LoopbackServer &server)
{
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer", "m_strMakerServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
}

// The program started, or null when it could not be.
inline std::unique_ptr<QProcess> Start(const QStringList &arguments, const QStringList &display = {},
                                       QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    for (const QString &pair : display)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment);
    program->setProcessChannelMode(channels);
    program->start(Executable(), arguments);
    if (!program->waitForStarted(10000))
        return nullptr;
    return program;
}

} // namespace UnattendedTickhaul
