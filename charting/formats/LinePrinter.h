#pragma once

#include "charting/formats/FormatKeys.h"
#include "charting/formats/PrintBar.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class ErrorScope;
class QIODevice;

// Writes price lines in a format's layout: one field per column, the name in double quotes,
// numbers in the general form, dates by the format's pattern, the separator after every field
// and the last one cut, each line ending with CR LF. Lines are printed as UTF-8, so that no
// letter is lost: the export's file writes them in Windows-1252 while that holds them all
// (ExportFile), and write() puts them into a device line by line in Windows-1252. Shared by
// both printing formats.
class LinePrinter
{
public:
    // Writes printed bytes, in Windows-1252, as one step of a printer's error trap: a short write
    // is reported as a bad file number. False when the trap met an error.
    static bool write(ErrorScope &err, int line, QIODevice &out, const QByteArray &bytes);

    void setColumns(const QStringList &tokens);
    void setSeparator(const QString &separator);             // as printed: already resolved
    // literalSlash: "/" is written as it stands, not as the locale's date separator.
    void setDatePattern(const QString &pattern, bool literalSlash);
    void setDecimal(QChar decimal);
    void setVolumeUnits(int32_t units) { m_volumeUnits = units; }
    int32_t volumeUnits() const { return m_volumeUnits; }

    // The column line followed by headerLines - 1 empty lines, CR LF after each.
    QByteArray header(int32_t headerLines) const;
    // Appends one line. A volume unit of 0 must be caught by the caller.
    void appendLine(QByteArray &out, const PrintBar &bar, bool scaleToCents) const;
    void appendDate(QByteArray &out, QDate date) const;

private:
    enum class DatePart : quint8 {
        Literal, Day, Day2, DayName, DayLongName, Month, Month2, MonthName, MonthLongName,
        Year2, Year4, DayOfYear, Separator
    };
    struct DateSegment
    {
        DatePart part = DatePart::Literal;
        QByteArray literal;
    };

    template <typename Sink>
    void writeDate(Sink &sink, QDate date) const;

    QStringList m_tokens;
    QList<FormatKeys::ColumnToken> m_fields;
    QByteArray m_separator;
    QString m_pattern;
    QList<DateSegment> m_date;
    QByteArray m_dateSeparator = "/";
    QString m_monthNames[12];
    QString m_monthLongNames[12];
    char m_decimal = '.';
    int32_t m_volumeUnits = 1;
};
