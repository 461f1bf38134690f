#pragma once

#include <QString>
#include <QStringList>

// Texts of the import and export controls and the import run from the language table, with
// English defaults, so a message is never empty when the table lacks it.
namespace ImportExportTexts {

// Import run and line store.
constexpr int PreparingImport = 944;
constexpr int ImportingData = 945;
constexpr int ProcessingFile = 946;
constexpr int FileNotOpened = 947;
constexpr int FileError = 948;
constexpr int BackupFailed = 949;
constexpr int UnableToBackup = 950;
constexpr int LineWarning = 951;
constexpr int FutureDate = 952;
constexpr int NoCode = 953;
constexpr int LineError = 954;
constexpr int DuplicateCode = 955;
constexpr int StoreFailed = 956;
constexpr int ExcelFailed = 1134;
// Export.
constexpr int InitialisingExport = 957;
constexpr int OverwriteQuestion = 958;
constexpr int OverwriteTitle = 959;
constexpr int ExportProgress = 960;
constexpr int ExportCompleted = 961;
constexpr int ExportCompletedLeavingOut = 9872;   // some charts could not be read
constexpr int NoDataText = 962;
constexpr int NoDataTitle = 963;
constexpr int ExportAborted = 964;
constexpr int FileNotWritten = 9873;
constexpr int MethodOneFile = 965;
constexpr int MethodFilePerDay = 966;
constexpr int MethodFilePerChart = 967;
constexpr int BackupErrorTitle = 1057;
// The import module.
constexpr int SettingUpFiles = 502;
constexpr int ImportStopped = 503;
constexpr int ImportErrors = 506;
constexpr int MetastockFiles = 507;
constexpr int UnzipFailed = 508;
constexpr int UnzippingFiles = 509;
constexpr int SortingFiles = 510;
constexpr int MetastockTitle = 911;
constexpr int ImportCompleted = 1315;

// Language::GetMessage of the id; without a table text, the English default filled in.
QString message(int id, const QStringList &values);
QString text(int id);   // Language::GetString with the English default
QString english(int id);

} // namespace ImportExportTexts
