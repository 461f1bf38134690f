/*
 * Throws a standard exception inside a guarded event handler and checks that it ends as one
 * recorded report and a false result, with the next handler running normally.
 */
#include "charting/app/CorvaneApplication.h"

#include "tests/charting/app/RecordingPresenter.h"
#include "tests/support/TestEnvironment.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CorvaneApplicationTest, AStandardExceptionOfAnEventHandlerIsReportedAndTheProgramGoesOn)
{
    TestEnvironment env;
    RecordingPresenter presenter;
    Errors::setPresenter(&presenter);
    QPushButton button;
    // The expected report ends in the receiver's class and this name: QPushButton.cmdOK.
    button.setObjectName(QStringLiteral("cmdOK"));
    EXPECT_FALSE(CorvaneApplication::guarded(&button, []() -> bool { throw std::out_of_range("row 7"); }));
    EXPECT_EQ(presenter.reports, QStringList{QStringLiteral("51 Internal error (row 7) QPushButton.cmdOK")});
    EXPECT_TRUE(CorvaneApplication::guarded(&button, [] { return true; }));
    EXPECT_EQ(presenter.reports.size(), 1);
    // The presenter is a local, so Errors must let go of its address before the test returns.
    Errors::setPresenter(nullptr);
}

} // namespace
