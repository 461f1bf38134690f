#include "downloader/quotefiles/TextHelpers.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TextHelpers;

namespace {

QStringList split(const char *text, const char *separator, int *count = nullptr)
{
    CStringArrayEx array;
    const int found = SplitText(QString::fromLatin1(text), array, QString::fromLatin1(separator));
    if (count)
        *count = found;
    return array;
}

QStringList tokenize(const char *text, const char *separator)
{
    CStringArrayEx array;
    TokenizeText(QString::fromLatin1(text), array, QString::fromLatin1(separator));
    return array;
}

TEST(TextHelpersTest, NumbersAsTheCLibraryReadsThem)
{
    EXPECT_EQ(IntToText(7, true), u"07"_qs);
    EXPECT_EQ(IntToText(-5, true), u"-5"_qs);
    EXPECT_EQ(IntToText(2010), u"2010"_qs);
    EXPECT_EQ(TextToInt(u"  -12ab"_qs), -12);
    EXPECT_EQ(TextToInt(u"x1"_qs), 0);
    EXPECT_DOUBLE_EQ(TextToDouble(u" 10.5xyz"_qs), 10.5);
    EXPECT_DOUBLE_EQ(TextToDouble(u"-.25"_qs), -0.25);
    EXPECT_DOUBLE_EQ(TextToDouble(u"1e3,"_qs), 1000.0);
    EXPECT_DOUBLE_EQ(TextToDouble(u"10,5"_qs), 10.0);
    EXPECT_DOUBLE_EQ(TextToDouble(u"abc"_qs), 0.0);
    EXPECT_EQ(TodayText().size(), 8);
}

TEST(TextHelpersTest, SplitTextKeepsTheOldSeparatorQuirks)
{
    struct Case { const char *text, *separator; QStringList pieces; int count; };
    const Case cases[] = {
        {"a,b,,c", ",", {u"a"_qs, u"b"_qs, u",c"_qs}, 2},
        {"a,b,", ",", {u"a"_qs, u"b"_qs}, 2},
        {"abc", ",", {u"abc"_qs}, 0},
        {"", ",", {QString()}, 0},
        {",", ",", {u","_qs}, 0},
        {",a,b", ",", {u"a"_qs, u"b"_qs}, 2},
        {"x\\Ly\\Lz", "\\L", {u"x"_qs, u"y"_qs, u"z"_qs}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int count = -1;
        EXPECT_EQ(split(c.text, c.separator, &count), c.pieces);
        EXPECT_EQ(count, c.count);
    }
    CStringArrayEx array;
    array.Add(u"kept"_qs);
    SplitText(u"a|b"_qs, array, u"|"_qs);
    EXPECT_EQ(QStringList(array), (QStringList{u"kept"_qs, u"a"_qs, u"b"_qs}));
}

TEST(TextHelpersTest, TokenizeKeepsEmptyPiecesAndTrims)
{
    EXPECT_EQ(tokenize("a;;b", ";"), (QStringList{u"a"_qs, QString(), u"b"_qs}));
    EXPECT_EQ(tokenize("a;b;", ";"), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(tokenize(" a ; b ", ";"), (QStringList{u"a"_qs, u" b "_qs}));
    EXPECT_EQ(tokenize("C:\\Data\\x", "\\"), (QStringList{u"C:"_qs, u"Data"_qs, u"x"_qs}));
}

TEST(TextHelpersTest, PathPartsTakeBothSeparators)
{
    struct Case { const char *path, *name, *bare, *folder, *extension; };
    const Case cases[] = {
        {"C:\\Data\\AAPL.txt", "AAPL.txt", "AAPL", "C:\\Data", "txt"},
        {"/tmp/q/Data.TXT", "Data.TXT", "Data", "/tmp/q", "txt"},
        {"AAPL.txt", "AAPL.txt", "AAPL.txt", "", "txt"},
        {"C:\\x", "x", "x", "C:", ""},
        {"/q/a.b", "a.b", "a.b", "/q", ""},
        {"/q/name.", "name.", "name", "/q", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(GetFileNameFromPath(path), QString::fromLatin1(c.name));
        EXPECT_EQ(GetFileNameFromPath(path, true), QString::fromLatin1(c.bare));
        EXPECT_EQ(GetDirectoryPart(path), QString::fromLatin1(c.folder));
        EXPECT_EQ(GetFileExtension(GetFileNameFromPath(path)), QString::fromLatin1(c.extension));
    }
    EXPECT_EQ(StripTrailingBackslash(u"C:\\Data\\\\"_qs), u"C:\\Data\\"_qs);
    EXPECT_EQ(StripTrailingBackslash(u"C:\\"_qs), u"C:"_qs);
    EXPECT_EQ(StripTrailingBackslash(u"/q/"_qs), u"/q"_qs);
    EXPECT_EQ(StripTrailingBackslash(u"/q"_qs), u"/q"_qs);
}

TEST(TextHelpersTest, FilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CreateDirectoryPath(dir.path(), u"one\\two/three"_qs, 0);
    EXPECT_TRUE(QDir(dir.path() + u"/one/two/three"_qs).exists());
    QFile file(dir.path() + u"/one/Quote.TXT"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(FileExists(dir.path() + u"/one/Quote.TXT"_qs));
    EXPECT_TRUE(FileExists(dir.path() + u"/one/*.txt"_qs));
    EXPECT_TRUE(FileExists(dir.path() + u"/one/two"_qs));
    EXPECT_FALSE(FileExists(dir.path() + u"/one/*.dat"_qs));
    EXPECT_FALSE(FileExists(dir.path() + u"/none/x"_qs));
    EXPECT_FALSE(FileExists(QString()));
}

} // namespace
