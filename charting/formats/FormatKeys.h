#pragma once

#include <QString>
#include <QtGlobal>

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

// What a column token of Columns names; tokens compare in upper case, any other word is a
// column that is passed over.
enum class ColumnToken : quint8 {
    Code, Name, Date, Time, DateAndTime, DateCode, Open, High, Low, Close, Volume, StexTypeId,
    Other
};

inline ColumnToken columnToken(const QString &token)
{
    static const struct { QLatin1StringView word; ColumnToken kind; } words[] = {
        {QLatin1StringView("CODE"), ColumnToken::Code},
        {QLatin1StringView("NAME"), ColumnToken::Name},
        {QLatin1StringView("DATE"), ColumnToken::Date},
        {QLatin1StringView("TIME"), ColumnToken::Time},
        {QLatin1StringView("DATEANDTIME"), ColumnToken::DateAndTime},
        {QLatin1StringView("DATECODE"), ColumnToken::DateCode},
        {QLatin1StringView("OPEN"), ColumnToken::Open},
        {QLatin1StringView("HIGH"), ColumnToken::High},
        {QLatin1StringView("LOW"), ColumnToken::Low},
        {QLatin1StringView("CLOSE"), ColumnToken::Close},
        {QLatin1StringView("VOLUME"), ColumnToken::Volume},
        {QLatin1StringView("STEXTYPEID"), ColumnToken::StexTypeId},
    };
    const QString upper = token.toUpper();
    for (const auto &word : words) {
        if (upper == word.word)
            return word.kind;
    }
    return ColumnToken::Other;
}

} // namespace FormatKeys
