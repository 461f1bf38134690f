#include "downloader/app/CSymbolList.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"

#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Cron starts the built program with the task's work item and no display at all: it must run the
// task's lists without windows anyone could see and end by itself, even when the run had problems.
TEST(ScheduledStartTest, WithoutADisplayTheTaskRunsOffscreenAndTheProgramExits)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n";
        return {};
    });
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());

    const QString folder = QDir(env.path()).filePath(u"ms"_qs);
    const QString listPath = QDir(env.path()).filePath(u"Dow.tkh"_qs);
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(folder);
    list.m_arrNames = QStringList{u"Microsoft"_qs};
    list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs};
    ASSERT_TRUE(list.Write(listPath));
    // A second list that is gone gives the run an error: it still ends without anybody.
    const QString gone = QDir(env.path()).filePath(u"gone.tkh"_qs);
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs,
                                        u" |e |"_qs + listPath + u';' + gone);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TICKHAUL_EXECUTABLE), {u"-TKH_Nightly"_qs});
    ASSERT_TRUE(program.waitForStarted(10000));
    // A bound against hanging only: the run itself takes well under a second.
    const bool ended = program.waitForFinished(60000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the scheduled start did not end by itself";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    EXPECT_GE(server.requestCount(), 1);
    CMetaStockReader reader;
    reader.OpenDirectory(folder);
    ASSERT_GE(reader.FindSecurity(u"MSFT"_qs), 0);
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns stored = reader.GetArrays();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.dates[0], 20100510);
    EXPECT_FLOAT_EQ(stored.close[0], 24.5f);
}

} // namespace
