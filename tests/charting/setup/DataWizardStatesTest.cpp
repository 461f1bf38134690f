/*
 * Checks the page flow that S::Initialise builds for the setup wizard: which page follows each
 * choice, and what texts, tick options and link a page carries. Both tests fill their own
 * clsWizardFlow under a TestEnvironment and then only query it, so neither depends on the other.
 */
#include "charting/setup/DataWizardStates.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace S = DataWizardStates;

TEST(DataWizardStatesTest, FlowFromWelcomeToComplete)
{
    TestEnvironment env;
    clsWizardFlow flow;
    S::Initialise(flow, u"&Download"_qs, u"&Data"_qs);
    ASSERT_EQ(flow.stateCount(), S::kStateCount);

    struct Row { int32_t state; int16_t option; int32_t next; };
    const Row rows[] = {
        {S::kWelcome, 0, S::kSelectDataSource},
        {S::kSelectDataSource, 0, S::kOnlineData},
        {S::kSelectDataSource, 1, S::kMetaStock},
        {S::kSelectDataSource, 2, S::kTC2000},
        {S::kSelectDataSource, 3, S::kDeleteSampleData},   // AmiBroker has no page of its own
        {S::kSelectDataSource, 4, S::kTextFiles},
        {S::kSelectDataSource, 5, S::kOtherSoftware},
        {S::kMetaStock, 0, S::kDeleteSampleData},
        {S::kDeleteSampleData, 0, S::kComplete},
        {S::kOtherSoftware, 0, S::kComplete},
        {S::kComplete, 0, S::kComplete},
    };
    for (const Row &row : rows) {
        // Packs page and option into one number for the failure message: page 2 with option 3
        // shows as 23. This stays unambiguous while option numbers are below 10.
        SCOPED_TRACE(row.state * 10 + row.option);
        EXPECT_EQ(flow.WhatisNext(row.state, row.option), row.next);
    }
}

TEST(DataWizardStatesTest, PagesCarryTheirTextsOptionsAndLink)
{
    TestEnvironment env;
    clsWizardFlow flow;
    S::Initialise(flow, u"&Download"_qs, u"&Data"_qs);
    EXPECT_EQ(flow.Name(S::kSelectDataSource), u"Select Data Source"_qs);
    EXPECT_TRUE(flow.IsTickBox(S::kSelectDataSource));
    EXPECT_FALSE(flow.IsTickBox(S::kWelcome));
    EXPECT_EQ(flow.GetTickText(S::kSelectDataSource, 5), u"I use another charting program"_qs);
    // An option text this page does not have comes back empty, even though another page has a text
    // under number 5.
    EXPECT_EQ(flow.GetTickText(S::kMetaStock, 5), QString());
    EXPECT_TRUE(flow.IsHyperText(S::kOtherSoftware));
    EXPECT_TRUE(flow.GetHyperText(S::kOtherSoftware).startsWith(u"http://"_qs));
    EXPECT_TRUE(flow.GetHyperText(S::kOtherSoftware).endsWith(u"/cvn/DataExisting.htm"_qs));
    EXPECT_EQ(flow.GetText(S::kComplete),
              u"Your data source has completed successfully.  Press Finish to end this wizard."_qs);
    // The last page, which leads back to itself in the flow table, reports -1 and not option 0.
    EXPECT_EQ(flow.GetOption(S::kComplete), -1);
}
