/*
 * Indexes a day file's lines under their separator-cut pieces as they are added, so finding the
 * lines that may belong to a security is one hash lookup that yields line numbers.
 */
#include "downloader/quotefiles/DayFileLines.h"

#include <QStringView>

void DayFileLines::SetSize(qint64 size)
{
    m_size = size;
    m_read = true;
}

void DayFileLines::Add(const QString &line)
{
    const qsizetype n = m_lines.size();
    m_lines.append(line);
    m_whole.insert(line);
    for (const QStringView piece : QStringView(line).split(m_separator)) {
        if (piece.isEmpty())
            continue;
        QList<qsizetype> &holding = m_byPiece[piece.toString()];
        // Line numbers only grow, so looking at the last one is enough to enter a line once when a
        // piece repeats in it, as in "5,5".
        if (holding.isEmpty() || holding.last() != n)
            holding.append(n);
    }
}

QString DayFileLines::firstPiece(const QString &text) const
{
    const qsizetype separator = text.indexOf(m_separator);
    return separator < 0 ? text : text.left(separator);
}

bool DayFileLines::Answers(const QString &text) const
{
    return !firstPiece(text).isEmpty();
}

QList<qsizetype> DayFileLines::MayHold(const QString &text) const
{
    return m_byPiece.value(firstPiece(text));
}
