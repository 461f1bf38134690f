/*
 * Turns a text format into a layout of numbered columns and from it recognises, cuts up, compares
 * and rewrites the lines of quote files. The constructor does the groundwork: it notes what each
 * column holds, picks the one that says whose a line is, and decides whether a line can simply be
 * split at the separator or needs an expression. An identity, the exact text of that column, is
 * built from a security's names and goes into a matcher, which then tests or renames lines. Alike
 * uses the same identities to find securities whose lines could be confused. After construction
 * just the cache of matchers changes.
 */
#include "downloader/quotefiles/SecurityLines.h"

#include "downloader/quotefiles/DateTimeTexts.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QHash>

#include <algorithm>

using namespace TextHelpers;

namespace {

// Columns count from 1, so m_columns is indexed up to and including this number.
constexpr int lineColumns = 20;

// Gives 0 for a number outside 1 to 20, such as "21", and the constructor leaves out a field whose
// column is 0.
int layoutColumnOf(const QString &text)
{
    const int column = TextToInt(text);
    return column >= 1 && column <= lineColumns ? column : 0;
}

// How often the separator stands in a text, counted as a cut at every separator counts it.
// No separator stands nowhere (and a search for it would never move on).
int separatorsIn(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return 0;
    int count = 0;
    // Moving on by the whole separator counts no overlaps: ";;" stands once in "a;;;b", where
    // split would make two pieces as well.
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + separator.size()))
        ++count;
    return count;
}

} // namespace

// The order of the visits matters: the constructor lets a later field take a column from an
// earlier one, so moving a line here changes which field wins. Date and close are visited whatever
// the flags say, and the column is passed on as text, unchecked.
void SecurityLines::ForEachField(const CTextFormat &f,
                                 const std::function<void(Field field, const QString &column, const QString &fixed)> &visit)
{
    visit(Field::Date, f.m_strDate, {});
    visit(Field::Close, f.m_strClose, {});
    if (f.m_bTime) {
        // A comma means that a constant is written instead of a quote's time: "4,1600" visits
        // FixedTime with column "4" and the text "1600".
        if (f.m_strTime.contains(u',')) {
            CStringArrayEx pieces;
            SplitText(f.m_strTime, pieces, QStringLiteral(","));
            visit(Field::FixedTime, pieces.GetAtOr(0, QString()), pieces.GetAtOr(1, QString()));
        } else {
            visit(Field::Time, f.m_strTime, {});
        }
    }
    struct Optional
    {
        // An int takes a flag of either type, bool or int; a bool here would refuse an int inside
        // the braces as a narrowing.
        int written;
        Field field;
        const QString &column;
    };
    const Optional optional[] = {{f.m_bOpen, Field::Open, f.m_strOpen},
                                 {f.m_bHigh, Field::High, f.m_strHigh},
                                 {f.m_bLow, Field::Low, f.m_strLow},
                                 {f.m_bUnAdClose, Field::UnadjustedClose, f.m_strUnAdClose},
                                 {f.m_bDividend, Field::Dividend, f.m_strDividend},
                                 {f.m_bSplit, Field::Split, f.m_strSplit},
                                 {f.m_bVolume, Field::Volume, f.m_strVolume},
                                 {f.m_bName, Field::Name, f.m_strName},
                                 {f.m_bSymbol, Field::Symbol, f.m_strSymbol}};
    for (const Optional &o : optional) {
        if (o.written)
            visit(o.field, o.column, {});
    }
    if (f.m_bCustomText)
        visit(Field::CustomText, f.m_strCustomTextCol, f.m_strCustomText);
}

