#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

void openAndCloseAFileDialog()
{
    QFileDialog dialog(nullptr, u"Open"_qs, QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    dialog.reject();
}

// A file dialog keeps its settings (its last folder, in QtProject.conf) in the environment of the
// test that opened it; one closed after that environment has gone keeps them in the test run's
// own temporary one: never under the user's home, and never in the folder that went.
TEST(TestEnvironmentTest, AFileDialogsSettingsStayInTheTestsOwnFolders)
{
    QString gone;
    {
        const TestEnvironment env;
        gone = env.path();
        openAndCloseAFileDialog();
        EXPECT_TRUE(QFileInfo::exists(env.configDir() + u"/QtProject.conf"_qs));
    }
    openAndCloseAFileDialog();
    EXPECT_FALSE(QFileInfo::exists(gone));
    const QString runConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_TRUE(runConfig.startsWith(QDir::tempPath() + u'/')) << runConfig.toStdString();
    EXPECT_TRUE(QFile::remove(runConfig + u"/QtProject.conf"_qs));
}

// A test that leaves a file in the folders of the whole run, outside a TestEnvironment of its own,
// fails, naming the file: run here as a test program of its own, whose verdict is read.
TEST(TestEnvironmentTest, ATestThatWritesOutsideItsFoldersFails)
{
    const char variable[] = "CORVANE_TEST_WRITE_OUTSIDE";
    if (qEnvironmentVariableIsSet(variable)) {
        QFile left(qEnvironmentVariable("XDG_DATA_HOME") + u"/left.txt"_qs);
        EXPECT_TRUE(left.open(QIODevice::WriteOnly));
        return;
    }
    // The other program makes folders of its whole run of its own, and sweeps them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"CORVANE_TEST_RUN_DIR"_qs);
    environment.remove(u"GTEST_OUTPUT"_qs);
    environment.insert(QString::fromLatin1(variable), u"1"_qs);
    QProcess other;
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=TestEnvironmentTest.ATestThatWritesOutsideItsFoldersFails"_qs});
    ASSERT_TRUE(other.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(other.readAll());
    EXPECT_NE(other.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(u"TestEnvironmentTest.ATestThatWritesOutsideItsFoldersFails wrote outside a TestEnvironment of "
                              "its own (removed): data/left.txt"_qs))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"[  FAILED  ] TestEnvironmentTest.ATestThatWritesOutsideItsFoldersFails"_qs)) << said.toStdString();
}

} // namespace
