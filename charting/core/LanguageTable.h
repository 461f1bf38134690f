#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Builds the language table file from the per-library fragments resources/language/*.tsv
// (UTF-8, one "id<TAB>English text" line per id), so every library adds its own texts and
// the shipped Language.txt is generated, never edited by hand.
namespace LanguageTable {

// Adds the fragment's texts to texts; false and a reason when a line is malformed or an id
// already holds another text.
bool readFragment(const QString &path, QMap<int, QString> &texts, QString *error);
// Every *.tsv of the folder, in name order.
bool readFragments(const QString &folder, QMap<int, QString> &texts, QString *error);

// The file bytes: UTF-16 little-endian, CR LF after every line, cells joined by TAB.
QByteArray encode(const QList<QStringList> &lines);
// The shipped table: line 1 the column names, line 2 the code 0409, then the ids ascending.
QByteArray build(const QMap<int, QString> &texts);

} // namespace LanguageTable
