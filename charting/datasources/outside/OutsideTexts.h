/*
 * Holds the numbers and English wording of the outside sources' messages, kept apart from the code
 * that shows them.
 */
#pragma once

#include <QString>

// Language-table ids of the outside sources' messages, with their English defaults.
namespace OutsideTexts {
constexpr int ErrorLoadingData = 982;
constexpr int TextFiles = 1083;
constexpr int TextSourceError = 1084;
constexpr int TextSourceTitle = 1085;
constexpr int TextSourceSetup = 1089;
// The ids from here to TextRootFolder have no wording among the strings below.
constexpr int FormatNotFound = 1104;
constexpr int FileNotLoaded = 1105;
constexpr int NoFirstDate = 1106;
constexpr int NoPrices = 1107;
constexpr int TextRootFolder = 1128;
constexpr int SeveralSecurities = 9881;
constexpr int SameDates = 9882;
constexpr int DateOutOfOrder = 9884;
constexpr int DatesBefore = 9885;

// Being inline, each string is one object for the whole program, however many files include the
// header.
inline const QString ErrorLoadingDataText = QStringLiteral("Error Loading Data");
inline const QString TextFilesText = QStringLiteral("Text Files");
inline const QString TextSourceErrorText = QStringLiteral(
    "An error has occurred while trying to access your text file data source. Please ensure that it is setup correctly.");
inline const QString TextSourceTitleText = QStringLiteral("Error Loading Text File Data");
inline const QString TextSourceSetupText = QStringLiteral(
    "Your text file data source could not be loaded because some setup information was not provided. Please ensure that it is setup correctly.");
// The parts in the form [!Name] are placeholders, so a changed or translated wording must keep
// them spelled the same. [!Reason] stands in parentheses inside the sentence, which the next two
// texts fit: they are clauses without a capital or full stop.
inline const QString SeveralSecuritiesText = QStringLiteral(
    "[!File] holds the lines of several securities ([!Reason]), so it is not drawn as one chart: text files "
    "are read as one security per file. Store each security in a file of its own, named by its symbol or name.");
inline const QString SameDatesText = QStringLiteral("\"[!First]\" and \"[!Second]\" have lines of the same dates");
inline const QString DatesBeforeText =
    QStringLiteral("\"[!Below]\" has lines dated before those of \"[!Above]\" above them");
// [!Line] and [!Met] name the two lines in conflict, and [!Date] belongs to the first of them.
inline const QString DateOutOfOrderText = QStringLiteral(
    "[!File] is not drawn as a chart: its line \"[!Line]\" of [!Date] does not come after \"[!Met]\". Without a "
    "code column each date must come once and in order, since lines that name no security cannot tell a second "
    "security's days from corrected ones. Store each security in a file of its own, a corrected day in the place of "
    "its line.");
} // namespace OutsideTexts
