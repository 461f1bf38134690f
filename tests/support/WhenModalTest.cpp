#include "tests/support/SecondTestProcess.h"
#include "tests/support/WhenModal.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The two cases of LeftAnswerer exist, in this order, only in a second process of the test below:
// one fails on purpose, and neither has anything to check in a run of their own.
constexpr char LeftAnswererVariable[] = "CORVANE_TEST_LEFT_ANSWERER";

bool inSecondProcess()
{
    return qEnvironmentVariableIsSet(LeftAnswererVariable);
}

// Fails before the box its answerer waits for comes up.
void aFailedTestLeavesItsAnswererWaiting()
{
    int answered = 0;
    whenModalOf<QMessageBox>([&answered](QMessageBox *box) {
        ++answered;
        answerBox(box, QMessageBox::Yes);
    });
    ADD_FAILURE() << "failed on purpose, before its box came up";
}

// Shows a box of its own and runs the event loop a few passes: nobody answers it.
void theNextTestsBoxIsLeftToIt()
{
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

class LeftAnswererCase : public ::testing::Test
{
public:
    explicit LeftAnswererCase(void (*body)()) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

const bool leftAnswererCases = [] {
    if (!inSecondProcess())
        return false;
    const std::pair<const char *, void (*)()> cases[] = {
        {"AFailedTestLeavesItsAnswererWaiting", aFailedTestLeavesItsAnswererWaiting},
        {"TheNextTestsBoxIsLeftToIt", theNextTestsBoxIsLeftToIt},
    };
    for (const auto &[name, body] : cases)
        ::testing::RegisterTest("LeftAnswerer", name, nullptr, nullptr, __FILE__, __LINE__,
                                [body = body]() -> ::testing::Test * { return new LeftAnswererCase(body); });
    return true;
}();

// A test that fails before the box it waits for comes up leaves no answerer behind: the next
// test's box is left to that test, and the program goes on to its end.
TEST(WhenModalTest, AFailedTestsAnswererDoesNotAnswerTheNextTestsBox)
{
    ASSERT_FALSE(leftAnswererCases) << "runs only where the cases it starts do not";
    SecondTestProcess child(LeftAnswererVariable, u"1"_qs, u"LeftAnswerer.*"_qs);
    ASSERT_TRUE(child.end(300000)) << child.said().toStdString();
    const QString said = child.said();
    EXPECT_TRUE(said.contains(u"[  FAILED  ] LeftAnswerer.AFailedTestLeavesItsAnswererWaiting ("_qs)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"[       OK ] LeftAnswerer.TheNextTestsBoxIsLeftToIt ("_qs)) << said.toStdString();
}

} // namespace
