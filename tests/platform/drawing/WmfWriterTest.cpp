#include "platform/drawing/WmfWriter.h"

#include "tests/support/TestEnvironment.h"

#include <QDataStream>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The file a reader sees: the placeable header with its frame and checksum, the standard header
// whose size counts every word, and the bitmap record's pixels bottom-up in blue, green, red.
TEST(WmfWriterTest, PlaceableFileCarriesTheFrameAndThePicture)
{
    TestEnvironment env;
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    const QString path = env.path() + QStringLiteral("/page.wmf");
    ASSERT_TRUE(WmfWriter::writeImage(path, image, 15840, 12240));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 key = 0;
    quint16 handle = 0;
    qint16 left = 0, top = 0, right = 0, bottom = 0;
    quint16 inch = 0, checksum = 0;
    quint32 reserved = 0;
    in >> key >> handle >> left >> top >> right >> bottom >> inch >> reserved >> checksum;
    EXPECT_EQ(key, 0x9AC6CDD7u);
    EXPECT_EQ(right, 15840);
    EXPECT_EQ(bottom, 12240);
    EXPECT_EQ(inch, 1440);
    quint16 expected = 0;
    for (int i = 0; i < 10; ++i)
        expected ^= quint16(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8));
    EXPECT_EQ(checksum, expected);
    quint16 type = 0, headerWords = 0, version = 0;
    quint32 totalWords = 0;
    in >> type >> headerWords >> version >> totalWords;
    EXPECT_EQ(type, 1);
    EXPECT_EQ(headerWords, 9);
    EXPECT_EQ(qint64(totalWords) * 2 + 22, bytes.size());
    // The last record is the end record; the bottom row of the bitmap comes first, so the red
    // pixel of the top row opens the last row of pixels.
    EXPECT_EQ(bytes.right(6), QByteArray::fromHex("030000000000"));
    const QByteArray lastRow = bytes.mid(bytes.size() - 6 - 12, 3);
    EXPECT_EQ(lastRow, QByteArray::fromHex("0000ff"));

    EXPECT_FALSE(WmfWriter::writeImage(path, image, 40000, 100));
    EXPECT_FALSE(WmfWriter::writeImage(path, QImage(), 100, 100));
}

} // namespace
