#include "charting/datasources/metastock/MS.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/metastock/MSState.h"
#include "platform/msfl/Msfl.h"

#include <QDate>

#include <array>
#include <cmath>
#include <mutex>

namespace {

// The library keeps one read position per security, which its readers share: a read of a
// security, from its lock to its unlock, runs alone, so readers on several threads never move
// each other's. Reads of other securities (mostly) go on beside it. A read on the window thread
// that waits for a file another program holds lets messages run, and a read they start on that
// thread may meet the same mutex again.
std::recursive_mutex &readMutex(int32_t handle)
{
    static std::array<std::recursive_mutex, 64> mutexes;
    return mutexes[size_t(uint32_t(handle) % mutexes.size())];
}

const QDate kDayZero(1899, 12, 30);

thread_local bool lastReadHeld = false;
thread_local bool lastReadGone = false;

bool locked(int32_t handle, const QString &sub, bool withDetails)
{
    const int32_t code = MSFL1_LockSecurity(handle, MsflLockType::SharedRead);
    lastReadHeld = code == MsflCode::SecurityLocked;
    lastReadGone = code == MsflCode::SecurityGone;
    if (code == 0)
        return true;
    // A run's worker that met a file another program holds has waited for it: the run leaves
    // the chart out and says so, rather than have the calling thread wait for it again. So too
    // a security another program removed.
    if ((lastReadHeld || lastReadGone) && HeldCharts::collecting() && ErrorTrap::active())
        return false;
    QString details;
    if (withDetails) {
        char application[MsflLimits::NameBuffer] = {};
        char user[MsflLimits::NameBuffer] = {};
        int32_t users = 0, lockType = 0, state = 0, stateType = 0;
        MSFL1_GetLastFailedLockInfo(application, user, &users, &lockType);
        MSFL1_GetSecurityLockedStatus(handle, &state, &stateType);
        details = QStringLiteral("AppName: ") + QString::fromLatin1(application) + QStringLiteral(" UserName: ") +
                  QString::fromLatin1(user) + QStringLiteral(" Users: ") + QString::number(users) +
                  QStringLiteral(" LockType: ") + QString::number(lockType) + QStringLiteral(" LockStatus: ") +
                  QString::number(state) + QStringLiteral(" LockType2: ") + QString::number(stateType);
    }
    MS::ReportMSError(int16_t(code), sub, details);
    return false;
}

// The last key a range of records reaches: the whole end day; no end date reads to the end.
MetaStockDateTime rangeEnd(double end)
{
    return end == 0.0 ? MetaStockDateTime{MsflLimits::LastDate, MsflLimits::LastTime}
                      : MetaStockDateTime{MS::GetMetastockDate(end), MsflLimits::LastTime};
}

bool located(int32_t code)
{
    return code == MsflCode::Ok || code == MsflCode::DateNotExact || code == MsflCode::BeforeFirstRecord ||
           code == MsflCode::AfterLastRecord;
}

void readOneRecord(int32_t handle, MetaStockPriceRecord *buffer, double date, int16_t &count, bool last)
{
    count = 0;
    std::lock_guard guard(readMutex(handle));
    const QString sub = last ? QStringLiteral("ReadLastRec") : QStringLiteral("ReadFirstRec");
    if (!locked(handle, sub + QStringLiteral("-Lock"), false))
        return;
    const MetaStockDateTime key{MS::GetMetastockDate(date), last ? MsflLimits::LastTime : 0};
    int32_t recordNumber = 0;
    if (located(MSFL1_FindDataDate(handle, &key, &recordNumber, last ? 0 : 1))) {
        const int32_t code = MSFL1_ReadDataRec(handle, buffer);
        if (code == 0)
            count = 1;
        else
            MS::ReportMSError(int16_t(code), sub);
    }
    MSFL1_UnlockSecurity(handle);
}

} // namespace

namespace MS {

bool LastReadWasHeld()
{
    return lastReadHeld;
}

bool LastReadWasGone()
{
    return lastReadGone;
}

double ConvertMetastockDate(int32_t date)
{
    // Eight digits of a real calendar day: no text needed (the hot path of every bar).
    if (date >= 10'000'000 && date <= 99'999'999) {
        const QDate exact(date / 10000, date / 100 % 100, date % 100);
        if (exact.isValid())
            return double(exact.toJulianDay() - kDayZero.toJulianDay());
    }
    const QString text = QString::number(date);
    if (text.size() != 8)
        return 0.0;
    const int year = int(CorvaneGen::SafeVal(text.left(4)));
    const int month = int(CorvaneGen::SafeVal(text.mid(4, 2)));
    const int day = int(CorvaneGen::SafeVal(text.mid(6, 2)));
    // Calendar carry: month 13 is January of the next year, day 0 the last of the month before.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    return double(kDayZero.daysTo(first.addDays(day - 1)));
}

int32_t GetMetastockDate(double date)
{
    const QDate d = kDayZero.addDays(qint64(std::floor(date)));
    return d.year() * 10000 + d.month() * 100 + d.day();
}

QString FormatLTime(int32_t time, bool includeLowDigits)
{
    const int32_t low = time % 1000;
    const int32_t rest = time / 1000;
    QString text = QString::number(rest / 100) + u':' + QStringLiteral("%1").arg(rest % 100, 2, 10, QLatin1Char('0'));
    if (includeLowDigits)
        text += u':' + QStringLiteral("%1").arg(low, 3, 10, QLatin1Char('0'));
    return text;
}

int32_t GetDataRecordCount(int32_t handle, double start, double end)
{
    int32_t count = 0;
    std::lock_guard guard(readMutex(handle));
    if (!locked(handle, QStringLiteral("GetDataRecordCount"), false))
        return 0;
    const MetaStockDateTime from{GetMetastockDate(start), 0};
    // Counted over the records the cursor reads.
    const MetaStockDateTime to = rangeEnd(end);
    MSFL1_GetRecordCountForDateRange(handle, &from, &to, &count);
    MSFL1_UnlockSecurity(handle);
    return count;
}

void ReadFirstRec(int32_t handle, MetaStockPriceRecord *buffer, double date, int16_t &count)
{
    readOneRecord(handle, buffer, date, count, false);
}

void ReadLastRec(int32_t handle, MetaStockPriceRecord *buffer, double date, int16_t &count)
{
    readOneRecord(handle, buffer, date, count, true);
}

bool ReadMultipleRecs(int32_t handle, MetaStockPriceRecord *buffer, double start, MetaStockDateTime &key,
                      double end, int16_t &count)
{
    std::lock_guard guard(readMutex(handle));
    if (!locked(handle, QStringLiteral("ReadMultipleRecords-Lock"), true))
        return false;
    bool answer = true;
    if (key.date == 0)
        key = MetaStockDateTime{GetMetastockDate(start), 0};
    const MetaStockDateTime last = rangeEnd(end);
    const int32_t code = MSFL2_ReadMultipleRecsByDates(handle, buffer, &key, &last, &count, 1);
    if (code != MsflCode::Ok && code != MsflCode::BeforeFirstRecord && code != MsflCode::AfterLastRecord &&
        code != MsflCode::BufferFull) {
        answer = false;
        MS::ReportMSError(int16_t(code), QStringLiteral("ReadMultipleRecords-Read"), QString());
    }
    MSFL1_UnlockSecurity(handle);
    return answer;
}

} // namespace MS
