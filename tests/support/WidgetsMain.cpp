#include "platform/runtime/SanitizerDefaults.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestScope.h"
#include "tests/support/WholeRunEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder of the session the window system makes one in the temporary
    // folder and leaves it there: the test program's own goes with it (and serves the programs
    // it starts).
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    // Made first and gone last: what the application object writes as it goes stays in it too.
    const WholeRunEnvironment environment;
    QApplication app(argc, argv);
    TestEnvironment::enterSourceFolder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestScope::EndsWithTest);
    return RUN_ALL_TESTS();
}
