/*
 * Drives errors through ErrorScope and Errors::HandleError and compares the questions asked, the
 * boxes shown and the bytes logged. ErrorScope runs a numbered step, and the presenter's scripted
 * answer decides whether the step is repeated, passed over or given up. HandleError does the
 * logging and, depending on the error number and the application state, asks, shows a box or
 * answers by itself. The log is compared byte for byte, so wording, spacing and line ends are all
 * part of the contract.
 */
#include "charting/core/Errors.h"

#include "charting/core/Utilities.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Each expected log line starts with this text. It must agree with the time and version in force
// under CoreFixture, or the byte comparisons fail.
const QByteArray stamp = "3/12/2008 5:00:07 AM V4.0.108 - ";

TEST(ErrorScopeTest, ActsOnTheAnswer)
{
    CoreFixture f;
    // Answers are used up in order, one per question: Retry and Ignore serve step 10, Abort serves
    // step 20.
    f.presenter.answers = {ErrorAction::Retry, ErrorAction::Ignore, ErrorAction::Abort};

    ErrorScope err(QStringLiteral("Test.Proc"));
    int attempts = 0;
    // The first failure is answered with Retry and runs the lambda again; the second is answered
    // with Ignore, which ends the step as true. That makes two attempts and two questions for one
    // step.
    const bool afterRetryAndIgnore = err.step(10, [&]() -> RtStatus {
        ++attempts;
        return RtError{13, QStringLiteral("Type mismatch")};
    });
    EXPECT_TRUE(afterRetryAndIgnore);
    EXPECT_EQ(attempts, 2);

    // A thrown RtException takes the same path as a returned RtError. False tells the procedure to
    // stop.
    const bool afterAbort = err.step(20, [] { throw RtException(RtError::fromNumber(5)); });
    EXPECT_FALSE(afterAbort);
    // The presenter notes each question as procedure, error number and step, so Test.Proc#5@20 is
    // error 5 in step 20.
    EXPECT_EQ(f.presenter.asked, (std::vector<QString>{QStringLiteral("Test.Proc#13@10"),
                                                       QStringLiteral("Test.Proc#13@10"),
                                                       QStringLiteral("Test.Proc#5@20")}));
}

TEST(ErrorScopeTest, PassesOverNumbersTheProcedureTreatsItself)
{
    CoreFixture f;
    ErrorScope err(QStringLiteral("DBUpdates.DBUpdateV400"));
    err.passOver({3380});
    // A passed-over number raises no question and lets the procedure go on, but failed() still
    // reports it so that the procedure can treat the error itself.
    EXPECT_TRUE(err.step(10, []() -> RtStatus { return RtError{3380, QString()}; }));
    EXPECT_TRUE(f.presenter.asked.empty());
    EXPECT_TRUE(err.failed());
}

TEST(HandleErrorTest, WritesTheWindowAnswerLineByteForByte)
{
    CoreFixture f;
    struct Case { ErrorAction answer; const char *word; };
    for (const Case c : {Case{ErrorAction::Abort, "Abort"}, Case{ErrorAction::Retry, "Retry"},
                         Case{ErrorAction::Ignore, "Ignore"}}) {
        SCOPED_TRACE(c.word);
        // Each round needs one answer. The log grows over the three rounds and is compared once
        // after the loop.
        f.presenter.answers = {c.answer};
        EXPECT_EQ(Errors::HandleError(13, QStringLiteral("Type mismatch"), 120,
                                      QStringLiteral("frmError.cmdCopy_Click")),
                  c.answer);
    }
    EXPECT_EQ(f.logBytes(),
              stamp + "Error No: 13@120: Type mismatch. User clicked Abort button. Subrouteen: frmError.cmdCopy_Click\r\n"
              + stamp + "Error No: 13@120: Type mismatch. User clicked Retry button. Subrouteen: frmError.cmdCopy_Click\r\n"
              + stamp + "Error No: 13@120: Type mismatch. User clicked Ignore button. Subrouteen: frmError.cmdCopy_Click\r\n");
}

