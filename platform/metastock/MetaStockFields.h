#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Encodings of the MetaStock folder format: Microsoft binary floats, stored dates (CYYMMDD),
// times, the time-frame, interval and field-set bytes, and the record layouts by field count.
namespace MetaStockFields {

// IEEE single to MBF; false (and four zero bytes) when the magnitude is 2^127 or more.
bool IeeeToMbf(float value, uint8_t out[4]);
float MbfToIeee(const uint8_t in[4]);

// YYYYMMDD text to the stored form text: 20050315 -> 1050315, 19991231 -> 991231.
QString ToStoredDate(const QString &yyyymmdd);
// Stored form to YYYYMMDD: the integer rule for index dates, the value rule for data files.
QString StoredDateToText(int64_t storedDate);
QString StoredDateValueToText(double storedDate);
// The same two rules as numbers, for the paths that convert every record.
int64_t ToStoredDateValue(int64_t yyyymmdd);
int64_t StoredDateValueToInt(double storedDate);

bool IsValidTime(int hhmmss);

int PeriodicityCode(const QString &periodicity);        // 68 D, 73 I, 87 W, 77 M
QString PeriodicityLetter(const QString &periodicity);
int IntervalMinutes(const QString &interval);
int CheckInterval(int minutes);
char TimeFrameByte(const QString &letter);              // 'D' for anything unknown
QString LetterFromTimeFrameByte(uint8_t byte);

uint8_t FieldSetByte(int fieldCount, bool intraday);
int FieldCountFromFieldSet(uint8_t byte);               // 0 when the byte is none of the table's

// Fields of one price record in stored order.
enum class Field { Date, Time, Open, High, Low, Close, Volume, OpenInterest };
struct Layout
{
    int count = 0;
    std::array<Field, 8> fields{};
};
// The record layout for 4 to 8 fields; count 0 otherwise.
Layout RecordLayout(int fieldCount, bool intraday);
inline int RecordLength(int fieldCount) { return fieldCount >= 4 && fieldCount <= 8 ? 4 * fieldCount : -1; }

// Path of a data file's name for a file number: F<n>.DAT up to 255, F<n>.MWD above.
QString DataFileName(int fileNumber);

} // namespace MetaStockFields
