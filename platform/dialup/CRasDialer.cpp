/*
 * Runs the nmcli program as a child process to list, bring up and take down dial-up connections.
 * The constructor settles which program to use, run() starts it and waits for it, and the other
 * methods build its arguments and judge the result. Calls block their thread until the client ends
 * or its time runs out. A successful Dial remembers the connection's name for HangUp.
 */
#include "platform/dialup/CRasDialer.h"

#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Guards programOverride, which one thread may set while another constructs a dialer.
QMutex programMutex;
QString programOverride;

// Connection types that dial: mobile broadband, PPPoE and ADSL.
bool isDialUpType(const QString &type)
{
    return type == QLatin1String("gsm") || type == QLatin1String("cdma") || type == QLatin1String("pppoe")
           || type == QLatin1String("adsl");
}

// Splits one terse output line at its unescaped ":"; "\:" and "\\" stand for themselves.
QStringList terseFields(const QString &line)
{
    // Starting with one empty field makes an empty line give one field, not none. The line
    // "My\:Net:gsm" gives "My:Net" and "gsm"; a lone backslash at the end is kept as it is.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size())
            fields.last().append(line.at(++i));
        else if (c == u':')
            fields.append(QString());
        else
            fields.last().append(c);
    }
    return fields;
}

} // namespace

void CRasDialer::SetProgram(const QString &program)
{
    QMutexLocker lock(&programMutex);
    programOverride = program;
}

CRasDialer::CRasDialer()
{
    QMutexLocker lock(&programMutex);
    // Read once, so a later SetProgram leaves existing dialers alone. The path is empty when nmcli
    // is not found, and run() then fails.
    m_program = programOverride.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("nmcli")) : programOverride;
}

bool CRasDialer::run(const QStringList &arguments, QByteArray *output)
{
    if (m_program.isEmpty())
        return false;
    QProcess process;
    process.start(m_program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    // Bringing a modem up may take long: up to three minutes.
    if (!process.waitForFinished(180000)) {
        process.kill();
        // A QProcess should not be destroyed while its process still runs, so the killed client
        // gets five seconds to end.
        process.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so both are tested.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool CRasDialer::listConnections(bool activeOnly, QStringList &names)
{
    // The terse form with NAME,TYPE is what terseFields splits: the name is field 0, the type
    // field 1.
    QStringList arguments{QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME,TYPE"),
                          QStringLiteral("connection"), QStringLiteral("show")};
    if (activeOnly)
        arguments << QStringLiteral("--active");
    QByteArray output;
    if (!run(arguments, &output))
        return false;
    for (const QByteArray &line : output.split('\n')) {
        const QStringList fields = terseFields(QString::fromUtf8(line).trimmed());
        // The empty piece after the output's last line break has only one field and is dropped
        // here.
        if (fields.size() >= 2 && isDialUpType(fields.at(1)))
            names.append(fields.at(0));
    }
    return true;
}

bool CRasDialer::EnumEntries(QStringList &names)
{
    return listConnections(false, names);
}

bool CRasDialer::EnumConnections(QStringList &names)
{
    return listConnections(true, names);
}

bool CRasDialer::IsConnected(const QString &name)
{
    QStringList active;
    // A listing that fails counts as not connected.
    return EnumConnections(active) && active.contains(name);
}

bool CRasDialer::Dial(const QString &name)
{
    if (name.isEmpty() || name.size() > 256)
        return false;
    if (!run({QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"), name})) {
        // A half-made connection is taken down at once.
        run({QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("id"), name});
        m_strConnection.clear();
        return false;
    }
    m_strConnection = name;
    return true;
}

bool CRasDialer::HangUpConnection(const QString &name)
{
    if (name.isEmpty() || !IsConnected(name))
        return false;
    return run({QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("id"), name});
}

bool CRasDialer::HangUp(bool ownOnly)
{
    if (ownOnly && !m_strConnection.isEmpty()) {
        const bool ok = run({QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("id"), m_strConnection});
        // Forgotten whether or not the command worked.
        m_strConnection.clear();
        return ok;
    }
    QStringList active;
    if (!EnumConnections(active))
        return false;
    bool ok = true;
    // A failure does not stop the loop, so the remaining connections are still taken down; one
    // failure makes the result false, and an empty list gives true.
    for (const QString &name : std::as_const(active)) {
        if (!run({QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("id"), name}))
            ok = false;
    }
    return ok;
}
