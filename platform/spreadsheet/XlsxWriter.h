#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes a table of cell texts as a spreadsheet workbook (.xlsx) with one sheet, so a report
// grid can be opened by spreadsheet programs. Texts that are plain decimal numbers are written
// as numbers, everything else as text.
class XlsxWriter
{
public:
    // Rows from the top; each row's cells from the left. False with the reason when the file
    // cannot be written (the old file may then be gone).
    static bool write(const QString &path, const QString &sheetName,
                      const QList<QStringList> &rows, QString *error = nullptr);
    // True when the text is written as a number: an optional minus, digits without a leading
    // zero (unless alone), an optional point with digits.
    static bool isPlainNumber(const QString &text);
};
