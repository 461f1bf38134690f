/*
 * Builds what the text-file tests read: price files and folders under a temporary root, format
 * definitions under the program folder, and the Options and Charts rows that point at them. A
 * chart row holds a path relative to the root, so a test passes the same relative path to the file
 * writer and the row writer.
 */
#include "tests/charting/datasources/outside/TextFileFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TextFileFixture::writeFile(const QString &relative, const QStringList &lines)
{
    const QString path = root.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method must return
    // the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString &line : lines)
        file.write((line + QStringLiteral("\r\n")).toUtf8());
    return path;
}

void TextFileFixture::makeFolder(const QString &relative)
{
    QDir().mkpath(root.filePath(relative));
}

void TextFileFixture::writeFormat(const QString &folder, const QString &name, const QStringList &settings)
{
    const QString dir = env.programDir() + u'/' + folder;
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\r\n");
    for (const QString &line : settings)
        file.write((line + QStringLiteral("\r\n")).toUtf8());
}

void TextFileFixture::setOptions(const QVariant &rootFolder, const QVariant &format)
{
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = ?"_qs, {rootFolder, format}));
}

int32_t TextFileFixture::addTextChart(const QString &relativePath)
{
    const int32_t id = t.addChart(u"T"_qs + QString::number(chartRows() + 1), QString(), 4);
    EXPECT_FALSE(t.db()->execute(u"UPDATE Charts SET sTEXTPath = ? WHERE nChartID = ?"_qs, {relativePath, id}));
    return id;
}

// Close 3 on 02/01/2020 for code A gives "A,A Ltd,02/01/2020,3,4,2,3,1000": high and low lie one
// above and below.
QString cvnLine(const QString &code, const QString &date, double close, double volume)
{
    return u"%1,%1 Ltd,%2,%3,%4,%5,%6,%7"_qs.arg(code, date)
        .arg(close)
        .arg(close + 1)
        .arg(close - 1)
        .arg(close)
        .arg(volume);
}