SecurityLines::SecurityLines(const CTextFormat &format)
    : m_format(format), m_separator(format.GetSeparator())
{
    const CTextFormat &f = m_format;
    const QString quote = f.m_bEnclose ? QStringLiteral("\"") : QString();
    // In the order the writer fills them: a later column of the same number writes over an earlier.
    auto put = [this](const QString &column, Kind kind, const QString &text = QString()) {
        // The whole entry is replaced, so nothing of the earlier field stays: with date and symbol
        // both in column 1, the column is a symbol.
        if (const int n = layoutColumnOf(column))
            m_columns[n] = Column{kind, text, 0};
    };
    ForEachField(f, [&put](Field field, const QString &column, const QString &fixed) {
        switch (field) {
        case Field::Date:
            put(column, Kind::Date);
            break;
        case Field::Time:
            put(column, Kind::Time);
            break;
        case Field::FixedTime:
        case Field::CustomText:
            put(column, Kind::Fixed, fixed);
            break;
        case Field::Name:
            put(column, Kind::Name);
            break;
        case Field::Symbol:
            put(column, Kind::Symbol);
            break;
        case Field::Close:
        case Field::Open:
        case Field::High:
        case Field::Low:
        case Field::UnadjustedClose:
        case Field::Dividend:
        case Field::Split:
        case Field::Volume:
            put(column, Kind::Number);
            break;
        }
    });

    // One sample date stands for every date when separators are counted. If the format writes it
    // as 10,05,2010 and the separator is a comma, the column has 2 separators and spreads over
    // three pieces. This relies on the format giving the same number of separators for each date.
    const QString date = quote + (f.m_strDateFormat.isEmpty() ? QStringLiteral("20100510")
                                                             : DateTimeTexts::FormatDateByTokens(f.m_strDateFormat, QStringLiteral("20100510")))
        + quote;
    const QString time = quote + DateTimeTexts::FormatTimeByPattern(f.m_strTimeFormat, QStringLiteral("093000")) + quote;
    int names = 0, symbols = 0;
    bool plain = !m_separator.isEmpty();
    for (int n = 1; n <= lineColumns; ++n) {
        Column &column = m_columns[n];
        // A constant without text leaves the column as blank as an unused one. Kept as Fixed, it
        // would count as a column that always has a text and move m_lastRequired too far.
        if (column.kind == Kind::Fixed && column.text.isEmpty())
            column.kind = Kind::Empty;
        if (column.kind == Kind::Date)
            column.separators = separatorsIn(date, m_separator);
        if (column.kind == Kind::Time)
            column.separators = separatorsIn(time, m_separator);
        // The count is not kept in the column, unlike that of a date or time, because patternOf
        // matches the constant literally, separators included.
        if (column.kind == Kind::Fixed && separatorsIn(column.text, m_separator) > 0)
            plain = false;
        if (column.separators > 0)
            plain = false;
        names += column.kind == Kind::Name;
        symbols += column.kind == Kind::Symbol;
        if (column.kind != Kind::Empty)
            m_lastColumn = n;
    }
    // A decimal sign that is the separator makes a price two pieces.
    const bool commaSign = f.m_bCommaSign && f.m_strComma != u".";
    if (m_separator == (commaSign ? u"," : u"."))
        plain = false;
    // A name or symbol is free text that may hold the separator, so a format with either goes
    // through the expression.
    m_plainSplit = plain && names == 0 && symbols == 0;
    for (int n = 1; n <= m_lastColumn; ++n) {
        const Kind kind = m_columns[n].kind;
        if (kind != Kind::Empty && kind != Kind::Name && kind != Kind::Symbol)
            m_lastRequired = n;
        // The symbol identifies a line wherever the format has one, even when the name stands in
        // an earlier column; the name serves only without a symbol.
        if (kind == Kind::Symbol || (kind == Kind::Name && symbols == 0 && m_identityColumn == 0))
            m_identityColumn = n;
    }
    // With nothing but names or symbols, one column must still be required: each optional part of
    // the expression starts with a separator, so without a first column a line would have to begin
    // with one.
    if (m_lastColumn > 0 && m_lastRequired == 0)
        m_lastRequired = 1;
    if (!m_separator.isEmpty() && m_lastColumn > 0)
        m_general = lineExpression(QString());
}

