#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// How a report grid is saved: the proposed name, the kind of file a chosen name asks for, the
// folder remembered for the next save, and the comma-separated text.
namespace ReportFile {

// Report\FileType values.
constexpr int32_t kFileTypeCsv = 1;
constexpr int32_t kFileTypeWorkbook = 2;
// The one sheet of a saved workbook.
inline constexpr char16_t kSheetName[] = u"CorvaneApp";
inline constexpr char16_t kSettingsSection[] = u"Report";
inline constexpr char16_t kSaveAsKey[] = u"SaveAs";
inline constexpr char16_t kFileTypeKey[] = u"FileType";

// The report's date as eight digits (yyyymmdd) when it has one (not 0), else the caption.
QString defaultName(double reportDate, const QString &caption);

enum class Kind { TooShort, Csv, Workbook, Other };
// By the name's ending, without regard to case: ".csv", ".xlsx"; names under 4 characters
// are no name at all.
Kind kindOfName(const QString &fileName);
// The folder part of the name, with its trailing separator; empty when it has none.
QString folderOfName(const QString &fileName);

// One line per row, each field quoted and followed by a comma, lines ending in CR LF.
// A double quote inside a field is doubled, so the file reads back as it was written.
QByteArray csvText(const QList<QStringList> &rows);
// Writes the text as UTF-8 (no byte-order mark); false with the reason when it cannot.
bool writeCsv(const QString &fileName, const QList<QStringList> &rows, QString *error = nullptr);

} // namespace ReportFile
