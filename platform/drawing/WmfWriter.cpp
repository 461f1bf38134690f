/*
 * Builds the whole metafile in memory and puts it on disk in one step. The picture becomes a
 * bitmap first, because its size enters both the stretch record and the header. The drawing
 * records are then gathered in a buffer of their own, and the header, which states their total
 * length, is made once that is known. Numbers are written little-endian throughout.
 */
#include "platform/drawing/WmfWriter.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QSaveFile>

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint16 kTwipsPerInch = 1440;
constexpr quint16 kSetMapMode = 0x0103;
constexpr quint16 kSetWindowOrg = 0x020B;
constexpr quint16 kSetWindowExt = 0x020C;
constexpr quint16 kStretchDib = 0x0F43;
constexpr quint16 kAnisotropic = 8;
constexpr quint32 kSourceCopy = 0x00CC0020;

// A 24-bit bottom-up bitmap with its info header.
QByteArray dib(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
    const int rowBytes = (image.width() * 3 + 3) & ~3;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(image.width()) << qint32(image.height()) << quint16(1) << quint16(24)
        << quint32(0) << quint32(rowBytes * image.height()) << qint32(3780) << qint32(3780) << quint32(0)
        << quint32(0);
    QByteArray row(rowBytes, '\0');
    // A positive height in the info header means bottom-up, so the last scan line goes first.
    for (int y = image.height() - 1; y >= 0; --y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // The image has red first, the bitmap blue first.
            row[3 * x] = char(line[3 * x + 2]);
            row[3 * x + 1] = char(line[3 * x + 1]);
            row[3 * x + 2] = char(line[3 * x]);
        }
        out.writeRawData(row.constData(), rowBytes);
    }
    return bytes;
}

} // namespace

bool WmfWriter::writeImage(const QString &path, const QImage &image, int widthTwips, int heightTwips)
{
    // The sizes are written as signed 16-bit fields, hence the limit.
    if (image.isNull() || widthTwips <= 0 || heightTwips <= 0 || widthTwips > 32767 || heightTwips > 32767
        || image.width() > 32767 || image.height() > 32767)
        return false;
    const QByteArray bitmap = dib(image);
    QByteArray records;
    QDataStream out(&records, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(4) << kSetMapMode << kAnisotropic;
    out << quint32(5) << kSetWindowOrg << qint16(0) << qint16(0);
    out << quint32(5) << kSetWindowExt << qint16(heightTwips) << qint16(widthTwips);
    // Record sizes count 16-bit words: 6 bytes of size and function, 4 of raster operation, 2 of
    // usage, 16 of coordinates, then the bitmap. A 2 by 2 picture has a bitmap of 56 bytes and
    // gives 42 words.
    const quint32 stretchWords = quint32((6 + 4 + 2 + 16 + bitmap.size()) / 2);
    out << stretchWords << kStretchDib << kSourceCopy << quint16(0) << qint16(image.height())
        << qint16(image.width()) << qint16(0) << qint16(0) << qint16(heightTwips) << qint16(widthTwips)
        << qint16(0) << qint16(0);
    out.writeRawData(bitmap.constData(), int(bitmap.size()));
    out << quint32(3) << quint16(0);

    QByteArray file;
    QDataStream head(&file, QIODevice::WriteOnly);
    head.setByteOrder(QDataStream::LittleEndian);
    // The placeable header, its checksum the XOR of its first ten words.
    const quint16 words[10] = {quint16(kPlaceableKey & 0xFFFF), quint16(kPlaceableKey >> 16), 0, 0, 0,
                               quint16(widthTwips), quint16(heightTwips), kTwipsPerInch, 0, 0};
    quint16 checksum = 0;
    for (quint16 word : words) {
        head << word;
        checksum ^= word;
    }
    head << checksum;
    // The 18 bytes are the standard header written next; the placeable header before it is not
    // counted.
    const quint32 totalWords = quint32((18 + records.size()) / 2);
    head << quint16(1) << quint16(9) << quint16(0x0300) << totalWords << quint16(0) << stretchWords << quint16(0);
    file.append(records);

    QSaveFile saved(path);
    if (!saved.open(QIODevice::WriteOnly) || saved.write(file) != file.size())
        return false;
    // Only the commit replaces a file already at the path; a return before it leaves that file as
    // it was.
    return saved.commit();
}
