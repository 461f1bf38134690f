/*
 * Pins the conversions between program values and the stored MetaStock forms: four-byte MBF
 * floats, dates as numbers, periodicity codes, intervals, field sets and error texts. Each test
 * sets literal inputs against literal results, and the floats are also converted back through the
 * two small helpers.
 */
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFields.h"

#include "tests/support/QtPrinters.h"

#include <QByteArray>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace MetaStockFields;

QByteArray mbf(float value, bool *ok = nullptr)
{
    uint8_t out[4];
    const bool stored = IeeeToMbf(value, out);
    if (ok)
        *ok = stored;
    return QByteArray(reinterpret_cast<const char *>(out), 4);
}

float back(const QByteArray &bytes)
{
    return MbfToIeee(reinterpret_cast<const uint8_t *>(bytes.constData()));
}

TEST(MetaStockFieldsTest, MbfBytes)
{
    struct Case { const char *name; float value; QByteArray bytes; };
    const Case cases[] = {
        {"+0.0", 0.0f, QByteArray("\x00\x00\x00\x02", 4)},
        {"-0.0", -0.0f, QByteArray("\x00\x00\x80\x02", 4)},
        {"1.0", 1.0f, QByteArray("\x00\x00\x00\x81", 4)},
        {"-2.5", -2.5f, QByteArray("\x00\x00\xA0\x82", 4)},
        {"10.5", 10.5f, QByteArray("\x00\x00\x28\x84", 4)},
        {"1050315.0", 1050315.0f, QByteArray("\x58\x36\x00\x95", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mbf(c.value).toHex(), c.bytes.toHex());
        EXPECT_EQ(back(c.bytes), c.value == 0.0f ? 0.0f : c.value);
    }
    // An exponent byte of 0 means zero, whatever the other bytes hold.
    EXPECT_EQ(back(QByteArray("\x12\x34\x56\x00", 4)), 0.0f);
}

TEST(MetaStockFieldsTest, MbfLimits)
{
    bool ok = true;
    // The exponent of 2^127 would be 254 + 2 = 256, one more than a byte holds, so it is refused
    // and the bytes are zero. 2^126 just fits with 255. Infinity is accepted: 255 + 2 leaves 1 in
    // the byte.
    EXPECT_EQ(mbf(std::ldexp(1.0f, 127), &ok), QByteArray(4, '\0'));
    EXPECT_FALSE(ok);
    const QByteArray infinite = mbf(std::numeric_limits<float>::infinity(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(uint8_t(infinite.at(3)), 1);
    EXPECT_EQ(uint8_t(mbf(std::ldexp(1.0f, 126), &ok).at(3)), 0xFF);
    EXPECT_TRUE(ok);
}

TEST(MetaStockFieldsTest, StoredDates)
{
    struct Case { const char *date; const char *stored; const char *fromValue; };
    // The stored number is the date less 19000000: 20050315 gives 1050315. The way back is not
    // always the same date, as 50315 from 1905 is read as 2005.
    const Case cases[] = {
        {"20050315", "1050315", "20050315"}, {"19991231", "991231", "19991231"},
        {"21000101", "2000101", "21000101"}, {"19050315", "50315", "20050315"},
        {"19000315", "315", "20000315"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        const QString stored = ToStoredDate(QString::fromLatin1(c.date));
        EXPECT_EQ(stored.toInt(), QString::fromLatin1(c.stored).toInt());
        EXPECT_EQ(StoredDateValueToText(float(stored.toDouble())), QString::fromLatin1(c.fromValue));
    }
    EXPECT_EQ(StoredDateValueToText(1000101.0), u"20000101"_qs);
    EXPECT_EQ(StoredDateValueToText(1991231.0), u"20991231"_qs);
    EXPECT_EQ(StoredDateValueToText(-1.0), u"-1"_qs);
    EXPECT_EQ(StoredDateToText(991231), u"19991231"_qs);
    EXPECT_EQ(StoredDateToText(1050315), u"20050315"_qs);
    EXPECT_EQ(StoredDateToText(20050315), u"20050315"_qs);
    // Unlike StoredDateValueToText, which makes 20050315 of this number, StoredDateToText leaves
    // it as it is.
    EXPECT_EQ(StoredDateToText(50315), u"50315"_qs);
    EXPECT_EQ(ToStoredDate(u"2005010"_qs), u"2005010"_qs);
}

TEST(MetaStockFieldsTest, CodesIntervalsAndTimes)
{
    EXPECT_EQ(PeriodicityCode(u"W"_qs), 87);
    // An unknown letter falls back to 68, the code of D.
    EXPECT_EQ(PeriodicityCode(u"X"_qs), 68);
    EXPECT_EQ(PeriodicityCode(u"73"_qs), 73);
    EXPECT_EQ(PeriodicityLetter(u"77"_qs), u"M"_qs);
    EXPECT_EQ(IntervalMinutes(u"5 Minute"_qs), 5);
    EXPECT_EQ(IntervalMinutes(u"Tick"_qs), 0);
    EXPECT_EQ(IntervalMinutes(u"7"_qs), -1);
    EXPECT_EQ(CheckInterval(120), 120);
    EXPECT_EQ(CheckInterval(7), -1);
    EXPECT_TRUE(IsValidTime(235959));
    EXPECT_FALSE(IsValidTime(126000));
    EXPECT_FALSE(IsValidTime(240000));
    // As many bits are set as there are fields. With the flag, the top bit stands for one of them:
    // 6 gives 0x80 and five low bits, 0x9F; without it, six low bits, 0x3F.
    EXPECT_EQ(FieldSetByte(6, true), 0x9F);
    EXPECT_EQ(FieldSetByte(6, false), 0x3F);
    EXPECT_EQ(FieldSetByte(7, true), 0xBF);
    EXPECT_EQ(FieldSetByte(7, false), 0x7F);
    EXPECT_EQ(FieldCountFromFieldSet(0x87), 4);
    // Two bits are set here, but not as an unbroken run from the lowest, and the count is 0.
    EXPECT_EQ(FieldCountFromFieldSet(0x12), 0);
}

TEST(MetaStockFieldsTest, ErrorTexts)
{
    EXPECT_EQ(MetaStockErrorText(MsError::FileInUse), u"The file is used by another application!\n"_qs);
    EXPECT_EQ(MetaStockErrorText(MsError::code(0x800A0653)), u"Unknown error!"_qs);
    EXPECT_EQ(MetaStockErrorText(MsError::code(0x800A0657)), u"Unknown error!"_qs);
    EXPECT_EQ(FileCauseToError(MsError::FileCause::EndOfFile), MsError::UnknownFileError);
    EXPECT_EQ(FileCauseToError(MsError::FileCause::SharingViolation), MsError::SharingViolation);
    EXPECT_LT(MsError::SymbolMissing, 0);
}

} // namespace
