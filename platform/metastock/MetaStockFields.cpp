/*
 * Converts between the forms kept in MetaStock files and those the program works with: numbers,
 * dates, periodicities, field sets and record layouts. A date read from a record takes two steps:
 * MbfToIeee gives the number and StoredDateValueToInt widens it to YYYYMMDD. RecordLayout tells
 * which field each 4-byte slot holds, so reading depends on the right field count and intraday
 * flag. The functions share no state and can be called in any order.
 */
#include "platform/metastock/MetaStockFields.h"

#include <cmath>
#include <cstring>

namespace MetaStockFields {

// The exponent goes up by 2 into the last byte and the sign into bit 7 of the third: -2.5f, bytes
// 00 00 20 C0, becomes 00 00 A0 82. 0.0f becomes 00 00 00 02, which MbfToIeee turns back into
// 0.0f.
bool IeeeToMbf(float value, uint8_t out[4])
{
    uint8_t i[4];
    std::memcpy(i, &value, 4);
    const int e = ((i[3] << 1) | (i[2] >> 7)) & 0xFF;
    // 254 + 2 would wrap to 0 in the exponent byte, so these largest numbers are refused with four
    // zero bytes.
    if (e == 254) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return false;
    }
    out[3] = uint8_t((e + 2) & 0xFF);
    out[2] = uint8_t((i[3] & 0x80) | (i[2] & 0x7F));
    out[1] = i[1];
    out[0] = i[0];
    return true;
}

float MbfToIeee(const uint8_t m[4])
{
    // Exponent bytes 0 and 1 are zero or about 2^-128, which no single-precision number holds.
    if (m[3] <= 1)
        return 0.0f;
    const uint8_t e = uint8_t((m[3] - 2) & 0xFF);
    uint8_t i[4];
    // The exponent straddles two bytes: its upper seven bits go beside the sign, its lowest into
    // bit 7 of the next byte.
    i[3] = uint8_t((m[2] & 0x80) | (e >> 1));
    i[2] = uint8_t(((e << 7) & 0xFF) | (m[2] & 0x7F));
    i[1] = m[1];
    i[0] = m[0];
    float value;
    std::memcpy(&value, i, 4);
    return value;
}

QString ToStoredDate(const QString &text)
{
    if (text.size() != 8)
        return text;
    if (text.startsWith(QLatin1String("20")))
        return u'1' + text.right(6);
    if (text.startsWith(QLatin1String("21")))
        return u'2' + text.right(6);
    return text.right(6);
}

namespace {

QString expandDigits(const QString &t, bool dataFileRule)
{
    switch (t.size()) {
    case 8: return t;
    case 7:
        if (t.startsWith(u'1'))
            return QStringLiteral("20") + t.right(6);
        if (t.startsWith(u'2'))
            return QStringLiteral("21") + t.right(6);
        return t;
    case 6: return QStringLiteral("19") + t;
    case 5: return dataFileRule ? QStringLiteral("200") + t : t;
    case 4: return dataFileRule ? QStringLiteral("2000") + t : t;
    case 3: return dataFileRule ? QStringLiteral("20000") + t : t;
    default: return t;
    }
}

} // namespace

// Short numbers are not widened here: 50315 stays "50315", while StoredDateValueToText makes it
// "20050315".
QString StoredDateToText(int64_t storedDate)
{
    return expandDigits(QString::number(storedDate), false);
}

QString StoredDateValueToText(double storedDate)
{
    return QString::number(StoredDateValueToInt(storedDate));
}

// 20240315 becomes 1240315 and 19991231 becomes 991231. Dates of 1900 to 1909 lose their leading
// zeros and would read back as 2000 to 2009, so the stored form is unambiguous only from 1910 on.
int64_t ToStoredDateValue(int64_t date)
{
    if (date < 10000000 || date > 99999999)
        return date;
    const int64_t century = date / 1000000;
    if (century == 20)
        return 1000000 + date % 1000000;
    if (century == 21)
        return 2000000 + date % 1000000;
    return date % 1000000;
}

int64_t StoredDateValueToInt(double storedDate)
{
    // -1 is the value ReadNext leaves when there is no record, so it passes through instead of
    // becoming 0.
    if (storedDate == -1.0)
        return -1;
    // Anything but a stored date of up to eight digits is no date (0), never a wrapped number.
    if (!(storedDate >= 0.0 && storedDate < 1.0e9))
        return 0;
    // The value printed with six decimals and cut at the point: a fraction that prints as
    // .999999 and more rounds the whole part up.
    int64_t t = static_cast<int64_t>(storedDate);
    const double fraction = storedDate - double(t);
    // 1240314.9999996 prints as 1240315.000000, so it counts as 1240315 and gives 20240315.
    if (fraction >= 0.9999995)
        ++t;
    else if (fraction <= -0.9999995)
        --t;
    if (t < 0)
        return t;
    if (t >= 10000000)
        return t;                               // eight digits or more: as they are
    if (t >= 1000000) {
        const int64_t first = t / 1000000;      // seven digits: 1 is 20xx, 2 is 21xx
        return first == 1 || first == 2 ? t + 19000000 : t;
    }
    if (t >= 100000)
        return t + 19000000;                    // six digits: 19xx
    if (t >= 100)
        return t + 20000000;                    // three to five digits: 2000s
    return t;
}

