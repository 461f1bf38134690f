/*
 * Writes a table of strings as a one-sheet workbook through libxlsxwriter. write creates the book
 * and the sheet, lets isPlainNumber decide how each cell is stored and stops at the first cell
 * that fails. Once the book exists, every way out closes it, because closing both produces the
 * file and frees the book.
 */
#include "platform/spreadsheet/XlsxWriter.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString errorText(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

} // namespace

bool XlsxWriter::isPlainNumber(const QString &text)
{
    // At most 15 digits are allowed on each side of the point. -12 and 0.5 match, while 007, +3,
    // .5 and 1e5 do not and so keep their exact form as text.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,15})?$"));
    return number.match(text).hasMatch();
}

bool XlsxWriter::write(const QString &path, const QString &sheetName,
                       const QList<QStringList> &rows, QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    if (!book) {
        setError(error, QStringLiteral("The workbook could not be created."));
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.constData());
    if (!sheet) {
        workbook_close(book);
        setError(error, QStringLiteral("The sheet could not be added."));
        return false;
    }
    lxw_error result = LXW_NO_ERROR;
    for (qsizetype r = 0; r < rows.size() && result == LXW_NO_ERROR; ++r) {
        const QStringList &row = rows.at(r);
        for (qsizetype c = 0; c < row.size() && result == LXW_NO_ERROR; ++c) {
            const QString &text = row.at(c);
            // No cell is written for empty text, but c still advances, so later cells keep their
            // columns.
            if (text.isEmpty())
                continue;
            const auto rowIndex = static_cast<lxw_row_t>(r);
            const auto colIndex = static_cast<lxw_col_t>(c);
            if (isPlainNumber(text)) {
                result = worksheet_write_number(sheet, rowIndex, colIndex, text.toDouble(), nullptr);
            } else {
                const QByteArray utf8 = text.toUtf8();
                result = worksheet_write_string(sheet, rowIndex, colIndex, utf8.constData(), nullptr);
            }
        }
    }
    const lxw_error closed = workbook_close(book);
    // A cell error is reported ahead of a closing error, as it came first.
    if (result != LXW_NO_ERROR) {
        setError(error, errorText(result));
        return false;
    }
    if (closed != LXW_NO_ERROR) {
        setError(error, errorText(closed));
        return false;
    }
    return true;
}
