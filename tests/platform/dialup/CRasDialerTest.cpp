/*
 * Tests the dialer against a shell script that takes the place of nmcli, so no real connection is
 * touched. FakeClient writes the script to a temporary directory and points CRasDialer at it; the
 * tests then check both the dialer's results and the command lines the script logged.
 */
#include "platform/dialup/CRasDialer.h"

#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A stand-in client: lists two modem connections (one active) and a wired one, logs every call,
// and fails to bring up "Broken".
class FakeClient
{
public:
    FakeClient()
    {
        // The doubled escapes leave a backslash before the colon in what the script prints,
        // Modem\:One:gsm, so the dialer has to tell a colon within a name from the one before the
        // type.
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "echo \"$*\" >> '%1/calls'\n"
            "case \"$*\" in\n"
            "  *'show --active') printf 'Modem\\\\:One:gsm\\nOffice LAN:802-3-ethernet\\n' ;;\n"
            "  *show) printf 'Modem\\\\:One:gsm\\nDSL:pppoe\\nBroken:cdma\\nOffice LAN:802-3-ethernet\\n' ;;\n"
            "  *'up id Broken') exit 4 ;;\n"
            "esac\n"
            "exit 0\n").arg(m_dir.path());
        QFile file(m_dir.path() + u"/nmcli"_qs);
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        // Closing flushes the script and releases it; Linux refuses to run a file still open for
        // writing.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        CRasDialer::SetProgram(file.fileName());
    }
    // The program path is static and would otherwise outlast the temporary directory that holds
    // the script.
    ~FakeClient() { CRasDialer::SetProgram(QString()); }
    QStringList calls()
    {
        QFile file(m_dir.path() + u"/calls"_qs);
        // The script creates the log on its first run, so a missing file means no calls yet.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
};

TEST(CRasDialerTest, ListsDialsAndHangsUpOnlyDialUpConnections)
{
    FakeClient client;
    CRasDialer dialer;
    QStringList entries;
    ASSERT_TRUE(dialer.EnumEntries(entries));
    // The gsm, pppoe and cdma entries stay, the Ethernet one is dropped, and the escaped name
    // comes back as Modem:One.
    EXPECT_EQ(entries, (QStringList{u"Modem:One"_qs, u"DSL"_qs, u"Broken"_qs}));
    EXPECT_TRUE(dialer.IsConnected(u"Modem:One"_qs));
    EXPECT_FALSE(dialer.IsConnected(u"DSL"_qs));

    EXPECT_TRUE(dialer.Dial(u"DSL"_qs));
    EXPECT_FALSE(dialer.Dial(u"Broken"_qs));
    EXPECT_FALSE(dialer.Dial(QString()));
    EXPECT_TRUE(dialer.HangUp(false));
    const QStringList calls = client.calls();
    EXPECT_TRUE(calls.contains(u"connection up id DSL"_qs));
    // The client never lists Broken as active, yet a down call is expected for it after its failed
    // dial.
    EXPECT_TRUE(calls.contains(u"connection down id Broken"_qs));
    EXPECT_TRUE(calls.contains(u"connection down id Modem:One"_qs));
    EXPECT_FALSE(calls.contains(u"connection down id Office LAN"_qs));
}

TEST(CRasDialerTest, HangingUpOneConnectionLeavesTheOthers)
{
    FakeClient client;
    CRasDialer dialer;
    EXPECT_TRUE(dialer.HangUpConnection(u"Modem:One"_qs));
    EXPECT_FALSE(dialer.HangUpConnection(u"DSL"_qs));      // not up: nothing to end
    QStringList downs;
    for (const QString &call : client.calls()) {
        if (call.contains(u"down"_qs))
            downs << call;
    }
    // Comparing the whole list also proves that no down call went out for DSL.
    EXPECT_EQ(downs, QStringList{u"connection down id Modem:One"_qs});
}

TEST(CRasDialerTest, WithoutTheClientEveryOperationFails)
{
    CRasDialer::SetProgram(u"/nonexistent/nmcli"_qs);
    CRasDialer dialer;
    QStringList names;
    EXPECT_FALSE(dialer.EnumEntries(names));
    EXPECT_FALSE(dialer.IsConnected(u"x"_qs));
    EXPECT_FALSE(dialer.Dial(u"x"_qs));
    EXPECT_FALSE(dialer.HangUp(false));
    // No FakeClient is here to reset the static path, so the test does it itself.
    CRasDialer::SetProgram(QString());
}

} // namespace
