#pragma once

#include <QString>
#include <QStringList>

// The language table: every text the user sees, by id, in the chosen language.
namespace Language {

// Loads Language.txt of the folder; an empty code is filled in from the user's locale.
// False only when the file does not exist.
bool InitialiseLanguage(const QString &folder, QString &languageCode);

// The text of the id; the default when the table has none; "Unknown" when both are empty.
QString GetString(int id, const QString &defaultText = {});
// The text of the id with its "[!name]" place-holders filled by the values in order.
QString GetMessage(int id, const QStringList &values);

int GetLanguageIndex();
QString ConvertToVBString(const QString &text);

} // namespace Language
