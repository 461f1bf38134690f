#include "platform/msfl/Msfl.h"

#include "downloader/quotefiles/CMetaStockWriter.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

QByteArray pathOf(const QString &folder)
{
    return QFile::encodeName(folder + u'/');
}

// A library session over a folder of daily securities: "S0" ... with the given record counts
// (dates from 2020-01-01 on, one a day, close = the record's number).
class MsflFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(MSFL1_Initialize("Corvane", "CorvaneApp", 8000), 0); }
    void TearDown() override { MSFL1_Shutdown(); }

    void write(const std::vector<int> &counts) { write(dir.path(), counts); }
    void write(const QString &folder, const std::vector<int> &counts)
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        for (size_t s = 0; s < counts.size(); ++s) {
            ASSERT_EQ(writer.CreateSecurity(u"S%1"_qs.arg(s), u"Name %1"_qs.arg(s), 1), 0);
            QDate day(2020, 1, 1);
            for (int i = 0; i < counts[s]; ++i, day = day.addDays(1))
                writer.AppendRecord(day.year() * 10000 + day.month() * 100 + day.day(), 0, 1, 2, 0.5f,
                                    float(i + 1), 100, 0);
        }
        writer.CloseDirectory();
    }
    uint8_t open() { return open(dir.path()); }
    uint8_t open(const QString &folder)
    {
        uint8_t number = 0;
        EXPECT_EQ(MSFL1_OpenDirectory(pathOf(folder).constData(), &number, MsflOpenFlag::Shared), 0);
        return number;
    }
    std::vector<int32_t> handles(uint8_t number)
    {
        std::vector<int32_t> all;
        int32_t after = 0;
        for (;;) {
            int32_t slots[50] = {};
            int32_t count = 0;
            EXPECT_EQ(MSFL2_GetSecurityHandles(number, after, 50, slots, &count), 0);
            all.insert(all.end(), slots, slots + count);
            if (count < 50)
                return all;
            after = slots[49];
        }
    }

    QTemporaryDir dir;
};

TEST_F(MsflFolder, StatusAndOpenCodesTellFoldersApart)
{
    write({1});
    QTemporaryDir empty;
    MetaStockDirStatus status;
    ASSERT_EQ(MSFL1_GetDirectoryStatus(0, pathOf(dir.path()).constData(), &status), 0);
    EXPECT_NE(status.isMetaStockDir, 0);
    MetaStockDirStatus other;
    ASSERT_EQ(MSFL1_GetDirectoryStatus(0, pathOf(empty.path()).constData(), &other), 0);
    EXPECT_EQ(other.isMetaStockDir, 0);
    EXPECT_EQ(MSFL1_GetDirectoryStatus(0, pathOf(empty.path() + u"/gone"_qs).constData(), &other),
              MsflCode::FolderMissing);

    uint8_t number = 0;
    EXPECT_EQ(MSFL1_OpenDirectory(pathOf(empty.path()).constData(), &number, 64), MsflCode::NotMetaStockFolder);
    EXPECT_EQ(MSFL1_OpenDirectory(pathOf(empty.path() + u"/gone"_qs).constData(), &number, 64),
              MsflCode::FolderMissing);
    // A folder without write access opens only with the read-only flag.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(dir.path()).isWritable()) {
        EXPECT_EQ(MSFL1_OpenDirectory(pathOf(dir.path()).constData(), &number, 64), MsflCode::FolderReadOnly);
        EXPECT_EQ(MSFL1_OpenDirectory(pathOf(dir.path()).constData(), &number, 68), 0);
        EXPECT_EQ(MSFL1_CloseDirectory(number), 0);
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    char text[100];
    ASSERT_EQ(MSFL1_GetErrorMessage(MsflCode::FolderMissing, text, 100), 0);
    EXPECT_STREQ(text, "The directory does not exist");
}

