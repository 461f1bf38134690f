#pragma once

#include <QString>
#include <QStringList>

// The language table: every text the user sees, by id, in the chosen language. The table
// file Language.txt (UTF-16 little-endian, CR LF, TAB-separated columns; line 1 the column
// names, line 2 the language codes, then one line per id) stays open; each lookup reads its
// one line through an index of byte positions.
namespace Language {

inline constexpr char16_t kFileName[] = u"Language.txt";
inline constexpr char16_t kDefaultCode[] = u"0409";
// Embedded texts may embed others this deep; a text that embeds itself stops here.
inline constexpr int kMaxEmbedDepth = 10;
inline constexpr int kMaxEmbedExpansions = 1000;   // embedded texts one lookup may insert
inline constexpr qsizetype kMaxTextLength = 65536;   // characters of one text after expansion

// Loads Language.txt of the folder; an empty code is filled in from the user's locale.
// False only when the file does not exist (after the fatal message); the earlier table stays.
bool InitialiseLanguage(const QString &folder, QString &languageCode);

// The text of the id; the default (unexpanded) when the table has none; "Unknown" when both
// are empty.
QString GetString(int id, const QString &defaultText = {});
// The text of the id with its "[!name]" place-holders filled by the values, numbered by their
// first appearance in the English text; empty when the table lacks the id.
QString GetMessage(int id, const QStringList &values);
// The same; when the table lacks the id, the default's place-holders are filled instead.
QString GetMessage(int id, const QStringList &values, const QString &defaultText);

// 0 English, 1 Chinese (PRC), 2 Chinese (Taiwan), 3 German, 4 Spanish, by the column's name.
int GetLanguageIndex();
// The part before the first NUL; empty when there is none.
QString ConvertToVBString(const QString &text);

// The processed text of the id in a column (the chosen one when 0); empty when there is none.
QString LookupString(int id, int column = 0);
// The code and column in use after the last load.
QString languageCode();
int column();
bool isReady();
// The fatal text shown when the file is missing.
QString missingFileText(const QString &path);
// Drops the loaded table (tests only).
void unload();

} // namespace Language