// What column n may hold, as an expression without capturing groups of its own. lineExpression
// puts one group around each column, and fieldsOf and Renamed rely on group n being column n, so a
// group added here must be written "(?:".
QString SecurityLines::patternOf(int n, const QString &identity) const
{
    const Column &column = m_columns[n];
    const QString separator = QRegularExpression::escape(m_separator);
    // A one-character separator can be excluded by a character class; a longer one needs a look
    // ahead at every character, since its single characters may well occur in a text.
    const QString piece = m_separator.size() == 1 ? QStringLiteral("[^") + separator + u']'
                                                  : QStringLiteral("(?:(?!") + separator + QStringLiteral(").)");
    const QString pieces = piece + u'*';
    switch (column.kind) {
    case Kind::Empty:
        return QString();
    case Kind::Date:
    case Kind::Time:
        // The exact count keeps a date from taking in the next column: with 2 separators,
        // "10,05,2010,12.5" gives the date 10,05,2010 and leaves 12.5.
        return column.separators == 0 ? pieces
                                      : pieces + QStringLiteral("(?:") + separator + pieces + QStringLiteral("){%1}").arg(column.separators);
    case Kind::Number: {
        const bool commaSign = m_format.m_bCommaSign && m_format.m_strComma != u".";
        const QString sign = commaSign ? QStringLiteral(",") : QStringLiteral("\\.");
        // At least one digit, or inf or nan, is needed, so an empty piece is no number. This
        // strictness helps to find where a name holding separators ends.
        return QStringLiteral("[-+]?(?:\\d+(?:%1\\d*)?|%1\\d+|inf|nan)").arg(sign);
    }
    case Kind::Fixed:
        return QRegularExpression::escape(column.text);
    case Kind::Name:
    case Kind::Symbol:
        break;
    }
    // A null identity means any security. The text is taken literally, so separators and signs in
    // it match as they stand.
    if (n == m_identityColumn && !identity.isNull())
        return QRegularExpression::escape(identity);
    // Of a name and a symbol the name is the one that holds separators.
    bool name = false;
    for (int other = 1; other <= m_lastColumn; ++other)
        name = name || m_columns[other].kind == Kind::Name;
    // With a comma between columns, "ABC,Foo, Inc,12.5" reads as symbol ABC, name "Foo, Inc" and
    // price 12.5, because the symbol may not run over a comma.
    if (column.kind == Kind::Symbol && name)
        return pieces;
    return QStringLiteral(".*?");
}

