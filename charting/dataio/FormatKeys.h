#pragma once

#include <QString>

// Section and keys of a format-definition file (extension DEF) and the built-in format's
// names. "FilenameExtention" is spelled so in the files.
namespace FormatKeys {

inline const QString Section = QStringLiteral("Settings");
inline const QString Name = QStringLiteral("Name");
inline const QString Columns = QStringLiteral("Columns");
inline const QString Separator = QStringLiteral("Separator");
inline const QString HeaderLine = QStringLiteral("HeaderLine");
inline const QString AmountInCents = QStringLiteral("AmountInCents");
inline const QString FilenameContains = QStringLiteral("FilenameContains");
inline const QString DateFormat = QStringLiteral("DateFormat");
inline const QString TimeFormat = QStringLiteral("TimeFormat");
inline const QString YearOffset = QStringLiteral("YearOffset");
inline const QString VolumeDisplayedAs = QStringLiteral("VolumeDisplayedAs");
inline const QString ErrorIfIncompleteLine = QStringLiteral("ErrorIfIncompleteLine");
inline const QString DecimalChar = QStringLiteral("DecimalChar");
inline const QString FilenameValueIncludesExtension =
    QStringLiteral("FilenameValueIncludesExtension");
inline const QString FilenameExtention = QStringLiteral("FilenameExtention");
inline const QString CombineNameAndCode = QStringLiteral("CombineNameAndCode");

// Longest value a key keeps when read: 48 characters, 198 for Columns.
constexpr int ValueLength = 48;
constexpr int ColumnsLength = 198;

// The built-in format: its path marker, data-file extension and language text.
inline const QString CVNMarker = QStringLiteral("CorvaneApp");
inline const QString CVNExtension = QStringLiteral("CVD");
constexpr int CVNNameTextId = 1;
inline const QString CVNName = QStringLiteral("Corvane");

// The folders under the program folder that hold definition files, in loading order.
inline const QString ImportFolder = QStringLiteral("DataFormats/Import");
inline const QString ExportFolder = QStringLiteral("DataFormats/Export");
inline const QString FormatsFolder = QStringLiteral("DataFormats");
inline const QString DefinitionExtension = QStringLiteral("DEF");

} // namespace FormatKeys
