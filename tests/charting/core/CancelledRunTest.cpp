#include "charting/core/CancelledRun.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList files(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("F%1.CVD").arg(i);
    return names;
}

// The account of a cancelled run in the run's own words: a count of charts worked, what was
// written (a run of thousands of files names ten and counts the rest), or that a run that
// writes wrote nothing.
TEST(CancelledRunTest, TellsTheRunsWordsItsCountAndWhatItWrote)
{
    const struct
    {
        const char *name;
        CancelledRun run;
        const char *told;
    } cases[] = {
        {"charts worked", {u"Operation Aborted"_qs, 4, 12},
         "Operation Aborted. 4 of 12 charts were worked before the Cancel."},
        {"no count", {u"Operation Aborted"_qs, 0, 0}, "Operation Aborted"},
        {"one written", {u"Export Aborted!"_qs, files(1)}, "Export Aborted! Written before the Cancel (1): F1.CVD."},
        {"ten written", {u"Export Aborted!"_qs, files(10)},
         "Export Aborted! Written before the Cancel (10): F1.CVD, F2.CVD, F3.CVD, F4.CVD, F5.CVD, F6.CVD, F7.CVD, "
         "F8.CVD, F9.CVD, F10.CVD."},
        {"thirteen written", {u"Export Aborted!"_qs, files(13)},
         "Export Aborted! Written before the Cancel (13): F1.CVD, F2.CVD, F3.CVD, F4.CVD, F5.CVD, F6.CVD, F7.CVD, "
         "F8.CVD, F9.CVD, F10.CVD and 3 more."},
        {"nothing written", {u"Operation Aborted"_qs, QStringList()},
         "Operation Aborted. Nothing was written before the Cancel."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run.text(), QString::fromUtf8(c.told));
    }
}

} // namespace