TEST_F(MsflFolder, OnlyAnIndexThatReadsWithItsDataFilesMakesAMetaStockFolder)
{
    const auto isMetaStock = [](const QString &folder) {
        MetaStockDirStatus status;
        EXPECT_EQ(MSFL1_GetDirectoryStatus(0, pathOf(folder).constData(), &status), 0);
        return status.isMetaStockDir != 0;
    };
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write({2, 3});
    EXPECT_TRUE(isMetaStock(dir.path()));

    // A version-control branch file named "master".
    QTemporaryDir heads;
    writeFile(heads.path() + u"/master"_qs, "3f2a9c0d1e4b5a6978877665544332211ffeeddc\n");
    EXPECT_FALSE(isMetaStock(heads.path()));

    // A whole header whose count promises records the file does not hold.
    QTemporaryDir promised;
    QByteArray header(53, '\0');
    header[0] = 2;
    header[2] = 2;
    writeFile(promised.path() + u"/MASTER"_qs, header);
    EXPECT_FALSE(isMetaStock(promised.path()));

    // A well-formed index whose securities lost their data file.
    QFile::remove(dir.path() + u"/F2.DAT"_qs);
    QFile::remove(dir.path() + u"/f2.dat"_qs);
    EXPECT_FALSE(isMetaStock(dir.path()));
}

TEST_F(MsflFolder, HandlesComeFiftyAtATimeAndCarryTheIndex)
{
    write(std::vector<int>(120, 0));
    const uint8_t number = open();
    const std::vector<int32_t> all = handles(number);
    ASSERT_EQ(all.size(), 120u);
    MetaStockSecurityInfo info;
    ASSERT_EQ(MSFL1_GetSecurityInfo(all[7], &info), 0);
    EXPECT_STREQ(info.symbol, "S7");
    EXPECT_STREQ(info.name, "Name 7");
    EXPECT_EQ(info.periodicity, 'D');
    EXPECT_EQ(info.compositeOperator, 0);
    MetaStockSecurityInfo wrongSize;
    wrongSize.size = 100;
    EXPECT_EQ(MSFL1_GetSecurityInfo(all[0], &wrongSize), MsflCode::BadBlockSize);
    EXPECT_EQ(MSFL1_CloseDirectory(number), 0);
    EXPECT_EQ(MSFL1_GetSecurityInfo(all[7], &info), MsflCode::BadSecurityHandle);
    EXPECT_EQ(MSFL1_CloseDirectory(number), MsflCode::BadDirectoryNumber);
    // The next open takes another number, so the closed folder's handles stay invalid.
    const uint8_t next = open();
    EXPECT_NE(next, number);
    EXPECT_EQ(MSFL1_GetSecurityInfo(all[7], &info), MsflCode::BadSecurityHandle);
    MSFL1_CloseDirectory(next);
}

TEST_F(MsflFolder, AHandleKeptPastItsFolderFailsWhenTheNumberComesBack)
{
    write({1, 1});
    const uint8_t number = open();
    const int32_t stale = handles(number).at(1);
    ASSERT_EQ(MSFL1_CloseDirectory(number), 0);
    // Numbers come in turn; open and close until this one is handed out again.
    uint8_t again = 0;
    for (int i = 0; i < 300 && again != number; ++i) {
        again = open();
        if (again != number)
            MSFL1_CloseDirectory(again);
    }
    ASSERT_EQ(again, number);
    MetaStockSecurityInfo info;
    EXPECT_EQ(MSFL1_GetSecurityInfo(stale, &info), MsflCode::BadSecurityHandle);
    EXPECT_EQ(MSFL1_LockSecurity(stale, MsflLockType::SharedRead), MsflCode::BadSecurityHandle);
    const int32_t fresh = handles(number).at(1);
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(MSFL1_GetSecurityInfo(fresh, &info), 0);
    int32_t after[1] = {};
    int32_t got = 0;
    EXPECT_EQ(MSFL2_GetSecurityHandles(number, stale, 1, after, &got), MsflCode::BadSecurityHandle);
    MSFL1_CloseDirectory(number);
}