// Only hours and minutes are tested: 120099 passes here, while the reader's isRealTime refuses it.
bool IsValidTime(int hhmmss)
{
    const int minutes = (hhmmss / 100) % 100;
    const int hours = (hhmmss / 10000) % 100;
    return minutes >= 0 && minutes <= 59 && hours >= 0 && hours <= 23;
}

// Takes the letter or its character code written as text. Anything else, lower case and empty text
// included, counts as daily.
int PeriodicityCode(const QString &p)
{
    if (p == u"I" || p == u"73")
        return 73;
    if (p == u"W" || p == u"87")
        return 87;
    if (p == u"M" || p == u"77")
        return 77;
    return 68;
}

QString PeriodicityLetter(const QString &p)
{
    switch (PeriodicityCode(p)) {
    case 73: return QStringLiteral("I");
    case 87: return QStringLiteral("W");
    case 77: return QStringLiteral("M");
    default: return QStringLiteral("D");
    }
}

int IntervalMinutes(const QString &interval)
{
    if (interval == u"0" || interval == u"Tick")
        return 0;
    static const int minutes[] = {1, 5, 6, 10, 15, 20, 30, 60};
    for (int m : minutes) {
        const QString number = QString::number(m);
        if (interval == number || interval == number + QStringLiteral(" Minute"))
            return m;
    }
    return -1;
}

// Also allows 120, 240 and 480, which IntervalMinutes answers with -1.
int CheckInterval(int minutes)
{
    static const int allowed[] = {0, 1, 5, 6, 10, 15, 20, 30, 60, 120, 240, 480};
    for (int m : allowed) {
        if (m == minutes)
            return m;
    }
    return -1;
}

// Only the letters are recognised, so "73" gives 'D'; PeriodicityLetter turns such a code into its
// letter first.
char TimeFrameByte(const QString &letter)
{
    if (letter == u"I" || letter == u"W" || letter == u"M")
        return char(letter.at(0).unicode());
    return 'D';
}

QString LetterFromTimeFrameByte(uint8_t byte)
{
    if (byte == 'I' || byte == 'W' || byte == 'M')
        return QString(QChar(char16_t(byte)));
    return QStringLiteral("D");
}

uint8_t FieldSetByte(int fieldCount, bool intraday)
{
    switch (fieldCount) {
    case 4: return 0x87;
    case 5: return 0x1F;
    case 6: return intraday ? 0x9F : 0x3F;
    case 7: return intraday ? 0xBF : 0x7F;
    case 8: return 0xFF;
    default: return 0x7F;
    }
}

// Reverses FieldSetByte for the count only: both bytes for 6 fields give 6 and both for 7 give 7,
// so the intraday flag is not recovered. 0 marks an unknown byte.
int FieldCountFromFieldSet(uint8_t byte)
{
    switch (byte) {
    case 0xFF: return 8;
    case 0x7F:
    case 0xBF: return 7;
    case 0x3F:
    case 0x9F: return 6;
    case 0x1F: return 5;
    case 0x87: return 4;
    default: return 0;
    }
}

// The order of the fields is their order in the record. The flag matters for 6 and 7 fields only:
// 4 and 8 have a time and 5 has none, whatever it says.
Layout RecordLayout(int fieldCount, bool intraday)
{
    using F = Field;
    Layout layout;
    auto set = [&layout](std::initializer_list<Field> fields) {
        layout.count = int(fields.size());
        int i = 0;
        for (Field f : fields)
            layout.fields[size_t(i++)] = f;
    };
    switch (fieldCount) {
    case 4: set({F::Date, F::Time, F::Close, F::Volume}); break;
    case 5: set({F::Date, F::High, F::Low, F::Close, F::Volume}); break;
    case 6:
        // The time takes the slot of the open price, so an intraday record of six fields has no
        // open.
        if (intraday)
            set({F::Date, F::Time, F::High, F::Low, F::Close, F::Volume});
        else
            set({F::Date, F::Open, F::High, F::Low, F::Close, F::Volume});
        break;
    case 7:
        // The time moves in after the date and open interest drops out, which keeps the count at
        // seven.
        if (intraday)
            set({F::Date, F::Time, F::Open, F::High, F::Low, F::Close, F::Volume});
        else
            set({F::Date, F::Open, F::High, F::Low, F::Close, F::Volume, F::OpenInterest});
        break;
    case 8: set({F::Date, F::Time, F::Open, F::High, F::Low, F::Close, F::Volume, F::OpenInterest}); break;
    default: break;
    }
    return layout;
}

QString DataFileName(int fileNumber)
{
    // 255 gives F255.DAT and 256 gives F256.MWD.
    return QStringLiteral("F") + QString::number(fileNumber)
        + (fileNumber > 255 ? QStringLiteral(".MWD") : QStringLiteral(".DAT"));
}

} // namespace MetaStockFields
