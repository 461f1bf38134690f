/*
 * Opens a workbook with FreeXL, keeps its handle and turns cells into QVariants, which saveAsCsv
 * writes out as text. open comes first: it selects the first sheet and stores the dimensions that
 * cell uses as bounds. A failed open leaves the object closed with the reason in m_errorString.
 */
#include "platform/spreadsheet/XlsWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTime>

#include <freexl.h>

#include <charconv>

XlsWorkbook::~XlsWorkbook()
{
    close();
}

void XlsWorkbook::close()
{
    if (m_handle)
        freexl_close(m_handle);
    // With the handle cleared, a second close does nothing, so the destructor may follow an
    // explicit close.
    m_handle = nullptr;
    m_rows = m_columns = 0;
}

bool XlsWorkbook::open(const QString &path)
{
    // Runs before the path is checked, so even a failed open gives up the workbook held until
    // then.
    close();
    m_errorString.clear();
    if (!QFile::exists(path)) {
        m_errorString = QStringLiteral("File not found: %1").arg(path);
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    const void *handle = nullptr;
    int rc = freexl_open(native.constData(), &handle);
    if (rc != FREEXL_OK) {
        // The handle is not yet in m_handle, so close() would not free it on this path.
        if (handle)
            freexl_close(handle);
        m_errorString = QStringLiteral("Not a readable workbook (FreeXL error %1): %2").arg(rc).arg(path);
        return false;
    }
    m_handle = handle;
    unsigned int sheets = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        // close() leaves m_errorString alone, so the message survives it.
        m_errorString = QStringLiteral("The workbook holds no worksheet: %1").arg(path);
        close();
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        m_errorString = QStringLiteral("The first worksheet cannot be read: %1").arg(path);
        close();
        return false;
    }
    m_rows = static_cast<int32_t>(rows);
    m_columns = columns;
    return true;
}

QVariant XlsWorkbook::cell(int32_t row, int32_t column) const
{
    // Positions count from 0: with 10 rows the last valid row is 9. The check also makes the
    // narrowing casts below lose nothing.
    if (!m_handle || row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return QVariant();
    FreeXL_CellValue value;
    if (freexl_get_cell_value(m_handle, static_cast<unsigned>(row),
                              static_cast<unsigned short>(column), &value) != FREEXL_OK)
        return QVariant();
    switch (value.type) {
    case FREEXL_CELL_INT:
        // Widened to 64 bits, the type that csvField handles as LongLong.
        return QVariant(qint64(value.value.int_value));
    case FREEXL_CELL_DOUBLE:
        return QVariant(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        // fromUtf8 copies the text, so the result stays valid after the workbook is closed.
        return QVariant(QString::fromUtf8(value.value.text_value));
    case FREEXL_CELL_DATE:
        // FreeXL delivers dates as text. Text that does not parse gives an invalid QDate, which
        // csvField writes as an empty field.
        return QVariant(QDate::fromString(QString::fromLatin1(value.value.text_value), Qt::ISODate));
    case FREEXL_CELL_DATETIME:
        return QVariant(QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case FREEXL_CELL_TIME:
        return QVariant(QTime::fromString(QString::fromLatin1(value.value.text_value), Qt::ISODate));
    default:
        return QVariant();
    }
}

namespace {

QString numberText(double value, QChar decimal)
{
    char buffer[40];
    // Independent of the locale. Fifteen significant digits hide binary rounding residue: the sum
    // of 0.1 and 0.2 comes out as 0.3.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         std::chars_format::general, 15);
    // A failed conversion gives empty text.
    QString text = QString::fromLatin1(buffer, ec == std::errc() ? ptr - buffer : 0);
    // Only an exponent is affected: 1e+20 becomes 1E+20.
    text.replace(u'e', u'E');
    if (decimal != u'.')
        text.replace(u'.', decimal);
    return text;
}

QString csvField(const QVariant &value, QChar decimal)
{
    QString text;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        text = QString::number(value.toLongLong());
        break;
    case QMetaType::Double:
        text = numberText(value.toDouble(), decimal);
        break;
    case QMetaType::QDate:
        text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case QMetaType::QTime:
        text = value.toTime().toString(QStringLiteral("HH:mm:ss"));
        break;
    default:
        text = value.toString();
        break;
    }
    // The decimal symbol counts too: with a decimal comma, 1.5 becomes 1,5 and must be quoted to
    // remain one field.
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
        // as well: a"b becomes "a""b".
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

} // namespace

bool XlsWorkbook::saveAsCsv(const QString &path, QChar decimal)
{
    if (!m_handle) {
        m_errorString = QStringLiteral("No workbook is open");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorString = file.errorString();
        return false;
    }
    QByteArray out;
    for (int32_t row = 0; row < m_rows; ++row) {
        QString line;
        for (int32_t column = 0; column < m_columns; ++column) {
            if (column > 0)
                line += u',';
            line += csvField(cell(row, column), decimal);
        }
        out += line.toUtf8();
        out += "\r\n";
        // Writes out whenever more than 1,048,576 bytes have gathered, so a large sheet is not
        // held in memory as a whole.
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                break;
            out.clear();
        }
    }
    // Writes the remainder. QSaveFile remembers an earlier write error, so after the break above
    // the commit cannot succeed.
    if (file.write(out) != out.size() || !file.commit()) {
        m_errorString = file.errorString();
        return false;
    }
    return true;
}