TEST_F(MsflFolder, RecordsAreReadOnlyUnderALockAndByDateRange)
{
    write({10});
    const uint8_t number = open();
    const int32_t h = handles(number).at(0);
    int32_t count = 0;
    EXPECT_EQ(MSFL1_GetDataRecordCount(h, &count), MsflCode::SecurityNotLocked);
    ASSERT_EQ(MSFL1_LockSecurity(h, MsflLockType::SharedRead), 0);
    ASSERT_EQ(MSFL1_GetDataRecordCount(h, &count), 0);
    EXPECT_EQ(count, 10);

    MetaStockPriceRecord records[4];
    MetaStockDateTime start{20200103, 0};
    const MetaStockDateTime end{MsflLimits::LastDate, MsflLimits::LastTime};
    int16_t n = 4;
    EXPECT_EQ(MSFL2_ReadMultipleRecsByDates(h, records, &start, &end, &n, 1), MsflCode::BufferFull);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(records[0].date, 20200103);
    EXPECT_FLOAT_EQ(records[0].close, 3.0f);
    EXPECT_EQ(records[3].date, 20200106);
    EXPECT_EQ(start.date, 20200106);
    // The start key is inclusive: a continuation repeats the last record it was given.
    MetaStockPriceRecord rest[8];
    n = 8;
    EXPECT_EQ(MSFL2_ReadMultipleRecsByDates(h, rest, &start, &end, &n, 1), 0);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(rest[0].date, 20200106);
    EXPECT_EQ(rest[4].date, 20200110);
    MetaStockDateTime late{20300101, 0};
    n = 4;
    EXPECT_EQ(MSFL2_ReadMultipleRecsByDates(h, records, &late, &end, &n, 1), MsflCode::AfterLastRecord);
    EXPECT_EQ(n, 0);

    const MetaStockDateTime rangeStart{20200102, 0}, rangeEnd{20200104, 0};
    ASSERT_EQ(MSFL1_GetRecordCountForDateRange(h, &rangeStart, &rangeEnd, &count), 0);
    EXPECT_EQ(count, 3);

    // Locating: an exact date, a later one, before the first record, nothing after the last.
    struct Case { MetaStockDateTime key; int32_t mode; int32_t code; int32_t date; };
    const Case cases[] = {
        {{20200105, 0}, 1, 0, 20200105},
        {{20200105, 2359999}, 0, 0, 20200105},
        {{20191201, 0}, 1, MsflCode::BeforeFirstRecord, 20200101},
        {{20300101, 2359999}, 0, MsflCode::AfterLastRecord, 20200110},
        {{20300101, 0}, 1, MsflCode::RecordNotFound, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.date);
        int32_t recordNo = 0;
        EXPECT_EQ(MSFL1_FindDataDate(h, &c.key, &recordNo, c.mode), c.code);
        MetaStockPriceRecord one;
        const int32_t read = MSFL1_ReadDataRec(h, &one);
        if (c.date) {
            EXPECT_EQ(read, 0);
            EXPECT_EQ(one.date, c.date);
        } else {
            EXPECT_EQ(read, MsflCode::RecordNotFound);
        }
    }
    EXPECT_EQ(MSFL1_UnlockSecurity(h), 0);
    EXPECT_EQ(MSFL1_UnlockSecurity(h), MsflCode::SecurityNotLocked);
    MSFL1_CloseDirectory(number);
}

TEST_F(MsflFolder, RecordsAddedByAWriterAreSeenAtTheNextLock)
{
    write({3});
    const uint8_t number = open();
    const int32_t h = handles(number).at(0);
    int32_t count = 0;
    ASSERT_EQ(MSFL1_LockSecurity(h, 16), 0);
    MSFL1_GetDataRecordCount(h, &count);
    EXPECT_EQ(count, 3);
    MSFL1_UnlockSecurity(h);
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(dir.path()), 0);
        ASSERT_EQ(writer.FindSecurity(u"S0"_qs), 0);
        writer.AppendRecord(20200201, 0, 1, 1, 1, 1, 1, 0);
        writer.CloseDirectory();
    }
    ASSERT_EQ(MSFL1_LockSecurity(h, 16), 0);
    MSFL1_GetDataRecordCount(h, &count);
    EXPECT_EQ(count, 4);
    MSFL1_UnlockSecurity(h);
    MSFL1_CloseDirectory(number);
}