TEST(HandleErrorTest, ExitWritesTwoLinesAndShutsDown)
{
    CoreFixture f;
    f.presenter.answers = {ErrorAction::Exit};
    EXPECT_EQ(Errors::HandleError(5, QStringLiteral("Invalid procedure call or argument"), 30,
                                  QStringLiteral("Errors.SetVersion")),
              ErrorAction::Exit);
    // The fake presenter only counts the request to exit, so the test survives it and can still
    // read the log.
    EXPECT_EQ(f.presenter.exits, 1);
    EXPECT_EQ(f.logBytes(),
              stamp + "Error No: 5@30: Invalid procedure call or argument. User clicked Exit button. Subrouteen: Errors.SetVersion\r\n"
              + stamp + "User exited via exit button on error dialog.\r\n");
}

TEST(HandleErrorTest, OutOfMemoryShowsTheBoxAndAborts)
{
    CoreFixture f;
    // No answer is scripted because error 7 must not ask. Its log line also differs from the asked
    // ones: it has no step number and says "Operation aborted" in place of the button.
    EXPECT_EQ(Errors::HandleError(7, QStringLiteral("Out of memory"), 40, QStringLiteral("A.B")),
              ErrorAction::Abort);
    EXPECT_TRUE(f.presenter.asked.empty());
    ASSERT_EQ(f.presenter.boxes.size(), 1u);
    EXPECT_TRUE(f.presenter.boxes[0].startsWith(QStringLiteral("Out of Memory|This operation will be aborted")));
    EXPECT_TRUE(f.presenter.boxes[0].contains(QStringLiteral("causes:\r\n\r\n1. You have")));
    EXPECT_EQ(f.logBytes(), stamp + "Error No: 7: Out of memory Operation aborted. Subrouteen: A.B\r\n");
}

TEST(HandleErrorTest, CollectsWhileIgnoringErrors)
{
    CoreFixture f;
    // Text 1321 is the pattern for a collected entry. The chart code fills the first place holder,
    // and the number with its description fills the second, giving "Chart XGO: 7 - Out of memory".
    ASSERT_TRUE(f.loadTable({{QStringLiteral("ID"), QStringLiteral("English")},
                             {QString(), QStringLiteral("0409")},
                             {QStringLiteral("1321"), QStringLiteral("Chart [!Code]: [!Error]")}}));
    clsApplicationState &state = clsApplicationState::current();

    // Ignoring without a bullish-percent run: logged, answered Ignore, nothing collected.
    state.setIgnoreErrors(true);
    EXPECT_EQ(Errors::HandleError(13, QStringLiteral("Type mismatch"), 10, QStringLiteral("A.B")),
              ErrorAction::Ignore);
    EXPECT_TRUE(state.ErrorLog().isEmpty());

    // In the run, error 7 too is collected without a box; entries are joined by CR LF.
    state.setRunningCalcBP(true);
    state.setCurrentChartCode(QStringLiteral("XGO"));
    EXPECT_EQ(Errors::HandleError(7, QStringLiteral("Out of memory"), 20, QStringLiteral("C.D")),
              ErrorAction::Ignore);
    state.setCurrentChartCode(QStringLiteral("IBM"));
    Errors::HandleError(11, QStringLiteral("Division by zero"), 30, QStringLiteral("E.F"));

    EXPECT_TRUE(f.presenter.asked.empty());
    EXPECT_TRUE(f.presenter.boxes.empty());
    EXPECT_EQ(state.ErrorLog(), QStringLiteral("Chart XGO: 7 - Out of memory\r\nChart IBM: 11 - Division by zero"));
    // All three errors reach the log file, including the first, which was not collected. Even the
    // ignored ones carry the words "Operation aborted".
    EXPECT_EQ(f.logBytes(),
              stamp + "Error No: 13: Type mismatch Operation aborted. Subrouteen: A.B\r\n"
              + stamp + "Error No: 7: Out of memory Operation aborted. Subrouteen: C.D\r\n"
              + stamp + "Error No: 11: Division by zero Operation aborted. Subrouteen: E.F\r\n");
    // Clear has to end both modes, since current() hands out state that does not belong to this
    // test.
    state.Clear();
    EXPECT_FALSE(state.IgnoreErrors());
    EXPECT_FALSE(state.RunningCalcBP());
}

TEST(HandleErrorTest, VersionIsTwoDotsBeforeStartUpSetsIt)
{
    CoreFixture f;
    // With all three version parts empty only the V and the two separating dots remain.
    Errors::SetVersion({}, {}, {});
    Utilities::PrintLogFileMessage(QStringLiteral("early"));
    EXPECT_EQ(f.logBytes(), QByteArray("3/12/2008 5:00:07 AM V.. - early\r\n"));
}

} // namespace
