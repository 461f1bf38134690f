#pragma once

#include "tests/support/SecondTestProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A change another program makes to a folder, made by a second process: this test program run
// again for the running test alone, with the folder named in its environment. The test, finding
// the folder named (ChangeAsked), makes only the change and returns.
namespace SecondProcess {

inline constexpr char FolderVariable[] = "CORVANE_TEST_SECOND_PROCESS_FOLDER";

// The folder to change, when this process is the second one; empty otherwise.
inline QString ChangeAsked()
{
    return qEnvironmentVariable(FolderVariable);
}

// Runs the running test in a second process that changes folder, and waits for it to end.
inline ::testing::AssertionResult Change(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(FolderVariable), folder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_filter=") + SecondTestProcess::runningTest()});
    if (!child.waitForStarted() || !child.waitForFinished(300000))
        return ::testing::AssertionFailure() << "the second process did not run to its end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        !output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return ::testing::AssertionFailure() << "the second process failed: " << output.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace SecondProcess