// Another program removes S10 from an open folder of 300 securities, which moves the last one,
// S299, into S10's data file, and renames S20. Each handle keeps to its security: S10 and S20
// say they are gone, S299 is read where it is now, and the renamed security gets a handle.
TEST_F(MsflFolder, AnIndexAnotherProgramChangesIsFollowedByEveryHandle)
{
    if (const QString folder = SecondProcess::ChangeAsked(); !folder.isEmpty()) {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder), 0);
        ASSERT_EQ(writer.DeleteSecurity(u"S10"_qs), 0);
        ASSERT_EQ(writer.ChangeSecurity(u"S20"_qs, u"-1"_qs, u"T20"_qs), 0);
        writer.CloseDirectory();
        return;
    }
    // Security s holds s % 50 + 1 records, so the count tells whose file was read.
    std::vector<int> counts(300);
    for (size_t s = 0; s < counts.size(); ++s)
        counts[s] = int(s % 50) + 1;
    write(counts);
    const uint8_t number = open();
    const std::vector<int32_t> before = handles(number);
    ASSERT_EQ(before.size(), counts.size());
    const auto recordsOf = [](int32_t handle) {
        if (const int32_t code = MSFL1_LockSecurity(handle, MsflLockType::SharedRead); code != 0)
            return code;
        int32_t count = 0;
        EXPECT_EQ(MSFL1_GetDataRecordCount(handle, &count), 0);
        MSFL1_UnlockSecurity(handle);
        return count;
    };
    const auto symbolOf = [](int32_t handle) {
        MetaStockSecurityInfo info;
        info.size = int32_t(sizeof info);
        return MSFL1_GetSecurityInfo(handle, &info) == 0 ? QString::fromLatin1(info.symbol) : QString();
    };
    ASSERT_EQ(recordsOf(before[10]), 11);
    ASSERT_EQ(recordsOf(before[299]), 50);

    ASSERT_TRUE(SecondProcess::Change(dir.path()));

    for (const int gone : {10, 20}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(recordsOf(before[size_t(gone)]), MsflCode::SecurityGone);
        MetaStockSecurityInfo info;
        info.size = int32_t(sizeof info);
        EXPECT_EQ(MSFL1_GetSecurityInfo(before[size_t(gone)], &info), MsflCode::SecurityGone);
    }
    for (size_t s = 0; s < before.size(); ++s) {
        if (s == 10 || s == 20)
            continue;
        EXPECT_EQ(recordsOf(before[s]), counts[s]) << "S" << s;
        EXPECT_EQ(symbolOf(before[s]), u"S%1"_qs.arg(s));
    }
    const std::vector<int32_t> after = handles(number);
    ASSERT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), before[10]), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), before[20]), 0);
    EXPECT_EQ(symbolOf(after.back()), u"T20"_qs);
    EXPECT_EQ(recordsOf(after.back()), 21);
    MSFL1_CloseDirectory(number);
}

TEST_F(MsflFolder, ASecurityAWriterHoldsIsReadOnceLetGoAndItsStampMovesWithEveryWrite)
{
    write({3});
    {
        // Written an hour ago: the write below gives the file another change time for sure.
        QFile data(dir.path() + u'/' + QDir(dir.path()).entryList({u"f1.dat"_qs}).value(0));
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        ASSERT_TRUE(data.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const uint8_t number = open();
    const int32_t h = handles(number).at(0);
    int64_t before = 0, size = 0;
    ASSERT_EQ(MSFL1_LockSecurity(h, 16), 0);
    ASSERT_EQ(MSFLX_GetDataFileStamp(h, &before, &size), 0);
    MSFL1_UnlockSecurity(h);
    EXPECT_GT(before, 0);

    // The writer keeps the file while it stores: it is held in the middle of changing a record
    // in place. A reader that cannot wait is told the security is locked; one that waits gets
    // the record once the change is whole.
    WriterPause pause(MetaStockFile::Step::InPlaceChange, u"F1.DAT"_qs);
    int32_t changed = -1;
    std::thread store([&] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(dir.path()) == 0 && writer.FindSecurity(u"S0"_qs) == 0)
            changed = writer.ChangeRecord(20200103, -1, 0, 7, 7, 7, 7, 7, 0);
        writer.CloseDirectory();
    });
    ASSERT_TRUE(pause.Reached());
    {
        const LockWaitFor brief(std::chrono::milliseconds(200));
        EXPECT_EQ(MSFL1_LockSecurity(h, 16), MsflCode::SecurityLocked);
    }
    // The writer goes on only once this reader waits for it.
    pause.ReleaseWhenWaitedFor();
    const int32_t locked = MSFL1_LockSecurity(h, 16);
    EXPECT_TRUE(pause.WaitedFor());
    pause.Release();
    store.join();
    ASSERT_GE(changed, 0);
    ASSERT_EQ(locked, 0);
    // Same count and size, yet another stamp; the changed record is read.
    int32_t count = 0;
    int64_t after = 0, sizeAfter = 0;
    MSFL1_GetDataRecordCount(h, &count);
    ASSERT_EQ(MSFLX_GetDataFileStamp(h, &after, &sizeAfter), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sizeAfter, size);
    EXPECT_NE(after, before);
    MetaStockPriceRecord last;
    const MetaStockDateTime key{20200103, 0};
    int32_t recordNumber = 0;
    MSFL1_FindDataDate(h, &key, &recordNumber, 0);
    ASSERT_EQ(MSFL1_ReadDataRec(h, &last), 0);
    EXPECT_EQ(last.close, 7.0f);
    MSFL1_UnlockSecurity(h);
    EXPECT_EQ(MSFLX_GetDataFileStamp(h, &after, nullptr), MsflCode::SecurityNotLocked);
    MSFL1_CloseDirectory(number);
}

