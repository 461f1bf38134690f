#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QString>

// The small text, array and path helpers the whole downloader shares. Paths use "/"; a path
// written with "\" is understood too.
namespace TextHelpers {

QString IntToText(int value, bool pad = false);
int TextToInt(const QString &text);                 // C atoi: 0 when no digits or out of range
double TextToDouble(const QString &text);           // C atof as in the "C" locale; 0 when not finite
// The same reads that tell a value out of range or not finite (false) from a plain number.
bool TextToIntChecked(const QString &text, int &value);
bool TextToDoubleChecked(const QString &text, double &value);
// The same reads of a piece of a longer text, without copying it.
int TextToInt(QStringView text);
double TextToDouble(QStringView text);
bool TextToIntChecked(QStringView text, int &value);
bool TextToDoubleChecked(QStringView text, double &value);
bool TextLess(const QString &a, const QString &b);
QString TodayText();
int SplitText(const QString &text, CStringArrayEx &array, const QString &separator);
void TokenizeText(const QString &text, CStringArrayEx &array, const QString &separator, int start = 0);
bool FileExists(const QString &path);               // wildcards * and ? allowed in the last part
// The lower-case text after the last dot of the file's own name; empty without one, and for a
// hidden file (".profile").
QString GetFileExtension(const QString &path);
// The text after the last "/" or "\\", with the flag without its extension; a name without a folder
// is returned as it is, so a list name made from a path comes back unchanged.
QString GetFileNameFromPath(const QString &path, bool withoutExtension = false);
QString GetDirectoryPart(const QString &path);
QString GetProgramDirectory();
// A folder as files written on Windows name it, on this machine: a drive ("D:\Quotes") stands
// for the home folder and "\" for "/". Other paths come back with "/" only.
QString LocalPath(const QString &path);
// Where quotes go when no setting names a folder: below the home folder.
QString DefaultMetaStockFolder();
QString DefaultAsciiFolder();
bool CreateDirectoryPath(const QString &folderSoFar, const QString &rest, int index);
QString StripTrailingBackslash(const QString &path);

} // namespace TextHelpers
