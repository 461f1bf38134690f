/*
 * Adds lookup, removal, conversion, sorting and wildcard matching to a list of texts. AddUnique
 * and RemoveText search by exact, case-sensitive comparison, while a wildcard search also asks
 * WildMatch, which ignores case. AddMultiString and ToMultiString translate between the list and
 * NUL-separated bytes. Both sorts share one bubble sort and differ only in their comparison.
 */
#include "downloader/base/CStringArrayEx.h"

#include "platform/runtime/AnsiText.h"

#include <cstdlib>

namespace {

// Reads the digits at the front and ignores the rest: "12abc" gives 12, "abc" gives 0.
int atoiText(const QString &text)
{
    return std::atoi(text.toLatin1().constData());
}

// The number before an element's "|" (less the character just before it); 0 without "|".
double leadingNumber(const QString &element)
{
    QString copy = element;
    copy.replace(u',', u'.');
    copy.remove(u'+');
    const qsizetype bar = copy.indexOf(u'|');
    if (bar < 0)
        return 0.0;
    // "+1,5%|ABC" has become "1.5%|ABC" by now; the bar is at 4, so the first three characters
    // remain and give 1.5.
    const QString front = copy.left(bar > 0 ? bar - 1 : 0);
    return std::atof(front.toLatin1().constData());
}

} // namespace

QString CStringArrayEx::GetAtOr(int index, const QString &defaultText, bool requireNonNegative) const
{
    if (index < 0 || index >= size())
        return defaultText;
    const QString &element = at(index);
    if (requireNonNegative && (element.isEmpty() || atoiText(element) < 0))
        return defaultText;
    return element;
}

QString CStringArrayEx::GetAtUnquoted(int index, const QString &defaultText, bool removeQuotes) const
{
    QString text = GetAtOr(index, defaultText, false);
    if (removeQuotes)
        text.remove(u'"');
    return text;
}

int CStringArrayEx::FindFrom(const QString &text, int start, bool wildcards, bool textIsPattern) const
{
    // A negative start counts as 0. Both tests run on each element in turn, so an earlier wildcard
    // match wins over a later exact one.
    for (qsizetype i = qMax(start, 0); i < size(); ++i) {
        const QString &element = at(i);
        if (element == text)
            return int(i);
        if (wildcards && (textIsPattern ? WildMatch(element, text) : WildMatch(text, element)))
            return int(i);
    }
    return -1;
}

// Text without a leading number reads as 0, so a search for 0 also finds "abc" or an empty
// element.
int CStringArrayEx::FindInt(int value) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        if (atoiText(at(i)) == value)
            return int(i);
    }
    return -1;
}

int CStringArrayEx::AddUnique(const QString &text)
{
    if (Find(text) >= 0)
        return -1;
    append(text);
    return int(size() - 1);
}

bool CStringArrayEx::RemoveText(const QString &text)
{
    const int index = Find(text);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

QString CStringArrayEx::Join(const QString &separator) const
{
    QString joined;
    for (const QString &element : *this)
        joined += element + separator;
    joined.chop(1);
    return joined;
}

int CStringArrayEx::AddMultiString(const QByteArray &list)
{
    qsizetype pos = 0;
    // "a\0b\0\0" appends "a" and "b" and stops at the second NUL in a row. The first text is taken
    // before any test, so empty input appends one empty text.
    do {
        qsizetype end = list.indexOf('\0', pos);
        if (end < 0)
            end = list.size();
        append(AnsiText::decode(list.mid(pos, end - pos)));
        pos = end + 1;
    } while (pos < list.size() && list.at(pos) != '\0');
    // The size of the whole list, including what it held before the call.
    return int(size());
}

QByteArray CStringArrayEx::ToMultiString() const
{
    QByteArray buffer;
    for (const QString &element : *this) {
        buffer += AnsiText::encode(element);
        buffer += '\0';
    }
    buffer += '\0';
    return buffer;
}

namespace {

// Passes of neighbour swaps until one pass swaps nothing, as the list always sorted.
template <typename OutOfOrder>
void bubbleSort(QStringList &list, OutOfOrder outOfOrder)
{
    if (list.size() < 2)
        return;
    // outOfOrder must be false for equal elements, or the passes would never end; equal elements
    // thus keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < list.size(); ++i) {
            if (outOfOrder(list.at(i), list.at(i + 1))) {
                list.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
}

} // namespace

void CStringArrayEx::SortNoCase()
{
    bubbleSort(*this, [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) > 0; });
}

// Largest number first; elements without "|" count as 0.
void CStringArrayEx::SortByLeadingNumber()
{
    bubbleSort(*this, [](const QString &a, const QString &b) { return leadingNumber(a) < leadingNumber(b); });
}

bool CStringArrayEx::WildMatch(const QString &subjectText, const QString &patternText)
{
    if (patternText.isEmpty())
        return true;
    const QString subject = subjectText.toLower();
    const QString pattern = patternText.toLower();
    const qsizetype length = qMax(subject.size(), pattern.size());
    // Both keep their last character once their text runs out. A trailing "*" thus covers the
    // rest, so "ab*" accepts "abcd", while "ab" refuses "abc" because "b" is compared with "c".
    QChar s, p;
    bool haveS = false;
    for (qsizetype i = 0; i < length; ++i) {
        if (i < subject.size()) {
            s = subject.at(i);
            haveS = true;
        }
        if (i < pattern.size())
            p = pattern.at(i);
        if (p == u'*') {
            if (pattern.size() == 1)
                return true;
            // For a leading "*" the rest of the pattern may occur anywhere: "*.txt" accepts
            // "a.txt" through ".txt". If it is not found, the comparison goes on position by
            // position.
            if (subject.contains(pattern.mid(1)))
                return true;
            continue;
        }
        if (p == u'?') {
            if (!haveS)
                return false;
            continue;
        }
        if (!haveS || s != p)
            return false;
    }
    return true;
}
