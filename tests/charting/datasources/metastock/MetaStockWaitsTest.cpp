#include "charting/datasources/metastock/MetaStockWaits.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/BusyScope.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Reads from the window thread, inside work, of a data file another holder keeps locked: the
// first waits it out with messages running; the work's later reads give up at once, each
// saying so; the next work waits again.
TEST(MetaStockWaitsTest, WorkWaitsOutAHeldFileOnce)
{
    TestEnvironment env;
    const QString path = QDir(env.path()).filePath(QStringLiteral("F1.DAT"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, '\0'));
    }
    MetaStockFile holder;
    ASSERT_EQ(holder.Open(path, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
    RecordingStatus status;
    MetaStockWaits::install();
    const LockWaitFor briefly(std::chrono::milliseconds(50));
    // The waiting texts the status bar showed while the read waited.
    const auto waitsOfARead = [&] {
        const qsizetype before = status.texts.size();
        MetaStockFile reader;
        EXPECT_NE(reader.Open(path, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared), 0);
        qsizetype waiting = 0;
        for (qsizetype i = before; i < status.texts.size(); ++i)
            waiting += status.texts[i].startsWith(QStringLiteral("Waiting"));
        return waiting;
    };
    {
        const BusyScope work;
        EXPECT_GT(waitsOfARead(), 0);
        EXPECT_EQ(waitsOfARead(), 0);
        EXPECT_EQ(status.notices.size(), 2);
    }
    QCoreApplication::processEvents();
    {
        const BusyScope work;
        EXPECT_GT(waitsOfARead(), 0);
    }
    QCoreApplication::processEvents();
    MetaStockWaits::remove();
}

} // namespace
