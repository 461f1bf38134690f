#pragma once

#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The lines of a text file of one day as read in one pass, each under the pieces a one-character
// separator cuts it into. An opening of such a file takes a record of each of many securities;
// a line of one security holds its identifying text as whole pieces from a separator on, so the
// lines holding that text's first piece are all that may be the security's, found without
// reading the file again. Describes the file at the size it was read or last appended to.
class DayFileLines
{
public:
    DayFileLines() = default;
    explicit DayFileLines(QChar separator) : m_separator(separator) {}

    bool IsRead() const { return m_read; }
    qint64 Size() const { return m_size; }
    // The lines read or appended are now the whole file, of this size.
    void SetSize(qint64 size);
    void Add(const QString &line);

    bool Holds(const QString &line) const { return m_whole.contains(line); }
    // The lines, by their place in the file, that may hold text from a separator on; in the file's
    // order. Empty for a text whose first piece is empty (every line may then hold it: unknown).
    QList<qsizetype> MayHold(const QString &text) const;
    // Whether MayHold can answer for the text.
    bool Answers(const QString &text) const;
    const QString &At(qsizetype n) const { return m_lines.at(n); }

private:
    QString firstPiece(const QString &text) const;

    QChar m_separator = u',';
    bool m_read = false;
    qint64 m_size = 0;
    QStringList m_lines;
    QHash<QString, QList<qsizetype>> m_byPiece;
    QSet<QString> m_whole;
};
