/*
 * Writes an .xls file byte by byte. workbookStream() produces the BIFF8 records, first the
 * workbook globals and then the sheet, and makeXlsWorkbook() pads that stream to 512-byte sectors
 * and puts the compound document around it. The layout is fixed: header, FAT in sector 0,
 * directory in sector 1, stream from sector 2 on. The single FAT sector has 128 entries, two of
 * them taken, so the padded stream may fill at most 126 sectors (64512 bytes).
 */
#include "tests/platform/spreadsheet/XlsFixture.h"

#include <QString>
#include <QStringList>

#include <cstring>

namespace {

// Low byte first, as both formats require: 0x0600 goes out as 00 06.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// The length field has 16 bits and a long body is not split into continuation records, so bodies
// must stay small.
void record(QByteArray &out, quint16 type, const QByteArray &body)
{
    put16(out, type);
    put16(out, quint16(body.size()));
    out.append(body);
}

// Opens a part of the stream; the kind is 0x0005 for the globals and 0x0010 for a sheet.
QByteArray bof(quint16 kind)
{
    QByteArray b;
    put16(b, 0x0600);
    put16(b, kind);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 6);
    return b;
}

QByteArray xf(quint16 flags)
{
    QByteArray b;
    put16(b, 0);       // font
    put16(b, 0);       // number format: General
    put16(b, flags);   // type and protection
    b.append(QByteArray(14, '\0'));
    return b;
}

QByteArray workbookStream(const QList<QList<QVariant>> &rows)
{
    // Collects each distinct text once; text cells later store just its position in this list.
    QStringList strings;
    for (const auto &row : rows)
        for (const QVariant &cell : row)
            if (cell.typeId() == QMetaType::QString && !strings.contains(cell.toString()))
                strings.append(cell.toString());

    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    QByteArray codepage;
    put16(codepage, 1200);
    record(globals, 0x0042, codepage);
    // Fifteen style formats come first, then one cell format at index 15, the index that each cell
    // record below refers to.
    for (int i = 0; i < 16; ++i)
        record(globals, 0x00E0, xf(i < 15 ? 0xFFF5 : 0x0001));
    // Filler, so the stream is too large for the mini stream (4096 bytes and more).
    record(globals, 0x00C1, QByteArray(4200, '\0'));

    QByteArray sst;
    put32(sst, quint32(strings.size()));
    put32(sst, quint32(strings.size()));
    for (const QString &s : strings) {
        // The zero byte after the length marks one byte per character, so texts must stay within
        // Latin-1.
        const QByteArray latin = s.toLatin1();
        put16(sst, quint16(latin.size()));
        sst.append('\0');
        sst.append(latin);
    }

    QByteArray sheetName("Sheet1");
    QByteArray boundSheet;
    put32(boundSheet, 0);   // patched below
    boundSheet.append('\0');
    boundSheet.append('\0');
    boundSheet.append(char(sheetName.size()));
    boundSheet.append('\0');
    boundSheet.append(sheetName);
    // Taken before the record is appended; the 4 skips its type and length, so this points at the
    // offset field inside the body.
    const qsizetype boundSheetPos = globals.size() + 4;
    record(globals, 0x0085, boundSheet);
    record(globals, 0x00FC, sst);
    record(globals, 0x000A, QByteArray());

    // The sheet follows the globals directly, so their length is the sheet's offset in the stream.
    const quint32 sheetStart = quint32(globals.size());
    QByteArray sheet;
    record(sheet, 0x0809, bof(0x0010));
    quint16 columns = 0;
    for (const auto &row : rows)
        columns = std::max<quint16>(columns, quint16(row.size()));
    QByteArray dims;
    // First row, last row plus one, first column, last column plus one; rows may differ in length,
    // so the widest one counts.
    put32(dims, 0);
    put32(dims, quint32(rows.size()));
    put16(dims, 0);
    put16(dims, columns);
    put16(dims, 0);
    record(sheet, 0x0200, dims);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &cell = rows[r][c];
            // An invalid value leaves a gap; the other cells keep their places because each record
            // carries its own row and column.
            if (!cell.isValid())
                continue;
            QByteArray body;
            put16(body, quint16(r));
            put16(body, quint16(c));
            put16(body, 15);
            if (cell.typeId() == QMetaType::QString) {
                // The text was collected from these same rows above, so it is always found.
                put32(body, quint32(strings.indexOf(cell.toString())));
                record(sheet, 0x00FD, body);
            } else {
                const double v = cell.toDouble();
                char bytes[8];
                // Copies the number in the machine's own byte order, which fits the file on a
                // little-endian machine.
                std::memcpy(bytes, &v, 8);
                body.append(bytes, 8);
                record(sheet, 0x0203, body);
            }
        }
    }
    record(sheet, 0x000A, QByteArray());

    QByteArray stream = globals + sheet;
    const quint32 pos = sheetStart;
    // Writes the sheet's offset over the four placeholder bytes, low byte first. The length stays
    // the same, so no other position moves.
    for (int i = 0; i < 4; ++i)
        stream[boundSheetPos + i] = char((pos >> (8 * i)) & 0xFF);
    return stream;
}

