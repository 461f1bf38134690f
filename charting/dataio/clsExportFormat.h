#pragma once

#include "charting/formats/LinePrinter.h"
#include "charting/formats/PrintBar.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;

// The write-only format of the export control: loads a definition file or the built-in
// layout and prints header blocks and price lines. Column tokens are kept as read (not
// trimmed), the column list keeps 48 characters and cents are a Yes/No switch.
class clsExportFormat
{
public:
    void ReadFile(const QString &path);
    void CreateCVNFormat();

    bool ContainsHeaderLine() const { return m_headerLines > 0; }
    QString FilenameExtention() const { return m_filenameExtension; }
    QString GetName() const { return m_name; }
    QString path() const { return m_path; }
    QStringList columnTokens() const { return m_columns; }
    QString separator() const { return m_separator; }
    int32_t headerLines() const { return m_headerLines; }
    bool amountInCents() const { return m_amountInCents; }
    QString dateFormat() const { return m_dateFormat; }
    int32_t volumeUnits() const { return m_volumeUnits; }

    // False when writing failed or the error handler said to leave.
    bool PrintHeader(QIODevice &out);
    bool PrintLine(QIODevice &out, const PrintBar &bar, const IndexChartTest &isIndex);
    bool PrintLineDo(QIODevice &out, const PrintBar &bar, bool isIndex);
    QByteArray headerText();
    void appendLine(QByteArray &out, const PrintBar &bar, bool isIndex);
    // The printer of the lines, set up: it may print on another thread while the format stays
    // as it is.
    const LinePrinter &linePrinter() { return printer(); }

private:
    LinePrinter &printer();
    QString resolvedSeparator() const;

    QString m_path;
    QString m_name;
    QStringList m_columns;
    QString m_separator;
    int32_t m_headerLines = 0;
    QString m_dateFormat;
    bool m_amountInCents = false;
    QString m_filenameExtension;
    int32_t m_volumeUnits = 0;
    QString m_decimalChar;
    bool m_isCVNFormat = false;
    LinePrinter m_printer;
    bool m_printerReady = false;
};
