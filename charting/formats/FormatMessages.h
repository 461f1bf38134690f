#pragma once

#include <QString>
#include <QStringList>

// Texts of the format classes from the language table, with English defaults for ids whose
// text the table may lack, so an error text is never empty.
namespace FormatMessages {

constexpr int InvalidFileName = 938;
constexpr int InvalidDate = 939;
constexpr int DateCodeTooShort = 940;
constexpr int NoSeparator = 941;
constexpr int MissingColumn = 942;
constexpr int InvalidNumber = 943;
constexpr int HighBelowLow = 478;
constexpr int ColumnOverflow = 1055;
constexpr int ColumnFailure = 1056;
constexpr int OpenFailedFile = 933;
constexpr int OpenFailedReason = 934;
constexpr int OpenFailedAccessible = 935;
constexpr int OpenFailedQuestion = 936;
constexpr int OpenFailedTitle = 937;

// Language::GetMessage of the id; when the table has no text, the English default with its
// "[!name]" place-holders filled by the values in order.
QString message(int id, const QStringList &values);
QString text(int id);   // Language::GetString with the English default

} // namespace FormatMessages