// An entry has 128 bytes, of which the name may fill the first 64 with its closing zero, so at
// most 31 characters.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint32 size)
{
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) {
        e[2 * i] = char(name[i].unicode() & 0xFF);
        e[2 * i + 1] = char(name[i].unicode() >> 8);
    }
    // Counted in bytes with the closing zero: "Workbook" gives (8 + 1) * 2 = 18. An unused entry
    // has 0.
    const quint16 nameBytes = name.isEmpty() ? 0 : quint16((name.size() + 1) * 2);
    e[64] = char(nameBytes & 0xFF);
    e[65] = char(nameBytes >> 8);
    e[66] = char(type);
    e[67] = 1;   // black
    QByteArray tail;
    put32(tail, 0xFFFFFFFF);   // left sibling
    put32(tail, 0xFFFFFFFF);   // right sibling
    put32(tail, child);
    e.replace(68, 12, tail);
    QByteArray position;
    put32(position, start);
    put32(position, size);
    put32(position, 0);
    e.replace(116, 12, position);
    return e;
}

} // namespace

QByteArray makeXlsWorkbook(const QList<QList<QVariant>> &rows)
{
    constexpr quint32 FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD;
    QByteArray stream = workbookStream(rows);
    // Taken before the padding, since the directory must state the true length.
    const quint32 streamSize = quint32(stream.size());
    // Fills the last sector: 5000 bytes leave 392 over, so 120 zeros are added. The outer
    // remainder adds none when the sector is already full.
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 streamSectors = quint32(stream.size() / 512);

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    // Sector sizes as powers of two: 2^9 = 512 bytes, and 2^6 = 64 for mini sectors.
    put16(header, 9);
    put16(header, 6);
    header.append(QByteArray(6, '\0'));
    put32(header, 0);            // directory sectors (version 3)
    put32(header, 1);            // FAT sectors
    put32(header, 1);            // first directory sector
    put32(header, 0);
    put32(header, 4096);         // mini stream cut-off
    put32(header, EndOfChain);   // no mini FAT
    put32(header, 0);
    put32(header, EndOfChain);   // no DIFAT sectors
    put32(header, 0);
    put32(header, 0);            // DIFAT[0]: the FAT is sector 0
    // The 109 entries bring the header from 76 to exactly 512 bytes, so sector 0 starts right
    // behind it.
    for (int i = 1; i < 109; ++i)
        put32(header, FreeSect);

    QByteArray fat;
    // Entry n names the sector that follows sector n. The first marks the FAT itself, the second
    // ends the one-sector directory.
    put32(fat, FatSect);
    put32(fat, EndOfChain);
    // Part s of the stream lies in sector s + 2, so its successor is s + 3. Three parts give 3, 4
    // and the end mark.
    for (quint32 s = 0; s < streamSectors; ++s)
        put32(fat, s + 1 < streamSectors ? s + 3 : EndOfChain);
    while (fat.size() < 512)
        put32(fat, FreeSect);

    QByteArray directory;
    // The root's child is entry 1, the workbook stream, which starts at sector 2.
    directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    directory += directoryEntry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, streamSize);
    // Two unused entries complete the sector: 4 * 128 = 512.
    directory += directoryEntry(QString(), 0, 0xFFFFFFFF, 0, 0);
    directory += directoryEntry(QString(), 0, 0xFFFFFFFF, 0, 0);

    // This order must match the sector numbers written above.
    return header + fat + directory + stream;
}
