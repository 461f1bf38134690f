#pragma once

#include "tests/support/SecondTestProcess.h"

#include <QString>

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
    SecondTestProcess child(FolderVariable, folder);
    if (!child.end(300000))
        return ::testing::AssertionFailure() << "the second process did not run to its end";
    const QString output = child.said();
    if (!child.endedWell() || !output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return ::testing::AssertionFailure() << "the second process failed: " << output.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace SecondProcess
