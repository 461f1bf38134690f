#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/WorkOwner.h"

#include "tests/support/FileBytes.h"
#include "tests/support/MetaStockLocks.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Two runs' threads wait for a file another holds, far longer than anyone waits; the user
// cancels one run: its wait ends at once with the refusal, the file still held, while the
// other run's thread waits on and gets the file once it is let go.
TEST(MetaStockLockWaitTest, ACancelledRunsWaitEndsAtOnceAndOtherRunsWaitOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("F1.DAT"));
    writeBytes(path, "data");
    MetaStockFile holder;
    ASSERT_EQ(holder.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
    const LockWaitFor longerThanAnyoneWaits(std::chrono::minutes(2));

    const int cancelledRun = 0, otherRun = 0;
    std::atomic<int32_t> cancelledOpened = 1, otherOpened = 1;   // 1: still waiting
    const auto reader = [&path](const void *run, std::atomic<int32_t> &opened) {
        return std::thread([&path, run, &opened] {
            const WorkOwner::Scope working(run);
            MetaStockFile file;
            opened = file.Open(path, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared);
        });
    };
    std::thread cancelled = reader(&cancelledRun, cancelledOpened);
    std::thread other = reader(&otherRun, otherOpened);
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()
           && (MetaStockFile::WaitingFor(&cancelledRun).isEmpty() || MetaStockFile::WaitingFor(&otherRun).isEmpty()))
        std::this_thread::yield();
    EXPECT_FALSE(MetaStockFile::WaitingFor(&cancelledRun).isEmpty());

    QElapsedTimer sinceCancel;
    sinceCancel.start();
    WorkOwner::cancel(&cancelledRun);
    cancelled.join();
    WorkOwner::forget(&cancelledRun);
    EXPECT_EQ(cancelledOpened, MsError::LockViolation);
    EXPECT_LT(sinceCancel.elapsed(), 10000);
    EXPECT_EQ(otherOpened, 1);
    EXPECT_FALSE(MetaStockFile::WaitingFor(&otherRun).isEmpty());

    holder.Close();
    other.join();
    EXPECT_EQ(otherOpened, 0);
}

} // namespace