// On a file system that keeps no locks (NFS without its lock service, some FUSE mounts) every
// lock call fails for a reason of its own: a folder there is created, added to and read as
// before locks existed, and the log is told once per folder that it is not locked.
TEST_F(MsflFolder, AFolderWhoseFileSystemCannotLockIsWrittenAndReadWithoutLocks)
{
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        QStringList notices;
        MetaStockFile::SetNoticeHook([&notices](const QString &notice) { notices.append(notice); });
        const QString folder = dir.path() + u"/errno%1"_qs.arg(error);
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            const LockCallsFail unlockable(error);
            write(folder, {3, 2});
            CMetaStockWriter writer;
            ASSERT_EQ(writer.OpenDirectory(folder), 0);
            ASSERT_EQ(writer.FindSecurity(u"S0"_qs), 0);
            EXPECT_EQ(writer.AppendRecord(20200201, 0, 1, 1, 1, 9, 1, 0), 0);
            writer.CloseDirectory();

            const uint8_t number = open(folder);
            ASSERT_NE(number, 0);
            const int32_t h = handles(number).at(0);
            ASSERT_EQ(MSFL1_LockSecurity(h, MsflLockType::SharedRead), 0);
            int32_t count = 0;
            EXPECT_EQ(MSFL1_GetDataRecordCount(h, &count), 0);
            EXPECT_EQ(count, 4);
            EXPECT_FALSE(MetaStockFile::IsFileLocked(MetaStockFile::Resolve(folder, u"F2.DAT"_qs)))
                << "a file system without locks holds no file";
            MSFL1_UnlockSecurity(h);
            MSFL1_CloseDirectory(number);
        }
        MetaStockFile::SetNoticeHook({});
        ASSERT_EQ(notices.size(), 1) << notices.join(u'\n').toStdString();
        EXPECT_TRUE(notices.first().contains(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())))
            << notices.first().toStdString();
    }
}

