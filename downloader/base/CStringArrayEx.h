#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list of texts the whole downloader passes around: fields of a split line, symbols of a
// list, folders of a walk. A QStringList with the searches and helpers callers need again and again.
class CStringArrayEx : public QStringList
{
public:
    CStringArrayEx() = default;
    CStringArrayEx(const QStringList &other) : QStringList(other) {}

    int GetSize() const { return int(size()); }
    QString GetAt(int index) const { return at(index); }
    void Add(const QString &text) { append(text); }
    void RemoveAll() { clear(); }

    // Element index, or the default outside the array; with requireNonNegative also the default
    // when the element is empty or reads (atoi) as a negative number.
    QString GetAtOr(int index, const QString &defaultText, bool requireNonNegative = false) const;
    QString GetAtUnquoted(int index, const QString &defaultText, bool removeQuotes) const;
    int GetLengthAt(int index) const { return int(at(index).size()); }

    int Find(const QString &text) const { return FindFrom(text, 0, false, false); }
    // Exact search from start; with wildcards an element also counts when WildMatch accepts it
    // (textIsPattern: the text is the pattern, else the element is). -1 when none.
    int FindFrom(const QString &text, int start, bool wildcards, bool textIsPattern) const;
    int FindInt(int value) const;
    int AddUnique(const QString &text);
    bool RemoveText(const QString &text);
    QString Join(const QString &separator) const;

    // Shell lists: texts each ended by NUL, the list ended by one more NUL. Windows-1252 bytes.
    int AddMultiString(const QByteArray &list);
    QByteArray ToMultiString() const;

    void SortNoCase();
    void SortByLeadingNumber();

    static bool WildMatch(const QString &subject, const QString &pattern);
};
