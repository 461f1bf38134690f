#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

// Reads the first worksheet of a spreadsheet workbook in the old binary format (.xls).
class XlsWorkbook
{
public:
    XlsWorkbook() = default;
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    bool open(const QString &path);                 // false: errorString() says why
    void close();
    QString errorString() const { return m_errorString; }

    int32_t rowCount() const { return m_rows; }     // of the sheet's used range
    int32_t columnCount() const { return m_columns; }
    // Null for an empty cell; qint64, double or QString; QDate, QDateTime or QTime for dates.
    QVariant cell(int32_t row, int32_t column) const;

    // The sheet as comma-separated text, one line per row ending with CR LF, UTF-8: numbers in
    // the general form with the given decimal symbol, dates as yyyy-mm-dd, fields holding a
    // comma, a quote or a line break in double quotes with their quotes doubled.
    bool saveAsCsv(const QString &path, QChar decimal);

private:
    const void *m_handle = nullptr;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    QString m_errorString;
};
