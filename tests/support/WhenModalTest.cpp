#include "tests/support/SecondTestProcess.h"
#include "tests/support/WhenModal.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The two cases of LeftAnswerer run, in this order, in a second process of the test below only.
constexpr char LeftAnswererVariable[] = "CORVANE_TEST_LEFT_ANSWERER";

bool inSecondProcess()
{
    return qEnvironmentVariableIsSet(LeftAnswererVariable);
}

// Fails before the box its answerer waits for comes up.
TEST(LeftAnswerer, AFailedTestLeavesItsAnswererWaiting)
{
    if (!inSecondProcess())
        return;
    int answered = 0;
    whenModalOf<QMessageBox>([&answered](QMessageBox *box) {
        ++answered;
        answerBox(box, QMessageBox::Yes);
    });
    ADD_FAILURE() << "failed on purpose, before its box came up";
}

// Shows a box of its own and runs the event loop a few passes: nobody answers it.
TEST(LeftAnswerer, TheNextTestsBoxIsLeftToIt)
{
    if (!inSecondProcess())
        return;
    QMessageBox box(QMessageBox::Question, u"Next"_qs, u"Is this box left to its own test?"_qs,
                    QMessageBox::Yes | QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.clickedButton(), nullptr);
}

// A test that fails before the box it waits for comes up leaves no answerer behind: the next
// test's box is left to that test, and the program goes on to its end.
TEST(WhenModalTest, AFailedTestsAnswererDoesNotAnswerTheNextTestsBox)
{
    if (inSecondProcess())
        return;
    SecondTestProcess child(LeftAnswererVariable, u"1"_qs, u"LeftAnswerer.*"_qs);
    ASSERT_TRUE(child.end(300000)) << child.said().toStdString();
    const QString said = child.said();
    EXPECT_TRUE(said.contains(u"[  FAILED  ] LeftAnswerer.AFailedTestLeavesItsAnswererWaiting ("_qs)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"[       OK ] LeftAnswerer.TheNextTestsBoxIsLeftToIt ("_qs)) << said.toStdString();
}

} // namespace
