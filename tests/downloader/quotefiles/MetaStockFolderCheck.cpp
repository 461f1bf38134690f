/*
 * Decodes a MetaStock folder with its own small byte readers and collects every disagreement it
 * meets as a line of text. The index files come first: their rows are compared with one another
 * and reduced to a list of entries. That list then drives the reading of the data files, and a
 * last pass looks for files that no entry accounts for. A problem normally does not stop the
 * check; it returns early only where the lengths or counts of MASTER and EMASTER leave rows that
 * cannot be paired.
 */
#include "MetaStockFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <cstring>

namespace {

// The caller must leave two bytes after the offset (four for u32 and ieee), as a raw pointer read
// has no bounds check.
uint16_t u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
uint32_t u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
// Copying the bytes avoids a misaligned read through a float pointer; they are taken in the host's
// byte order.
float ieee(const QByteArray &b, qsizetype at) { float f; std::memcpy(&f, b.constData() + at, 4); return f; }

// Turns a Microsoft Binary Format float into an IEEE one. The exponent sits in the last byte and
// is biased two higher than in IEEE, hence the subtraction. Bytes 00 00 00 81 give e = 0x7F, then
// 00 00 80 3F, which is 1.0.
float mbfAt(const QByteArray &b, qsizetype at)
{
    const auto *m = reinterpret_cast<const uint8_t *>(b.constData() + at);
    // An exponent byte of zero means the value zero, whatever the mantissa holds.
    if (m[3] == 0)
        return 0.0f;
    const uint8_t e = uint8_t(m[3] - 2);
    // The sign is the top bit of byte 2 in the source but of byte 3 in the result, so the
    // exponent's lowest bit moves into the place it leaves.
    uint8_t i[4] = {m[0], m[1], uint8_t(((e << 7) & 0xFF) | (m[2] & 0x7F)), uint8_t((m[2] & 0x80) | (e >> 1))};
    float f;
    std::memcpy(&f, i, 4);
    return f;
}

// A text that fills its whole field has no terminating NUL, so the width is the limit then.
QString text(const QByteArray &b, qsizetype at, int width)
{
    const QByteArray field = b.mid(at, width);
    const qsizetype nul = field.indexOf('\0');
    return QString::fromLatin1(nul >= 0 ? field.left(nul) : field);
}

bool allBytes(const QByteArray &b, qsizetype at, int width, char value)
{
    for (qsizetype i = at; i < at + width; ++i) {
        if (b.at(i) != value)
            return false;
    }
    return true;
}

// Dates are stored less 19000000: 1050103 becomes 20050103. A stored 0 stays 0, meaning no date,
// instead of turning into 19000000.
int yyyymmdd(double stored)
{
    const int s = int(stored);
    return s == 0 ? 0 : s + 19000000;
}

// One security as the index describes it; rows of MASTER and XMASTER are brought to this same form
// so that one loop can check the data files of both.
struct Entry { QString symbol; int fileNumber; int fields; bool intraday; int first; int last; };

} // namespace

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList CheckMetaStockFolder(const QString &folder)
{
    QStringList problems;
    auto fail = [&problems](const QString &what) { problems.append(what); };
    const QByteArray master = ReadFileBytes(folder + u"/MASTER"_qs);
    const QByteArray emaster = ReadFileBytes(folder + u"/EMASTER"_qs);
    // Existence is asked separately because a missing file and an empty one both read as no bytes.
    const bool hasX = QFile::exists(folder + u"/XMASTER"_qs);
    const QByteArray xmaster = ReadFileBytes(folder + u"/XMASTER"_qs);
    QList<Entry> entries;

    if (master.size() % 53 != 0 || emaster.size() % 192 != 0) {
        // The records cannot be told apart: reading on would go past the files' ends.
        fail(u"index file length is not whole records"_qs);
        return problems;
    }
    // Record 0 is the header, so 265 bytes are 5 records and 4 securities. A missing or empty
    // MASTER gives -1, which skips the header checks and the row loop.
    const int n = int(master.size() / 53) - 1;
    if (n >= 0) {
        if (u16(master, 0) != n || u16(master, 2) != n)
            fail(u"MASTER header counts %1/%2, records %3"_qs.arg(u16(master, 0)).arg(u16(master, 2)).arg(n));
        if (master.at(52) != 0 || !allBytes(master, 4, 48, 0))
            fail(u"MASTER header comment not empty"_qs);
        if (emaster.size() / 192 - 1 != n) {
            // No row of one has its fellow in the other to be compared with.
            fail(u"EMASTER counts differ from MASTER"_qs);
            return problems;
        }
        // Equal record counts are settled by now, so the row loop can use one index for both files
        // without passing the end of either.
        if (u16(emaster, 0) != n || u16(emaster, 2) != n)
            fail(u"EMASTER counts differ from MASTER"_qs);
        // 4 bytes of counts, 49 zeros and 139 blanks make up the 192-byte header.
        if (!allBytes(emaster, 4, 49, 0) || !allBytes(emaster, 53, 139, ' '))
            fail(u"EMASTER header bytes"_qs);
    }
    for (int i = 0; i < n; ++i) {
        const qsizetype m = 53 * (i + 1), e = 192 * (i + 1);
        const QString where = u"row %1: "_qs.arg(i);
        if (uint8_t(master.at(m + 1)) != 0x65 || master.at(m + 2) != 0 || master.at(m + 3) != 28
            || !allBytes(master, m + 5, 2, 0) || !allBytes(master, m + 23, 2, 0) || master.at(m + 35) != 0
            || !allBytes(master, m + 51, 2, 0))
            fail(where + u"MASTER fixed bytes"_qs);
        if (emaster.mid(e, 2) != "66" || uint8_t(emaster.at(e + 7)) != 0xFF || !allBytes(emaster, e + 3, 3, 0)
            || !allBytes(emaster, e + 8, 3, 0) || !allBytes(emaster, e + 48, 12, 0) || !allBytes(emaster, e + 88, 51, 0))
            fail(where + u"EMASTER fixed bytes"_qs);
        // The same facts lie at different offsets in the two files: file number, field count,
        // symbol and the period letter among them.
        if (uint8_t(master.at(m)) != uint8_t(emaster.at(e + 2)) || master.at(m + 4) != emaster.at(e + 6)
            || text(master, m + 36, 15) != text(emaster, e + 11, 15) || master.at(m + 33) != emaster.at(e + 60)
            || master.at(m + 34) != emaster.at(e + 62))
            fail(where + u"MASTER and EMASTER disagree"_qs);
        // MASTER keeps its dates as MBF floats and EMASTER as IEEE floats, so both are brought to
        // yyyymmdd before they are compared.
        const int firstM = yyyymmdd(mbfAt(master, m + 25)), lastM = yyyymmdd(mbfAt(master, m + 29));
        if (firstM != yyyymmdd(ieee(emaster, e + 64)) || lastM != yyyymmdd(ieee(emaster, e + 72)))
            fail(where + u"MASTER and EMASTER dates disagree"_qs);
        entries.append({text(master, m + 36, 15), uint8_t(master.at(m)), master.at(m + 4), master.at(m + 33) == 'I',
                        firstM, lastM});
    }
    if (hasX) {
        // A MASTER row has a single byte for the file number, so XMASTER is expected only once
        // MASTER is full with 255 securities.
        if (n != 255)
            fail(u"XMASTER while MASTER holds %1"_qs.arg(n));
        const int x = int(xmaster.size() / 150) - 1;
        if (xmaster.size() % 150 != 0 || x < 1)
            fail(u"XMASTER length"_qs);
        if (xmaster.left(10) != QByteArray("\x5D\xFE\x58\x4D\xC8\x00\x46\x98\x98\x4B", 10))
            fail(u"XMASTER magic"_qs);
        if (int(u32(xmaster, 10)) != x || int(u32(xmaster, 14)) != x)
            fail(u"XMASTER counts %1, records %2"_qs.arg(u32(xmaster, 10)).arg(x));
        for (int i = 0; i < x; ++i) {
            const qsizetype r = 150 * (i + 1);
            if (xmaster.at(r) != 1 || xmaster.at(r + 64) != 0 || xmaster.at(r + 69) != 0
                || !allBytes(xmaster, r + 71, 37, 0) || !allBytes(xmaster, r + 112, 4, 0)
                || !allBytes(xmaster, r + 120, 4, 0) || !allBytes(xmaster, r + 132, 18, 0))
                fail(u"XMASTER record %1 fixed bytes"_qs.arg(i));
            // The field count is the number of bits set in the mask: 0x87 has four, 0x9F six. A
            // mask not listed gives 0, which the data file loop reports through its zero length.
            const uint8_t set = uint8_t(xmaster.at(r + 70));
            const int fields = set == 0xFF ? 8 : (set == 0x7F || set == 0xBF) ? 7 : (set == 0x3F || set == 0x9F) ? 6
                : set == 0x1F ? 5 : set == 0x87 ? 4 : 0;
            // XMASTER holds its dates as whole yyyymmdd integers, so they are not converted.
            entries.append({text(xmaster, r + 1, 15), int(u32(xmaster, r + 65)), fields, xmaster.at(r + 62) == 'I',
                            int(u32(xmaster, r + 108)), int(u32(xmaster, r + 116))});
            if (entries.last().fileNumber < 256)
                fail(u"XMASTER file number below 256"_qs);
        }
    }

    QSet<QString> expectedFiles;
    QSet<int> numbers;
    for (const Entry &entry : entries) {
        const QString where = u"%1 (F%2): "_qs.arg(entry.symbol).arg(entry.fileNumber);
        // The set spans both index files, so a number shared between MASTER and XMASTER is caught
        // too.
        if (numbers.contains(entry.fileNumber))
            fail(where + u"file number used twice"_qs);
        numbers.insert(entry.fileNumber);
        // File 255 is F255.DAT and file 256 is F256.MWD.
        const QString name = u"F%1.%2"_qs.arg(entry.fileNumber).arg(entry.fileNumber > 255 ? u"MWD"_qs : u"DAT"_qs);
        expectedFiles.insert(name);
        const QByteArray data = ReadFileBytes(folder + u'/' + name);
        const int length = 4 * entry.fields;
        // The zero length must be tested before the remainder is taken, or the division would be
        // by zero.
        if (data.isEmpty() || length == 0 || data.size() % length != 0) {
            fail(where + u"data file missing or cut"_qs);
            continue;
        }
        // The header takes one record's space: 112 bytes at 28 each are 4 slots and 3 records, and
        // the header's count must then be 4.
        const int records = int(data.size() / length) - 1;
        if (u16(data, 2) != records + 1 || u16(data, 0) != 0 || !allBytes(data, 4, length - 4, 0))
            fail(where + u"data header %1 for %2 records"_qs.arg(u16(data, 2)).arg(records));
        int previous = 0;
        for (int r = 1; r <= records; ++r) {
            const int date = yyyymmdd(mbfAt(data, qsizetype(r) * length));
            // Equal dates pass, so a day may have several bars; their times are not compared.
            if (date < previous)
                fail(where + u"records out of order"_qs);
            previous = date;
        }
        // Without records both dates are 0, and the index must say 0 as well.
        const int first = records > 0 ? yyyymmdd(mbfAt(data, length)) : 0;
        const int last = records > 0 ? yyyymmdd(mbfAt(data, qsizetype(records) * length)) : 0;
        if (first != entry.first || last != entry.last)
            fail(where + u"index dates %1-%2, data %3-%4"_qs.arg(entry.first).arg(entry.last).arg(first).arg(last));
    }
    const QStringList dataFiles = QDir(folder).entryList({u"F*.DAT"_qs, u"F*.MWD"_qs, u"f*.dat"_qs, u"f*.mwd"_qs},
                                                         QDir::Files);
    for (const QString &file : dataFiles) {
        // The lookup is case-sensitive though the patterns take both cases, so f1.dat is a stray
        // even where F1.DAT is expected.
        if (!expectedFiles.contains(file))
            fail(u"stray data file "_qs + file);
    }
    for (const QString &temp : {u"MASTER_"_qs, u"EMASTER_"_qs, u"XMASTER_"_qs, u"DelFile"_qs}) {
        if (QFile::exists(folder + u'/' + temp))
            fail(u"temporary file left: "_qs + temp);
    }
    // Rewritten data files are copied to their own name with "~" added, and who writes the copy
    // is kept beside it.
    for (const QString &temp : QDir(folder).entryList({u"F*.DAT~"_qs, u"F*.MWD~"_qs, u"f*.dat~"_qs, u"f*.mwd~"_qs,
                                                       u"F*.DAT~writer"_qs, u"F*.MWD~writer"_qs, u"f*.dat~writer"_qs,
                                                       u"f*.mwd~writer"_qs},
                                                      QDir::Files))
        fail(u"temporary file left: "_qs + temp);
    return problems;
}
