/*
 * Checks the table-driven wizard flow: Initialise() takes one row per state for next states, texts
 * and flags, and the queries look them up by state and option number. The fixture loads three
 * linked states before each test. Numbers outside the tables go to the installed error presenter,
 * which records them and answers Ignore, so the query goes on and returns its empty or zero value.
 */
#include "charting/core/Errors.h"
#include "charting/setup/clsWizardFlow.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Counts the reports and answers Ignore.
class CountingPresenter : public ErrorPresenter
{
public:
    // Installed for the presenter's own lifetime, so that Errors is not left with a pointer to a
    // destroyed object.
    CountingPresenter() { Errors::setPresenter(this); }
    ~CountingPresenter() override { Errors::setPresenter(nullptr); }
    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        // An entry is the error number and the place, such as "9 clsWizardFlow.GetText"; the
        // message itself is dropped.
        reports << QStringLiteral("%1 %2").arg(number).arg(location);
        return ErrorAction::Ignore;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}
    QStringList reports;
};

class WizardFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // State 0 has two options leading to 1 and 2; state 1 none, going on to 2; state 2 ends.
        flow.Initialise({u"Start"_qs, u"Middle"_qs, u"End"_qs}, {{1, 2, -1}, {2, -1, -1}, {-1, -1, -1}},
                        {{-1, -1}, {0, -1}, {0, 1}}, {true, false, false}, {false, true, false},
                        {u"Pick one"_qs, u"Read this"_qs, u"Done"_qs},
                        {{u"First"_qs, u"Second"_qs}, {QString(), QString()}, {QString(), QString()}},
                        {{1, 2}, {2, -1}, {-1, -1}}, {QString(), u"http://example.invalid"_qs, QString()});
    }

    TestEnvironment env;
    CountingPresenter presenter;
    clsWizardFlow flow;
};

} // namespace

TEST_F(WizardFlowTest, NextStateFollowsTheTickedOption)
{
    struct Row { int32_t state; int16_t tick; int32_t next; };
    // The tick is an index into the state's next states: state 0 has {1, 2, -1}, so tick 1 gives 2
    // and tick 2 gives -1, no next state. Tick -1 gives -1 as well, without a report.
    const Row rows[] = {{0, 0, 1}, {0, 1, 2}, {0, -1, -1}, {0, 2, -1}, {1, 0, 2}, {2, 0, -1}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state * 10 + row.tick);
        EXPECT_EQ(flow.WhatisNext(row.state, row.tick), row.next);
    }
    EXPECT_TRUE(presenter.reports.isEmpty());
}

TEST_F(WizardFlowTest, PageTextsAndFlags)
{
    EXPECT_EQ(flow.Name(0), u"Start"_qs);
    EXPECT_EQ(flow.GetText(1), u"Read this"_qs);
    EXPECT_TRUE(flow.IsTickBox(0));
    EXPECT_FALSE(flow.IsTickBox(1));
    EXPECT_TRUE(flow.IsHyperText(1));
    EXPECT_EQ(flow.GetHyperText(1), u"http://example.invalid"_qs);
    EXPECT_EQ(flow.GetTickText(0, 1), u"Second"_qs);
    EXPECT_EQ(flow.GetTickText(1, 0), QString());   // a state without options holds empty texts
    flow.SetHyperText(1, u"other"_qs);
    EXPECT_EQ(flow.GetHyperText(1), u"other"_qs);
}

TEST_F(WizardFlowTest, OptionTicksStayUntilTheNextInitialise)
{
    EXPECT_EQ(flow.GetOption(0), -1);
    flow.SetOptionTick(0, 3);
    EXPECT_EQ(flow.GetOption(0), 3);
    // Runs Initialise() again on the same object, which puts the tick back to -1.
    SetUp();
    EXPECT_EQ(flow.GetOption(0), -1);
}

TEST_F(WizardFlowTest, CheckingNextStatesAndNextLook)
{
    clsWizardState state;
    state.setNextStates({1, 2});
    // A number among the next states comes back as it is; 3 is not in {1, 2}, and an empty state
    // has none, so both give -1.
    EXPECT_EQ(state.IsNext(2, true, 7), 2);
    EXPECT_EQ(state.IsNext(3, true, 0), -1);
    clsWizardState empty;
    EXPECT_EQ(empty.IsNext(0, true, 0), -1);
    flow.NextLook(1);
    EXPECT_EQ(flow.WhatisNext(0, 0), 1);
}

TEST_F(WizardFlowTest, OutOfRangeNumbersAreReportedAndAnsweredEmpty)
{
    EXPECT_EQ(flow.GetText(3), QString());
    // An unknown state gives 0 here, not the -1 that stands for no next state.
    EXPECT_EQ(flow.WhatisNext(-1, 0), 0);
    EXPECT_EQ(flow.GetTickText(0, 5), QString());
    EXPECT_EQ(presenter.reports, (QStringList{u"9 clsWizardFlow.GetText"_qs, u"9 clsWizardFlow.WhatisNext"_qs,
                                              u"9 clsWizardState.TickText"_qs}));

    presenter.reports.clear();
    clsWizardFlow shortTables;
    // Two names, but one row in the other tables: the whole call makes a single report, and the
    // second name is kept.
    shortTables.Initialise({u"A"_qs, u"B"_qs}, {{-1}}, {{-1}}, {false}, {false}, {u"a"_qs}, {{}}, {{-1}}, {QString()});
    EXPECT_EQ(presenter.reports, QStringList{u"9 clsWizFlow.Initialise"_qs});
    EXPECT_EQ(shortTables.Name(1), u"B"_qs);
}
