#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QString>

// The small text, number and path helpers that every part of the downloader shares. Numbers
// are read as the C library reads them (malformed text gives 0); paths accept "/" and "\".
namespace TextHelpers {

// Decimal text; with pad a one-character result gets a leading "0" (5 gives "05"; -5 stays).
QString IntToText(int value, bool pad = false);
// atoi: leading blanks, an optional sign, digits; anything else ends it (0 when no digits).
int TextToInt(const QString &text);
// atof: the longest leading part that forms a number, always with "." as the decimal sign.
double TextToDouble(const QString &text);
bool TextLess(const QString &a, const QString &b);
// Today's local date as YYYYMMDD.
QString TodayText();

// Appends the pieces of text between separators to array and returns the number of separators
// found. A separator that directly follows another is not taken as one: it stays at the front
// of the next piece. Empty pieces are left out, except that a text without separator (even an
// empty one) is appended whole.
int SplitText(const QString &text, CStringArrayEx &array, const QString &separator);
// Appends the pieces from start on, each trimmed of blanks; empty pieces between separators
// are kept, an empty final rest is not.
void TokenizeText(const QString &text, CStringArrayEx &array, const QString &separator, int start = 0);
// The fields of a line between separators, empty ones kept: field n is column n + 1.
CStringArrayEx SplitFields(const QString &text, const QString &separator);

// True when a file or folder matches path ("*" and "?" allowed in the last part).
bool FileExists(const QString &path);
// Text after the last "." in lower case; empty when there is no "." at the third character or later.
QString GetFileExtension(const QString &name);
// Text after the last separator at the third character or later; withoutExtension also cuts the
// extension and a trailing ".". A path without such a separator is returned unchanged.
QString GetFileNameFromPath(const QString &path, bool withoutExtension = false);
// Text before the last separator at the third character or later; empty when there is none.
QString GetDirectoryPart(const QString &path);
// The program folder (the per-user folder that stands in for the program's own folder).
QString GetProgramDirectory();
// Creates folderSoFar + each piece of rest (cut at separators) from piece index on, one level
// at a time; failures and existing folders are ignored. Always true.
bool CreateDirectoryPath(const QString &folderSoFar, const QString &rest, int index = 0);
// Creates every missing folder of a path.
bool CreateFolderTree(const QString &folder);
// The path without one final separator.
QString StripTrailingBackslash(const QString &path);
// Joins a folder and a name with "/" (the folder's own trailing separator is reused).
QString JoinPath(const QString &folder, const QString &name);

} // namespace TextHelpers
