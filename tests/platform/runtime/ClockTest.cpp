#include "platform/runtime/Clock.h"

#include "platform/runtime/OleDate.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Reads of the clock a chart takes on several threads give the time the time zone gives: each
// lies between two readings of the full clock taken around it.
TEST(ClockTest, TodayAndTheDayNumberAreThoseOfTheFullClockOnEveryThread)
{
    std::atomic<int> outside{0};
    auto readMany = [&outside] {
        for (int i = 0; i < 2000; ++i) {
            const QDateTime before = QDateTime::currentDateTime();
            const double day = Clock::nowDay();
            const QDate today = Clock::today();
            const QDateTime after = QDateTime::currentDateTime();
            if (day < OleDate::fromDateTime(before) || day > OleDate::fromDateTime(after)
                || today < before.date() || today > after.date())
                ++outside;
        }
    };
    std::vector<QThread *> threads;
    for (int t = 0; t < 4; ++t)
        threads.push_back(QThread::create(readMany));
    for (QThread *thread : threads)
        thread->start();
    readMany();
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(outside.load(), 0);
}

TEST(ClockTest, AFixedClockGivesItsDayAndTime)
{
    const QDateTime fixed(QDate(2024, 2, 29), QTime(18, 0));
    Clock::setFixed(fixed);
    EXPECT_EQ(Clock::today(), QDate(2024, 2, 29));
    // 29 February 2024 is day 45351; six in the evening is three quarters of it.
    EXPECT_DOUBLE_EQ(Clock::nowDay(), 45351.75);
    Clock::setFixed(std::nullopt);
}

} // namespace
