#include "platform/runtime/SanitizerDefaults.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestScope.h"
#include "tests/support/WholeRunEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Made first and gone last: what the application object writes as it goes stays in it too.
    const WholeRunEnvironment environment;
    QCoreApplication app(argc, argv);
    TestEnvironment::enterSourceFolder();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestScope::EndsWithTest);
    return RUN_ALL_TESTS();
}
