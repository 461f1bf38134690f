#pragma once

#include <QString>

// Dates and times as quote servers and text files write them, turned into the downloader's
// forms (a date as YYYYMMDD, a time as the integer HHMMSS) and written by the patterns of the
// text output format. Two-digit years take their century from the sliding window of the
// whole code base.
namespace DateTexts {

// "YYYY", "YY", "MMM", "MM" and "DD" of pattern replaced from an eight-digit date text.
QString FormatDateByTokens(const QString &pattern, const QString &date);
// "HH", "MM" and "SS" of pattern replaced from a six-digit time text.
QString FormatTimeByPattern(const QString &pattern, const QString &time);
// "JAN" to "DEC"; "Unknown" outside 1 to 12.
QString MonthAbbrev(int month);
// "01" to "12" for "JAN" to "DEC" in any case; any other text in upper case.
QString MonthNumberFromAbbrev(const QString &text);
// Day-month-year with an English or German month abbreviation: 5-Jan-10, Jan-10.
int ParseDdMmmYyDate(const QString &text);
// Month/day/year: 5/10/2010.
int ParseUsDate(const QString &text);
// 9:30AM, 4:05PM, 12:30AM (half past midnight).
int ParseAmPmTime(const QString &text);
// A date laid out by a pattern of "d", "m" and "y" letters (dd.MM.yyyy, dd-mmm-yy); an empty
// pattern means the user's short date format.
int ParseDateByPattern(const QString &text, const QString &pattern);
// A date laid out by a pattern of "DD", "MM", "MMM", "YY" and "YYYY" tokens, as YYYYMMDD text.
QString ConvertDateByTokens(const QString &pattern, const QString &text);

// The century of a two-digit year text by the sliding window ("10" gives "2010").
QString ExpandYear(const QString &twoDigits);

} // namespace DateTexts
