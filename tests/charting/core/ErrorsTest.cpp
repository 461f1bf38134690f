#include "charting/core/Errors.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers the error window's questions from a script and records what was asked.
class ScriptedPresenter : public ErrorPresenter
{
public:
    std::deque<ErrorAction> answers;
    std::vector<QString> asked;
    int exits = 0;

    ErrorAction askUser(int number, const QString &, int line, const QString &location) override
    {
        asked.push_back(location + u'#' + QString::number(number) + u'@' + QString::number(line));
        const ErrorAction a = answers.empty() ? ErrorAction::Ignore : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return a;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override { ++exits; }
};

struct PresenterGuard
{
    explicit PresenterGuard(ErrorPresenter *p) { Errors::setPresenter(p); }
    ~PresenterGuard() { Errors::setPresenter(nullptr); }
};

TEST(ErrorScopeTest, ActsOnTheAnswer)
{
    ScriptedPresenter presenter;
    PresenterGuard guard(&presenter);
    presenter.answers = {ErrorAction::Retry, ErrorAction::Ignore, ErrorAction::Abort};

    ErrorScope err(QStringLiteral("Test.Proc"));
    int attempts = 0;
    const bool afterRetryAndIgnore = err.step(10, [&]() -> RtStatus {
        ++attempts;
        return RtError{13, QStringLiteral("Type mismatch")};
    });
    EXPECT_TRUE(afterRetryAndIgnore);
    EXPECT_EQ(attempts, 2);

    const bool afterAbort = err.step(20, [] { throw RtException(RtError::fromNumber(5)); });
    EXPECT_FALSE(afterAbort);
    EXPECT_EQ(presenter.asked, (std::vector<QString>{QStringLiteral("Test.Proc#13@10"),
                                                     QStringLiteral("Test.Proc#13@10"),
                                                     QStringLiteral("Test.Proc#5@20")}));
}

TEST(ErrorScopeTest, PassesOverNumbersTheProcedureTreatsItself)
{
    ScriptedPresenter presenter;
    PresenterGuard guard(&presenter);
    ErrorScope err(QStringLiteral("DBUpdates.DBUpdateV400"));
    err.passOver({3380});
    EXPECT_TRUE(err.step(10, []() -> RtStatus { return RtError{3380, QString()}; }));
    EXPECT_TRUE(presenter.asked.empty());
    EXPECT_TRUE(err.failed());
}

} // namespace
