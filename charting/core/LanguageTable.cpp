/*
 * Merges fragment files into one map from id to text and turns that map into the bytes of the
 * table. readFragments passes the files of a folder through readFragment into the same map, so a
 * clash between two files is caught like one within a file. build puts the two header lines before
 * the texts and hands them to encode.
 */
#include "charting/core/LanguageTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LanguageTable {

bool readFragment(const QString &path, QMap<int, QString> &texts, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QString content = QString::fromUtf8(file.readAll());
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines and lines starting with # are skipped but still count for the line number in
        // a message.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        // Without a tab ok stays false, so the line is refused below.
        const int id = tab < 0 ? 0 : line.left(tab).toInt(&ok);
        const QString where = QFileInfo(path).fileName() + u':' + QString::number(i + 1);
        if (!ok || id < 1) {
            if (error)
                *error = where + QStringLiteral(": expected id<TAB>text");
            return false;
        }
        const QString text = line.mid(tab + 1);
        const auto found = texts.constFind(id);
        // The same id with the same text may appear again; only a different text is refused.
        if (found != texts.constEnd() && *found != text) {
            if (error)
                *error = where + QStringLiteral(": id ") + QString::number(id)
                    + QStringLiteral(" already holds \"") + *found + u'"';
            return false;
        }
        texts.insert(id, text);
    }
    return true;
}

bool readFragments(const QString &folder, QMap<int, QString> &texts, QString *error)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!readFragment(dir.filePath(name), texts, error))
            return false;
    }
    return true;
}

QByteArray encode(const QList<QStringList> &lines)
{
    QByteArray bytes;
    for (const QStringList &cells : lines) {
        const QString line = cells.join(u'\t') + QStringLiteral("\r\n");
        for (const QChar c : line) {
            // Low byte first: A (0x0041) is written as 41 00.
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    return bytes;
}

QByteArray build(const QMap<int, QString> &texts)
{
    QList<QStringList> lines;
    lines.append({QStringLiteral("ID"), QStringLiteral("English")});
    // The id cell stays empty so that 0409 stands in the English column.
    lines.append({QString(), QStringLiteral("0409")});
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        lines.append({QString::number(it.key()), it.value()});
    return encode(lines);
}

} // namespace LanguageTable
