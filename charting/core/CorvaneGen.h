#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

class QLocale;
class QUrl;

// The general module: value formatting, text helpers, list look-ups, running programs and
// the program-wide abort flag and currency symbol.
namespace CorvaneGen {

// True while the user has asked the running operation to stop; each operation clears it
// when it starts and tests it between items.
extern bool gbAbort;
// The locale's currency symbol, "$" when the locale gives none; set once at start-up.
extern QString gsCurrencySymbol;
// The locale's currency symbol as start-up reads it ("$" when empty).
QString localeCurrencySymbol();

// Variant to double by the program's Variant coercion: numbers as they are, true -1, a text in
// the user's locale (sign, decimal symbol, grouping) as its number; anything else 0. Silent.
double SafeVal(const QVariant &value);

// A price or value for display. A null value gives "N/A". The magnitude decides the layout
// (the value itself when absent). See DisplayOptions for the options read.
QString FormatValue(const QVariant &value, bool percent = false, bool noSymbol = false,
                    const std::optional<QVariant> &magnitude = std::nullopt);
// A money amount with the given decimals, grouping and the currency symbol; "" for non-numbers.
QString FormatCur(const QVariant &value, const QVariant &decimals);
// The number a shown text stands for, as FormatValue, FormatCur and plain numbers write it: the
// currency symbol before or after, a closing percent sign (the number as shown), group
// separators, the locale's or a "." decimal point; nullopt for any other text.
std::optional<double> ShownNumber(const QString &text);

// FormatCur for a report that formats many amounts: the locale, the display options and the
// currency symbol are taken once, when it is made, and the texts are FormatCur's while none
// of them changes. Made on one thread, it may format on any.
// A locale's signs for numbers, read once.
struct NumberSymbols
{
    explicit NumberSymbols(const QLocale &locale);
    QString group;
    QString point;
    QString minus;
};

class CurrencyFormat
{
public:
    CurrencyFormat();
    // nullopt beyond the currency range, which FormatCur reports as an error.
    std::optional<QString> format(double amount, int decimals) const;

private:
    NumberSymbols m_symbols;
    bool m_showSymbol = true;
    QString m_symbol;
    bool m_symbolFirst = true;
};

QString FormatFolder(const QString &folder);          // ends with "\" unless empty
QString CaptionToText(const QString &caption);        // every "&" removed
int32_t CountStrOccurances(const QString &find, const QString &text);
QString RemoveChr(const QString &characters, const QString &text);
QString ReplaceChr(const QString &characters, const QString &replacement, const QString &text);

// The text DisplayMillimeterValue shows: the value held within the bounds, "0.00".
QString millimeterText(float value, float minimum, float maximum);
// The caption DisplayRestriction shows for the option nBPIgnoreWeeks.
QString restrictionText();

// Writes the text as a time-stamped line of the session log.
void ReportError(const QString &text);

// Starts the program file when it exists (hidden files count as missing) and returns at once;
// the answer is always empty. With wait set it waits until the program ends.
QString RunProg(const QString &command, bool wait = false);

// Only http, https and mailto links may be opened from texts of the language table.
bool isOpenableLink(const QUrl &url);

// List look-ups over the entries of a list control (entries numbered from 0).
int32_t findItemData(const QList<int32_t> &itemData, int32_t value);
int32_t findItemText(const QStringList &texts, const QString &text);
// GetComboListIndex: the text sought is upper-cased unless caseSensitive; a sorted list is
// searched by narrowing, else scanned. -1 when not found.
int32_t findComboListIndex(const QStringList &texts, bool sorted, bool caseSensitive,
                           const QString &sought);

// Kept for the windows that call it on activation; it has no effect.
inline void EnableToolbarAndMenu() {}

} // namespace CorvaneGen
