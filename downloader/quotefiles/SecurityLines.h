#pragma once

#include "downloader/quotefiles/CTextFormat.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// How the lines a text output format writes are read back column by column, and which of them
// are one security's: a line is the security's when its identifying column (the symbol where the
// format writes one, else the name) holds exactly the text the writer writes for it there, at its
// place among the other columns, whatever the separator and whatever a name holds (the separator,
// quotes, words of another name). A name holding the separator is read whole: the other columns
// have shapes of their own (numbers, dates of a known number of separators), so the line tells
// where it begins and ends.
class SecurityLines
{
public:
    // The limits a download stores names and symbols with.
    static constexpr int StoredNameLength = 45;
    static constexpr int StoredSymbolLength = 14;

    explicit SecurityLines(const CTextFormat &format);

    // Whether lines of the format say whose they are: it writes a symbol or a name between
    // separators.
    bool TellsApart() const { return m_identityColumn > 0 && !m_separator.isEmpty(); }
    // The column that identifies a security; 0 when none does.
    int IdentityColumn() const { return m_identityColumn; }

    // The texts of a line's columns, element n - 1 holding column n; a line the layout does not
    // describe is cut at every separator.
    QStringList Fields(const QString &line) const;

    // What the writer puts into the symbol and the name columns for a record written with that
    // name and symbol text (the symbol and, after "|", the download symbol).
    static QString SymbolColumnText(const CTextFormat &format, const QString &symbolText);
    static QString NameColumnText(const CTextFormat &format, const QString &name);

    // What a line of the format holds, in the order the writer fills its columns (a later field
    // of the same column number writes over an earlier one); the writer and the reading back walk
    // the same fields. A fixed text (a custom column, a time written as "column,text") comes along.
    enum class Field { Date, Close, Time, FixedTime, Open, High, Low, UnadjustedClose, Dividend, Split, Volume, Name, Symbol, CustomText };
    static void ForEachField(const CTextFormat &format,
                             const std::function<void(Field field, const QString &column, const QString &fixed)> &visit);
    // The identifying column's text of the security's records (empty when the format writes none).
    QString IdentityOf(const QString &name, const QString &symbolText) const;
    // The same for a security as its list holds it, stored by a download: name and symbol cut
    // to what a download stores.
    QString IdentityOfListed(const QString &name, const QString &symbol, const QString &downloadSymbol) const;

    // The lines of one security.
    class Matcher
    {
    public:
        // Whether the line is the security's; fields, when given, receives its columns.
        bool Matches(const QString &line, QStringList *fields = nullptr) const;
        bool IsValid() const { return !m_identity.isEmpty() && m_pattern.isValid(); }

    private:
        friend class SecurityLines;
        QString m_identity;
        QRegularExpression m_pattern;
        int m_columns = 0;
    };
    Matcher MatcherFor(const QString &identity) const;
    // The line of the matcher's security with its name and symbol columns holding what the writer
    // writes for name and symbolText instead, every other byte as it stands; empty when the line
    // is not the security's.
    QString Renamed(const Matcher &matcher, const QString &line, const QString &name, const QString &symbolText) const;
    // The same, kept for later calls of the same identity: files of one day each take the records
    // of a batch of securities in turn, each file the records of them all. The matcher given stays
    // as it is until the next call.
    const Matcher &CachedMatcherFor(const QString &identity);

    // A security as its list holds it.
    struct Listed
    {
        QString name;
        QString symbol;
        QString downloadSymbol;
    };
    // For each security of a list, another one whose lines cannot be told from its own (their
    // identifying texts are the same, or one's could be read out of the other's line), or -1.
    // Where the format writes no identifying column, every security of a list of several has one.
    std::vector<int> Alike(const QList<Listed> &securities) const;

private:
    enum class Kind { Empty, Date, Time, Number, Name, Symbol, Fixed };
    struct Column
    {
        Kind kind = Kind::Empty;
        QString text;       // of a fixed column
        int separators = 0; // separators a date or time holds
    };
    bool identifies(const QString &identity) const;
    QString patternOf(int column, const QString &identity) const;
    QRegularExpression lineExpression(const QString &identity) const;
    static QStringList fieldsOf(const QRegularExpressionMatch &match, int columns);

    CTextFormat m_format;
    QString m_separator;
    Column m_columns[21];
    int m_lastColumn = 0;        // the last column a line may hold
    int m_lastRequired = 0;      // the last column every line holds
    int m_identityColumn = 0;
    bool m_plainSplit = false;   // cutting at every separator reads every line right
    QRegularExpression m_general;
    QHash<QString, Matcher> m_cached;   // by identity
};
