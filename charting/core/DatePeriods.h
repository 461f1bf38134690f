#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The relative date periods of the From and To combo boxes and the check of a From/To pair,
// apart from the combo boxes themselves (charting/core/ui/DateCombos.h).
namespace Data {

inline constexpr int kTypedDate = -1;        // the "__/__/__" entry
inline constexpr int kLastBullishPDate = -2; // the day after the last bullish % calculation
inline constexpr int kLastMonth = 31;        // one calendar month, not 31 days
inline constexpr char16_t kTypedEntryText[] = u"__/__/__";

struct PeriodEntry
{
    int textId;
    const char16_t *english;
    int itemValue;
};
// Entries 2 to 8 of the list (after the typed-date entry); the last only on request.
inline constexpr PeriodEntry kPeriods[] = {
    {456, u"Today", 0},
    {457, u"Yesterday", 1},
    {458, u"Two Days Ago", 2},
    {459, u"Last Week", 7},
    {460, u"Last Fortnight", 14},
    {461, u"Last Month", kLastMonth},
    {462, u"Last Bullish % Calculation", kLastBullishPDate},
};

// "dd-mmm-yyyy" with the locale's month abbreviation (05-Mar-2008).
QString formatDate(const QDate &date);
// A date the user typed, read by the locale's day/month order; two-digit years slide.
std::optional<QDate> parseDate(const QString &text);

// The date text of a choice: no selected entry (nullopt) or -1 reads the typed text; -2 the
// day after BullishP\LastDate; n days (31: a month) before now shifted by General\HourTimeDiff.
QString determineDate(std::optional<int> itemValue, const QString &typedText);

// One combo box as the check sees it.
struct ComboChoice
{
    std::optional<int> itemValue;   // of the selected entry; nullopt when none is selected
    QString entryText;              // of the selected entry
    QString text;                   // the edit text
};

// The first failed check of a From/To pair: which box gets the focus, the text and title.
struct DateProblem
{
    bool from = false;
    QString text;
    QString title;
};
std::optional<DateProblem> checkDates(const ComboChoice &from, const ComboChoice &to,
                                      const QString &fromDate, const QString &toDate);

} // namespace Data
