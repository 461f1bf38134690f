/*
 * Turns a report's date or caption into a file name, sorts chosen names by their ending and writes
 * rows as comma-separated text, which writeCsv takes whole from csvText before saving.
 */
#include "charting/windows/ReportFile.h"

#include "platform/runtime/OleDate.h"

#include <QSaveFile>

namespace ReportFile {

QString defaultName(double reportDate, const QString &caption)
{
    if (reportDate == 0) {
        // A caption may hold dates with "/" and other characters no file name takes.
        QString name = caption;
        for (QChar &c : name)
            if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
                c = u'-';
        return name.trimmed();
    }
    return OleDate::toDate(reportDate).toString(QStringLiteral("yyyyMMdd"));
}

Kind kindOfName(const QString &fileName)
{
    if (fileName.size() < 4)
        return Kind::TooShort;
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return Kind::Csv;
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return Kind::Workbook;
    return Kind::Other;
}

QString folderOfName(const QString &fileName)
{
    // The separator looked for is "/": "a/b.csv" gives "a/", and "b.csv" gives an empty text.
    const qsizetype slash = fileName.lastIndexOf(u'/');
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QByteArray csvText(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        for (QString field : row) {
            // The field 5" box is written as "5"" box", with its trailing comma.
            field.replace(u'"', QStringLiteral("\"\""));
            text += u'"' + field + QStringLiteral("\",");
        }
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

bool writeCsv(const QString &fileName, const QList<QStringList> &rows, QString *error)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure at one
    // of the three steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csvText(rows)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace ReportFile
