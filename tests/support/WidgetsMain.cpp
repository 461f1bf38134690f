#include "platform/runtime/SanitizerDefaults.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestScope.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment::enterSourceFolder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestScope::EndsWithTest);
    return RUN_ALL_TESTS();
}
