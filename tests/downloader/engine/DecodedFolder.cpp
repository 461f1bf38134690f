/*
 * Turns a folder tree into lists of text records, reads such lists back from their kept form, and
 * reports where two of them part. DecodeFolder walks the tree and hands each file's bytes to
 * decodeFile, which picks a decoder by the file's name; index and price records then go through
 * the small field formatters. DescribeDifferences compares plain strings position by position, so
 * a change to any record's wording or number format also changes what a kept text must hold.
 */
#include "DecodedFolder.h"

#include "platform/metastock/MetaStockBytes.h"
#include "downloader/quotefiles/TextFileIndex.h"
#include "platform/metastock/MetaStockFields.h"
#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sstream>

namespace {

using namespace MetaStockBytes;

QString number(float value)
{
    // Nine significant digits are enough to tell any two different floats apart, so equal text
    // means an equal value: 0.1f reads 0.100000001.
    return QString::number(double(value), 'g', 9);
}

QString mbf(const uint8_t *p)
{
    return number(MetaStockFields::MbfToIeee(p));
}

QString text(const uint8_t *p, int width)
{
    // The quotes show where the field begins and ends, so an empty one still reads as ''.
    return u'\'' + getText(p, width) + u'\'';
}

// The index records of the three index files; record 0 is the file's header.
QString masterRecord(const uint8_t *r)
{
    // The two dates are Microsoft binary floats here, unlike in the other two indexes. The
    // furthest byte read is 49, the end of the symbol, so a record of 53 bytes is long enough.
    return QStringLiteral("F%1 fields=%2 name=%3 first=%4 last=%5 period=%6 interval=%7 symbol=%8")
        .arg(int(r[0])).arg(int(r[4])).arg(text(r + 7, 16), mbf(r + 25), mbf(r + 29), QString(QChar(char16_t(r[33]))))
        .arg(int(r[34])).arg(text(r + 36, 14));
}

QString emasterRecord(const uint8_t *r)
{
    // The dates are read with getFloat and not through mbf. The long name takes 53 bytes from 139,
    // which ends exactly at the record's 192, so a shorter record must not get here.
    return QStringLiteral("F%1 fields=%2 symbol=%3 name=%4 period=%5 interval=%6 first=%7 last=%8 long=%9")
        .arg(int(r[2])).arg(int(r[6])).arg(text(r + 11, 14), text(r + 32, 16), QString(QChar(char16_t(r[60]))))
        .arg(int(r[62])).arg(number(getFloat(r + 64)), number(getFloat(r + 72)), text(r + 139, 53));
}

QString xmasterRecord(const uint8_t *r)
{
    // The file number takes four bytes here, where the other two decoders read one, and the dates
    // are signed integers instead of floats.
    return QStringLiteral("F%1 symbol=%2 name=%3 period=%4 interval=%5 fieldset=%6 first=%7 last=%8")
        .arg(getU32(r + 65)).arg(text(r + 1, 15), text(r + 16, 46), QString(QChar(char16_t(r[62]))))
        .arg(int(r[63])).arg(int(r[70])).arg(int32_t(getU32(r + 108))).arg(int32_t(getU32(r + 116)));
}

QStringList indexRecords(const QByteArray &bytes, int length, QString (*decode)(const uint8_t *))
{
    QStringList records;
    // The step is the record length, which must be above zero for the loop to end. A MASTER of 106
    // bytes gives a header at 0 and one decoded record at 53.
    for (qsizetype at = 0; at < bytes.size(); at += length) {
        const QByteArray record = bytes.mid(at, length);
        const auto *r = reinterpret_cast<const uint8_t *>(record.constData());
        // A tail shorter than a record takes the header's path, because the decoders read at fixed
        // offsets and would run past its end. The hex that follows keeps bytes without a decoded
        // field in the comparison.
        const QString fields = at == 0 || record.size() < length ? QStringLiteral("header") : decode(r);
        records << fields + QStringLiteral(" | ") + QString::fromLatin1(record.toHex());
    }
    return records;
}

// A data file: a header record (record count, last record) and price records of four-byte
// Microsoft binary floats, as long as the header's count says.
QStringList dataRecords(const QByteArray &bytes)
{
    const auto *all = reinterpret_cast<const uint8_t *>(bytes.constData());
    const int last = bytes.size() >= 4 ? getU16(all + 2) : 0;
    // The last record number counts the header, so size divided by it is the record length: 84
    // bytes with last 3 give 28, that is seven floats a record and two price records. A zero, a
    // remainder or a length that is no multiple of four leaves the file as hex; past this check
    // the length is at least 4, so both loops below advance.
    if (last <= 0 || bytes.size() % last != 0 || (bytes.size() / last) % 4 != 0)
        return {QStringLiteral("unreadable | ") + QString::fromLatin1(bytes.toHex())};
    const qsizetype length = bytes.size() / last;
    QStringList records{QStringLiteral("header count=%1 last=%2 | %3")
                            .arg(getU16(all)).arg(last).arg(QString::fromLatin1(bytes.left(length).toHex()))};
    for (qsizetype at = length; at < bytes.size(); at += length) {
        QStringList fields;
        for (qsizetype field = 0; field < length; field += 4)
            fields << mbf(all + at + field);
        records << fields.join(u',');
    }
    return records;
}

QStringList decodeFile(const QString &name, const QByteArray &bytes)
{
    // Upper case makes the choice independent of how the file system spells the name.
    const QString upper = name.toUpper();
    if (upper == u"MASTER")
        return indexRecords(bytes, 53, masterRecord);
    if (upper == u"EMASTER")
        return indexRecords(bytes, 192, emasterRecord);
    if (upper == u"XMASTER")
        return indexRecords(bytes, 150, xmasterRecord);
    if (upper.startsWith(u'F') && (upper.endsWith(u".DAT") || upper.endsWith(u".MWD")))
        return dataRecords(bytes);
    // Latin-1 maps each byte to one character, so no byte is lost. A file ending in a newline
    // yields an empty last record.
    QStringList lines = QString::fromLatin1(bytes).split(u'\n');
    for (QString &line : lines)
        line.replace(u'\r', QStringLiteral("\\r"));
    return lines;
}

} // namespace

