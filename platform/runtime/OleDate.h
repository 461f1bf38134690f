#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Date values as both programs keep them: a day number counted from 1899-12-30 whose
// fraction is the time of day. Database columns and stored dates of both programs use it.
namespace OleDate {

double fromDate(QDate date);
double fromDateTime(const QDateTime &dateTime);
double fromDateTime(QDate date, QTime time);
QDate toDate(double dayNumber);          // the day part; fractions never round up a day
QTime toTime(double dayNumber);          // the time part, to the nearest second
QDateTime toDateTime(double dayNumber);

// Two-digit years: up to ten years ahead of the current year is 20xx, the rest 19xx.
int expandTwoDigitYear(int year, int currentYear);
int expandTwoDigitYear(int year);

} // namespace OleDate
