#pragma once

#include <QString>
#include <QStringList>

// Dial-up connections through NetworkManager's command-line client. Only modem-like
// connections (mobile broadband, PPPoE, ADSL) count as dial-up entries, so a hang-up never
// touches the machine's wired or wireless network. Without the client every operation fails,
// as on a machine without a dial-up library.
class CRasDialer
{
public:
    CRasDialer();
    virtual ~CRasDialer() = default;

    bool EnumEntries(QStringList &names);
    bool EnumConnections(QStringList &names);
    bool IsConnected(const QString &name);
    bool Dial(const QString &name);
    bool HangUp(bool ownOnly);
    // Ends the named connection only, when it is up.
    bool HangUpConnection(const QString &name);

    // The client program; empty restores the one found on the search path. For tests.
    static void SetProgram(const QString &program);

private:
    bool run(const QStringList &arguments, QByteArray *output = nullptr);
    bool listConnections(bool activeOnly, QStringList &names);

    QString m_program;
    QString m_strConnection;   // the connection this object brought up
};