// Readers on several threads read every security of a folder, more securities than the library
// keeps parsed, while a writer appends to one of them and another thread opens and closes the
// folder under a second number: each read gives whole, right records of its own security.
TEST_F(MsflFolder, ThreadsReadSecuritiesOfOneFolderAtOnceWhileOneOfThemChanges)
{
    constexpr int kSecurities = 70;
    constexpr int kReaders = 4;
    constexpr int kRounds = 12;
    constexpr int kAppends = 25;
    std::vector<int> counts;
    for (int s = 0; s < kSecurities; ++s)
        counts.push_back(5 + s % 9);
    write(counts);
    const uint8_t number = open();
    const std::vector<int32_t> all = handles(number);
    ASSERT_EQ(all.size(), size_t(kSecurities));
    const QDate first(2020, 1, 1);
    const auto dateOf = [&first](int i) {
        const QDate d = first.addDays(i);
        return d.year() * 10000 + d.month() * 100 + d.day();
    };
    // Record i of every security falls on day i and closes at i + 1 (the writer keeps to it).
    const auto wrongRecords = [&dateOf](const MetaStockPriceRecord *records, int n) {
        for (int i = 0; i < n; ++i)
            if (records[i].date != dateOf(i) || records[i].close != float(i + 1))
                return true;
        return false;
    };
    const MetaStockDateTime from{dateOf(0), 0};
    const MetaStockDateTime end{MsflLimits::LastDate, MsflLimits::LastTime};

    std::atomic<bool> writing{true};
    const auto append = [&] {
        for (int i = 0; i < kAppends; ++i) {
            CMetaStockWriter w;
            ASSERT_EQ(w.OpenDirectory(dir.path()), 0);
            ASSERT_EQ(w.FindSecurity(u"S0"_qs), 0);
            const int n = counts[0] + i;
            ASSERT_EQ(w.AppendRecord(dateOf(n), 0, 1, 2, 0.5f, float(n + 1), 100, 0), 0);
            w.CloseDirectory();
        }
    };
    std::thread writer([&] {
        append();
        writing = false;
    });
    std::thread opener([&] {
        do {
            uint8_t other = 0;
            ASSERT_EQ(MSFL1_OpenDirectory(pathOf(dir.path()).constData(), &other,
                                          MsflOpenFlag::Shared | MsflOpenFlag::WaitForIndex), 0);
            ASSERT_NE(other, number);
            int32_t h = 0, got = 0;
            ASSERT_EQ(MSFL2_GetSecurityHandles(other, 0, 1, &h, &got), 0);
            ASSERT_EQ(MSFL1_LockSecurity(h, MsflLockType::SharedRead), 0);
            int32_t count = 0;
            EXPECT_EQ(MSFL1_GetDataRecordCount(h, &count), 0);
            EXPECT_GE(count, counts[0]);
            MSFL1_UnlockSecurity(h);
            ASSERT_EQ(MSFL1_CloseDirectory(other), 0);
        } while (writing);
    });
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            int seenOfChanged = counts[0];
            MetaStockPriceRecord records[64];
            // Reading goes on while the writer does.
            for (int round = 0; round < kRounds || writing; ++round) {
                for (int k = 0; k < kSecurities; ++k) {
                    // Each thread walks the folder from another place.
                    const int s = (k + t * kSecurities / kReaders) % kSecurities;
                    const int32_t h = all[size_t(s)];
                    if (MSFL1_LockSecurity(h, MsflLockType::SharedRead) != 0) {
                        ++wrong;
                        continue;
                    }
                    int32_t count = 0;
                    MSFL1_GetDataRecordCount(h, &count);
                    MetaStockDateTime start = from;
                    int16_t n = 64;
                    const int32_t read = MSFL2_ReadMultipleRecsByDates(h, records, &start, &end, &n, 1);
                    if (read != 0 || n != count || wrongRecords(records, n))
                        ++wrong;
                    if (s == 0) {
                        // The writer only adds: a later lock never sees fewer records.
                        if (count < seenOfChanged || count > counts[0] + kAppends)
                            ++wrong;
                        seenOfChanged = count;
                    } else if (count != counts[size_t(s)]) {
                        ++wrong;
                    }
                    MSFL1_UnlockSecurity(h);
                }
            }
        });
    }
    for (std::thread &r : readers)
        r.join();
    writer.join();
    opener.join();
    EXPECT_EQ(wrong.load(), 0);

    // The last record the writer added is there, located and read one by one.
    const int32_t h = all[0];
    ASSERT_EQ(MSFL1_LockSecurity(h, MsflLockType::SharedRead), 0);
    const MetaStockDateTime last{dateOf(counts[0] + kAppends - 1), 0};
    int32_t recordNumber = 0;
    EXPECT_EQ(MSFL1_FindDataDate(h, &last, &recordNumber, 1), 0);
    EXPECT_EQ(recordNumber, counts[0] + kAppends);
    MetaStockPriceRecord one;
    ASSERT_EQ(MSFL1_ReadDataRec(h, &one), 0);
    EXPECT_EQ(one.close, float(counts[0] + kAppends));
    EXPECT_EQ(MSFL1_ReadDataRec(h, &one), MsflCode::RecordNotFound);
    MSFL1_UnlockSecurity(h);
    MSFL1_CloseDirectory(number);
}

TEST(Msfl, EveryCallButTheTextsNeedsASession)
{
    uint8_t number = 0;
    EXPECT_EQ(MSFL1_OpenDirectory("/tmp/", &number, 64), MsflCode::NotInitialized);
    EXPECT_EQ(MSFL1_Shutdown(), MsflCode::NotInitialized);
    char text[100];
    EXPECT_EQ(MSFL1_GetErrorMessage(-999, text, 100), 0);
    EXPECT_STREQ(text, "Unknown error -999");
}

} // namespace
