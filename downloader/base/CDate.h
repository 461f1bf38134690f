#pragma once

#include <QString>

// The downloader's calendar date: year, month and day kept with a serial (Julian) day number,
// so day arithmetic, weekday tests and comparisons are integer operations. Also carries the
// clock time at which it was made and a text mode for reading and writing short texts.
class CDate
{
public:
    // Text modes: the order of the numbers when reading, and the short text written.
    enum TextMode { MonthDayYY = 0, DayMonthYY = 1, YYMonthDay = 2, MonthDayYear = 3,
                    DayMonthYear = 4, YearMonthDay = 5 };

    explicit CDate(int mode = YearMonthDay);            // today
    CDate(const QString &text, int mode);                 // read by the mode
    explicit CDate(const QString &yyyymmdd);              // eight digits, mode 5
    static CDate FromDayNumber(int dayNumber, int mode = YearMonthDay);

    int YearsSince() const;
    int DayOfWeek() const;                                 // 0 Sunday ... 6 Saturday
    bool IsValid() const;
    int GetDay() const;
    QString GetDayText() const;
    QString DayText() const { return GetDayText(); }
    int GetMonth() const;
    int GetYear() const;
    void GetDate(int &month, int &day, int &year) const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    QString GetTimeText(bool withAmPm);
    QString GetShortTimeText(bool withAmPm);
    void SetToday();
    void SetFromText(const QString &text);

    int GetDayNumber() const { return IsValid() ? m_dayNumber : 0; }
    bool IsWeekend() const;
    void AddDays(int n);
    void SubtractDays(int n);
    void AddMonths(int n);
    void SubtractMonths(int n);
    void AddYears(int n);
    void SubtractYears(int n);

    bool IsAfter(const CDate &other) const;
    bool IsOnOrAfter(const CDate &other) const;
    bool IsBefore(const CDate &other) const;
    bool IsOnOrBefore(const CDate &other) const;
    bool IsSameDay(const CDate &other) const;
    bool IsOtherDay(const CDate &other) const;
    // The same, the other date given as month/day/year text.
    bool IsAfter(const QString &mdy) const;
    bool IsOnOrAfter(const QString &mdy) const;
    bool IsBefore(const QString &mdy) const;
    bool IsOnOrBefore(const QString &mdy) const;
    bool IsSameDay(const QString &mdy) const;
    bool IsOtherDay(const QString &mdy) const;

    QString ToText() const;         // YYYYMMDD; empty when invalid
    int ToInt() const;              // 0 when invalid
    QString ToMMDDYYYY() const;
    QString FormatLong() const;     // "Tue Jan 02 2007"; empty when invalid
    QString FormatLongFull() const;
    QString FormatUrlDate() const;  // 02%2F01%2F2007
    QString FormatByMode() const;

    static int DayNumberFromDate(int month, int day, int year);
    static void DateFromDayNumber(int dayNumber, int &month, int &day, int &year);
    static void ParseText(const QString &text, int mode, int &month, int &day, int &year);

private:
    CDate(int year, int month, int day, int mode, bool);
    void ComputeDayNumber();
    void ComputeDate();
    void ClampDay();
    void ReadClock();
    static int MonthLength(int year, int month);

    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_dayNumber = 0;
    int m_mode = YearMonthDay;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    int m_pm = 0;
};