DecodedFolder DecodeFolder(const QString &root)
{
    DecodedFolder folder;
    // Hidden files count too. The order of the walk does not matter, as the map sorts by relative
    // path.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QString relative = QDir(root).relativeFilePath(path);
        folder[relative] = file.open(QIODevice::ReadOnly) ? decodeFile(QFileInfo(path).fileName(), file.readAll())
                                                          : QStringList{QStringLiteral("unreadable")};
        // A last-date file's fourth line is the identity of its text file (device, inode, times),
        // other on every run: it reads as whether it names that file as it now is.
        const QFileInfo info(path);
        // Line four is index 3, hence the size check before it is touched.
        if (info.path().endsWith(QStringLiteral("/tk_ld")) && path.endsWith(QStringLiteral(".ld"))
            && folder[relative].size() > 3) {
            // Six characters are "/tk_ld" and three are ".ld": X/tk_ld/a.txt.ld belongs to
            // X/a.txt.
            const QString textFile = info.path().chopped(6) + u'/' + info.fileName().chopped(3);
            const QString stamp = QString::fromLatin1(TextFileIndex::StampOf(FileWrites::IdentityOf(textFile)));
            QString &line = folder[relative][3];
            // decodeFile has already turned the carriage return into a visible \r, so the stamp is
            // compared with that ending.
            line = line == stamp + QStringLiteral("\\r") ? QStringLiteral("<the text file's identity>\\r")
                                                       : QStringLiteral("<another identity> ") + line;
        }
    }
    return folder;
}

DecodedFolder ParseDecodedFolder(const QString &text)
{
    DecodedFolder folder;
    QStringList *records = nullptr;
    QStringList lines = text.split(u'\n');
    // Only the one empty piece after the final newline goes. "== a\nx\n\n" still gives the records
    // "x" and "", as decodeFile produces for a text ending in a newline.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(u"== ")) {
            // The heading creates the entry, so a file without records is still present. The
            // pointer stays good because nothing is inserted before the next heading replaces it;
            // lines ahead of the first heading are dropped.
            records = &folder[line.mid(3)];
        } else if (records) {
            records->append(line);
        }
    }
    return folder;
}

std::string DescribeDifferences(const DecodedFolder &expected, const DecodedFolder &found, int limit)
{
    std::ostringstream out;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!found.contains(it.key()))
            out << it.key().toStdString() << ": missing\n";
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (!expected.contains(it.key())) {
            out << it.key().toStdString() << ": not expected\n";
            continue;
        }
        const QStringList &want = expected[it.key()];
        const QStringList &have = it.value();
        int listed = 0;
        // The limit counts differences, not records looked at, and starts anew for each file.
        for (qsizetype r = 0; r < std::max(want.size(), have.size()) && listed < limit; ++r) {
            if (want.value(r, QStringLiteral("<none>")) == have.value(r, QStringLiteral("<none>")))
                continue;
            ++listed;
            out << it.key().toStdString() << " record " << r << ": expected "
                << want.value(r, QStringLiteral("<none>")).toStdString() << ", found "
                << have.value(r, QStringLiteral("<none>")).toStdString() << '\n';
        }
        if (want.size() != have.size())
            out << it.key().toStdString() << ": " << want.size() << " records expected, " << have.size() << " found\n";
    }
    return out.str();
}
