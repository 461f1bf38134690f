/*
 * Compares the roundings, box counts and reversal answers of LadderCursor with those of the
 * ladder's own search, which has to give exactly the same results. Two reference functions walk
 * one box at a time through clsGridPaper, and the tests run them beside the cursor over several
 * kinds of ladder with seeded random prices. The rounding tests build two equal ladders, one for
 * the cursor and one for GridPaper::RoundPointOn, so neither side can profit from what the other
 * did to its ladder.
 */
#include "charting/chart/GridPaper.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/database/Charts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

// The box-by-box rules as the grid and the reversal test state them, on the ladder's own search.
int referenceCount(clsGridPaper &ladder, double a, double b)
{
    // The order of the two prices does not matter, as the walk goes from the lower to the higher.
    // With boxes of 1, from 10 to 13, it counts 11, 12 and 13 and returns 3 when 14 lies past the
    // end. Every box has to be larger than 0, or the loop would not end.
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    double v = low;
    int count = 0;
    for (;;) {
        // Looking up slightly above v gives the box of the upper rung when rounding errors have
        // left v just under that rung's start.
        v += ladder.LookupIncrement(v + Charts::GetFloatAccuracy(v));
        if (v - Charts::GetFloatAccuracy(v) > high)
            return count;
        ++count;
    }
}

// Tells whether the given number of whole boxes fits between two prices. Movement 2 walks down,
// any other value up. From 10 to 12 with boxes of 1 and three asked for, 11 and 12 count, 13
// passes the end, and the answer is false.
bool referenceReversal(clsGridPaper &ladder, double from, double to, int movement, int boxes)
{
    double v = from;
    int i = 0;
    bool stop = false;
    do {
        const double t = Charts::GetFloatAccuracy(v);
        if (movement == 2) {
            // A falling price at the start of a rung has to use the box of the rung below, hence
            // the lookup a little beneath v. In the table ladder, 20 falls by 0.25 and not by 0.5.
            v -= ladder.LookupIncrement(v - 5 * t);
            stop = v + Charts::GetFloatAccuracy(v) < to;
        } else {
            v += ladder.LookupIncrement(v);
            stop = v - Charts::GetFloatAccuracy(v) > to;
        }
        // A step that passes the end is not counted.
        if (!stop)
            ++i;
    } while (!(i >= boxes || stop));
    return i >= boxes;
}

struct LadderCase
{
    const char *name;
    // Kept as a function, so that a test can set up two separate ladders in the same way.
    std::function<void(clsGridPaper &)> build;
    double maxPrice;
};

// The ladders differ in how lines and rungs come about. The single precision 0.1 is slightly more
// than 0.1, so its lines drift away from round prices as they go up.
const LadderCase ladders[] = {
    {"fixed 0.5", [](clsGridPaper &l) { l.SetupSingleFixed(0.5); }, 500},
    {"fixed 0.1 in single precision", [](clsGridPaper &l) { l.SetupSingleFixed(static_cast<double>(0.1f)); }, 200},
    {"1 % logarithmic", [](clsGridPaper &l) { l.SetupLogarithmic(0.01); }, 200000},
    {"table", [](clsGridPaper &l) {
         // The last two ranges have the same box of 10, so one rung boundary comes without a
         // change of box.
         l.SetupTableIncrements({{0.0f, 0.0625f}, {1.0f, 0.125f}, {5.0f, 0.25f}, {20.0f, 0.5f},
                                 {100.0f, 1.0f}, {200.0f, 2.0f}, {500.0f, 5.0f}, {1000.0f, 10.0f},
                                 {1.1f * 1000, 10.0f}});
     }, 3000},
    {"table with stretched rungs", [](clsGridPaper &l) {
         // These starts do not fall on a line of the range before: boxes of 0.25 from 0 reach 1.0
         // and 1.25, but the next range begins at 1.1.
         l.SetupTableIncrements({{0.0f, 0.25f}, {1.1f, 0.5f}, {5.3f, 1.0f}, {20.0f, 2.0f}});
     }, 60},
};

TEST(LadderCursorTest, RoundingAndRungsMatchTheLaddersOwnSearch)
{
    for (const LadderCase &c : ladders) {
        SCOPED_TRACE(c.name);
        clsGridPaper mine;
        clsGridPaper theirs;
        c.build(mine);
        c.build(theirs);
        LadderCursor cursor(mine);
        // A fixed seed repeats the same prices on each run, so a failure can be reproduced.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> price(0, c.maxPrice);
        // The usual move is a thousandth of the price range, which for the fixed 0.5 ladder is
        // 0.5, or one box.
        std::normal_distribution<double> drift(0, c.maxPrice / 1000);
        double p = c.maxPrice / 10;
        for (int i = 0; i < 20000; ++i) {
            // Mostly small moves, as bars make them, and now and then a jump anywhere.
            p = i % 50 == 0 ? price(random) : std::fabs(p + drift(random));
            // Alternating directions make the cursor switch between rising and falling rounding at
            // nearly the same price.
            const int direction = i % 2 == 0 ? 1 : 2;
            ASSERT_EQ(cursor.roundPoint(p, direction), GridPaper::RoundPointOn(theirs, p, direction))
                << "price " << p;
        }
        // Using the cursor must leave its ladder with as many rungs as the ladder's own search
        // does.
        EXPECT_EQ(mine.rungCount(), theirs.rungCount());
    }
}