QRegularExpression SecurityLines::lineExpression(const QString &identity) const
{
    const QString separator = QRegularExpression::escape(m_separator);
    // Every line holds the columns up to the last that always has a text; the rest up to the
    // last column are there as far as they are not empty.
    // A security's line holds its identifying column too.
    const int required = std::max(m_lastRequired, identity.isNull() ? 0 : m_identityColumn);
    QString pattern = QStringLiteral("^");
    for (int n = 1; n <= required; ++n)
        pattern += (n > 1 ? separator : QString()) + u'(' + patternOf(n, identity) + u')';
    QString tail;
    // Built from the inside out, so that each optional column encloses those after it, as in
    // "(?:,(c)(?:,(d))?)?": a later column can be there only if the earlier is. The groups still
    // number from left to right.
    for (int n = m_lastColumn; n > required; --n)
        tail = QStringLiteral("(?:") + separator + u'(' + patternOf(n, identity) + u')' + tail + QStringLiteral(")?");
    pattern += tail + u'$';
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// Optional columns missing at the end are left off, while an empty column before the last one
// found stays as an empty text. So column n is at index n - 1, as RewriteRenamedRows expects.
QStringList SecurityLines::fieldsOf(const QRegularExpressionMatch &match, int columns)
{
    int last = 0;
    for (int n = 1; n <= columns; ++n) {
        if (match.capturedStart(n) >= 0)
            last = n;
    }
    QStringList fields;
    fields.reserve(last);
    for (int n = 1; n <= last; ++n)
        fields << match.captured(n);
    return fields;
}

// A line that does not fit the layout is still cut at every separator, so a caller gets pieces
// whose places need not agree with the columns.
QStringList SecurityLines::Fields(const QString &line) const
{
    if (m_separator.isEmpty())
        return {line};
    if (!m_plainSplit && m_general.isValid()) {
        const QRegularExpressionMatch match = m_general.match(line);
        if (match.hasMatch())
            return fieldsOf(match, m_lastColumn);
    }
    return line.split(m_separator);
}

// The text holds the symbol and the download symbol with "|" between: "BRKB|BRK.B" gives BRKB, or
// BRK-B where the format asks for hyphens. The quotes belong to the result, since it is compared
// with the column as it stands in the file.
QString SecurityLines::SymbolColumnText(const CTextFormat &format, const QString &symbolText)
{
    CStringArrayEx pieces;
    SplitText(symbolText, pieces, QStringLiteral("|"));
    const QString text = format.m_bUseHyphens ? pieces.GetAtOr(1, QString()).replace(u'.', u'-') : pieces.GetAtOr(0, QString());
    const QString quote = format.m_bEnclose ? QStringLiteral("\"") : QString();
    return quote + text + quote;
}

QString SecurityLines::NameColumnText(const CTextFormat &format, const QString &name)
{
    const QString quote = format.m_bEnclose ? QStringLiteral("\"") : QString();
    return quote + name + quote;
}

QString SecurityLines::IdentityOf(const QString &name, const QString &symbolText) const
{
    if (m_identityColumn == 0)
        return {};
    return m_columns[m_identityColumn].kind == Kind::Symbol ? SymbolColumnText(m_format, symbolText)
                                                           : NameColumnText(m_format, name);
}

// Name and symbol are cut to the stored lengths first; uncut, a longer one would not equal the
// text in the file. The download symbol is not cut.
QString SecurityLines::IdentityOfListed(const QString &name, const QString &symbol, const QString &downloadSymbol) const
{
    return IdentityOf(name.left(StoredNameLength), symbol.left(StoredSymbolLength) + u'|' + downloadSymbol);
}

bool SecurityLines::identifies(const QString &identity) const
{
    // Quotes alone around nothing say nothing of whose the line is.
    const QString quotes = m_format.m_bEnclose ? QStringLiteral("\"\"") : QString();
    return TellsApart() && !identity.isEmpty() && identity != quotes;
}

// An identity that tells nothing gives a matcher without identity or pattern; callers find that
// out through IsValid.
SecurityLines::Matcher SecurityLines::MatcherFor(const QString &identity) const
{
    Matcher matcher;
    if (!identifies(identity))
        return matcher;
    matcher.m_identity = identity;
    matcher.m_pattern = lineExpression(identity);
    matcher.m_columns = m_lastColumn;
    return matcher;
}

// The reference is good only until the next call, which may empty the cache. Code that needs
// several matchers at once, like RewriteRenamedRows, takes its own from MatcherFor.
const SecurityLines::Matcher &SecurityLines::CachedMatcherFor(const QString &identity)
{
    // More than a batch of securities: those of earlier batches go.
    constexpr qsizetype kept = 256;
    auto found = m_cached.find(identity);
    if (found == m_cached.end()) {
        if (m_cached.size() >= kept)
            m_cached.clear();
        found = m_cached.insert(identity, MatcherFor(identity));
    }
    return *found;
}

// Writes both name and symbol anew, whichever of them identifies the line, and leaves the other
// columns as they are. A line that is not the matcher's gives a null text. The new texts are not
// cut here; the caller does that.
QString SecurityLines::Renamed(const Matcher &matcher, const QString &line, const QString &name,
                               const QString &symbolText) const
{
    if (!matcher.IsValid() || !line.contains(matcher.m_identity))
        return {};
    const QRegularExpressionMatch match = matcher.m_pattern.match(line);
    if (!match.hasMatch())
        return {};
    QString renamed = line;
    // From the last column back, so that the places of those before stay where the match found them.
    for (int n = std::min(m_lastColumn, int(match.lastCapturedIndex())); n >= 1; --n) {
        const Kind kind = m_columns[n].kind;
        // An optional column that the line leaves out is not added.
        if ((kind != Kind::Name && kind != Kind::Symbol) || match.capturedStart(n) < 0)
            continue;
        const QString text = kind == Kind::Name ? NameColumnText(m_format, name) : SymbolColumnText(m_format, symbolText);
        renamed.replace(match.capturedStart(n), match.capturedLength(n), text);
    }
    return renamed;
}

bool SecurityLines::Matcher::Matches(const QString &line, QStringList *fields) const
{
    // The plain search spares the costlier expression for lines that cannot match.
    if (!IsValid() || !line.contains(m_identity))
        return false;
    const QRegularExpressionMatch match = m_pattern.match(line);
    if (!match.hasMatch())
        return false;
    // The caller's list is filled on a match only; otherwise it keeps what it held.
    if (fields)
        *fields = fieldsOf(match, m_columns);
    return true;
}

// Gives for each security the index of one it could be confused with, or -1. The first partner
// found stays: three securities with the same identity give 1, 0, 0.
std::vector<int> SecurityLines::Alike(const QList<Listed> &securities) const
{
    const qsizetype count = securities.size();
    std::vector<int> alike(size_t(count), -1);
    const auto pair = [&alike](qsizetype a, qsizetype b) {
        if (alike[size_t(a)] < 0)
            alike[size_t(a)] = int(b);
        if (alike[size_t(b)] < 0)
            alike[size_t(b)] = int(a);
    };
    // This also makes sure that index 1 exists for the pairing of security 0 below.
    if (count < 2)
        return alike;
    QStringList identities;
    for (const Listed &security : securities)
        identities << IdentityOfListed(security.name, security.symbol, security.downloadSymbol);
    QHash<QString, qsizetype> first;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &identity = identities.at(i);
        if (!identifies(identity)) {
            // Lines without a usable identity could be anyone's, so the security is paired with
            // the first, or the first with the second.
            pair(i, i == 0 ? 1 : 0);
            continue;
        }
        const auto found = first.constFind(identity);
        if (found != first.constEnd())
            pair(i, *found);
        else
            first.insert(identity, i);
    }
    // Beside a name that may hold separators, a symbol holding one may be read as another symbol
    // followed or preceded by words of the name: "BRK B" as "BRK" and a name beginning with "B".
    bool name = false;
    for (int n = 1; n <= m_lastColumn; ++n)
        name = name || m_columns[n].kind == Kind::Name;
    if (!TellsApart() || m_columns[m_identityColumn].kind != Kind::Symbol || !name)
        return alike;
    QHash<QString, qsizetype> parts;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &identity = identities.at(i);
        // Stepping by one character finds overlapping separators too, so each possible cut is
        // tried. A part shared by several securities keeps the last, which is enough to report one
        // partner.
        for (qsizetype at = identity.indexOf(m_separator); at >= 0; at = identity.indexOf(m_separator, at + 1)) {
            parts.insert(identity.left(at), i);
            parts.insert(identity.mid(at + m_separator.size()), i);
        }
    }
    // For "BRK" at 0 and "BRK B" at 1, with a space as separator, the parts BRK and B both point
    // to 1; BRK is found among them and the two are paired.
    for (qsizetype j = 0; j < count; ++j) {
        const auto found = parts.constFind(identities.at(j));
        if (found != parts.constEnd() && *found != j)
            pair(j, *found);
    }
    return alike;
}
