#pragma once

#include <QString>

// Dates and times in the forms quote servers and text files use, to and from the internal
// forms: the date YYYYMMDD (integer or text) and the time HHMMSS (integer).
namespace DateTimeTexts {

QString FormatDateByTokens(const QString &pattern, const QString &yyyymmdd);
QString FormatTimeByPattern(const QString &pattern, const QString &hhmmss);
QString MonthAbbrev(int month);
QString MonthNumberFromAbbrev(const QString &text);
int ParseDdMmmYyDate(const QString &text);
int ParseUsDate(const QString &text);
int ParseAmPmTime(const QString &text);
int ParseDateByPattern(const QString &text, const QString &pattern);
QString ConvertDateByTokens(const QString &pattern, const QString &text);
// A date as the user types it: day, month and year in the order of the user's short date, the
// month also by its name ("3 Mar 2025", "3.3.25"); two-digit years up to ten years ahead are
// this century. 0 when the text is no date.
int ParseTypedDate(const QString &text);

} // namespace DateTimeTexts