// Prices on a box's lines, a hair off them, and at the fractions of a box where rounding turns
// from one line to the other (a hundredth and ninety-nine hundredths in, the 0.999 of a falling
// price), in rungs low, middle and at the top of each ladder.
TEST(LadderCursorTest, RoundingAtTheEdgesOfABoxMatchesTheLaddersOwn)
{
    const double fractions[] = {0, 0.001, 0.0011, 0.01, 0.5, 0.99, 0.999, 0.9999, 1};
    for (const LadderCase &c : ladders) {
        SCOPED_TRACE(c.name);
        clsGridPaper mine;
        clsGridPaper theirs;
        c.build(mine);
        c.build(theirs);
        LadderCursor cursor(mine);
        const int rungs = mine.rungCount();
        // A fixed ladder has one rung: the picks stay within the rungs there is.
        for (const int pick : {0, 1, rungs / 2, rungs - 2, rungs - 1}) {
            // With a single rung the picks include 1 and -1, and all of them become 0.
            const int i = std::clamp(pick, 0, rungs - 1);
            const double start = mine.startPoint(i);
            const double box = mine.increment(i);
            for (const double f : fractions) {
                const double line = start + f * box;
                // The nearest doubles on either side of the line catch a comparison that is off by
                // the smallest step. At a line of 0 the lower neighbour is 0 itself, so no
                // negative price is tried.
                for (const double p : {std::nextafter(line, 0.0), line, std::nextafter(line, 1e300)}) {
                    for (const int direction : {1, 2})
                        ASSERT_EQ(cursor.roundPoint(p, direction), GridPaper::RoundPointOn(theirs, p, direction))
                            << "rung " << i << " fraction " << f << " price " << p << " direction " << direction;
                }
            }
        }
        EXPECT_EQ(mine.rungCount(), theirs.rungCount());
    }
}

TEST(LadderCursorTest, CountingByRungsGivesTheBoxByBoxCount)
{
    for (const LadderCase &c : ladders) {
        SCOPED_TRACE(c.name);
        clsGridPaper ladder;
        c.build(ladder);
        LadderCursor cursor(ladder);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> price(0.01, c.maxPrice);
        for (int i = 0; i < 3000; ++i) {
            double a = price(random);
            // Every third pair lies close together, at most a hundredth of the way to another
            // random price, so that counts within one rung or across one boundary turn up as well.
            double b = i % 3 == 0 ? a + (price(random) - a) / 100 : price(random);
            if (i % 2 == 0) {
                // Grid values, as the construction counts between them.
                a = cursor.roundPoint(a, 1);
                b = cursor.roundPoint(b, 2);
            }
            const int reference = referenceCount(ladder, a, b);
            // Both ways of counting are held against the reference, so a failure shows which of
            // them is off.
            ASSERT_EQ(cursor.countPointsStepwise(a, b), reference) << a << " " << b;
            ASSERT_EQ(cursor.countPoints(a, b), reference) << a << " " << b;
        }
    }
}

TEST(LadderCursorTest, ReversalTestMatchesTheBoxByBoxRule)
{
    for (const LadderCase &c : ladders) {
        SCOPED_TRACE(c.name);
        clsGridPaper ladder;
        c.build(ladder);
        LadderCursor cursor(ladder);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> price(0.01, c.maxPrice / 10);
        std::uniform_real_distribution<double> move(0.9, 1.1);
        for (int i = 0; i < 5000; ++i) {
            const double from = cursor.roundPoint(price(random), 1);
            const double to = cursor.roundPoint(from * move(random), i % 2 == 0 ? 1 : 2);
            // Equal prices are passed as a rise.
            const int movement = to >= from ? 1 : 2;
            const int boxes = 1 + i % 4;
            ASSERT_EQ(cursor.threePointReversal(from, to, movement, boxes),
                      referenceReversal(ladder, from, to, movement, boxes)) << from << " " << to;
        }
    }
}

TEST(LadderCursorTest, WorkedCounts)
{
    clsGridPaper ladder;
    ladder.SetupSingleFixed(1);
    LadderCursor cursor(ladder);
    EXPECT_EQ(cursor.countPoints(10, 13), 3);
    EXPECT_EQ(cursor.countPoints(13, 10), 3);
    // The first step already passes the end, so equal prices are no boxes apart.
    EXPECT_EQ(cursor.countPoints(10, 10), 0);
    EXPECT_EQ(cursor.countPoints(10, 1010), 1000);
    // O column ending at 10: a rise to 13 reverses three boxes, one to 12 does not.
    EXPECT_TRUE(cursor.threePointReversal(10, 13, 1, 3));
    EXPECT_FALSE(cursor.threePointReversal(10, 12, 1, 3));
}

} // namespace
