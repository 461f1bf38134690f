/*
 * Pins down the text helpers' edge cases: splitting, number reading, path parts and byte-wise
 * comparison. Most tests are tables of input and expected result, with SCOPED_TRACE naming the row
 * that fails. The number tests also run under a process locale with a decimal comma, which
 * CommaLocale sets up and takes back, to show that the readings do not depend on it.
 */
#include "downloader/quotefiles/TextHelpers.h"

#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

using namespace TextHelpers;

// Lets the cases below be written as plain literals; the count that SplitText returns is handed on
// only when asked for.
CStringArrayEx split(const char *text, const char *separator, int *count = nullptr)
{
    CStringArrayEx pieces;
    const int found = SplitText(QString::fromLatin1(text), pieces, QString::fromLatin1(separator));
    if (count)
        *count = found;
    return pieces;
}

TEST(TextHelpersTest, SplitAndTokenize)
{
    int count = -1;
    // The count is of cuts made, not of pieces. "a,b,,c" is cut after a and after b, and the
    // separator that then leads the rest stays in the last piece, giving ",c" and 2.
    EXPECT_EQ(split("a,b,,c", ",", &count), QStringList({u"a"_qs, u"b"_qs, u",c"_qs}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(split("a,b,", ",", &count), QStringList({u"a"_qs, u"b"_qs}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(split("abc", ",", &count), QStringList({u"abc"_qs}));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(split("", ","), QStringList({QString()}));
    EXPECT_EQ(split(",", ","), QStringList({u","_qs}));
    // A leading separator is dropped when text follows it, but kept when it is the whole text, as
    // in the case above.
    EXPECT_EQ(split(",a", ","), QStringList({u"a"_qs}));
    CStringArrayEx tokens;
    // Unlike SplitText, a blank field between separators comes back as an empty token, while a
    // trailing separator adds none.
    TokenizeText(u"a; ;b"_qs, tokens, u";"_qs);
    EXPECT_EQ(tokens, QStringList({u"a"_qs, QString(), u"b"_qs}));
    tokens.clear();
    TokenizeText(u"a;b;"_qs, tokens, u";"_qs);
    EXPECT_EQ(tokens, QStringList({u"a"_qs, u"b"_qs}));
}

TEST(TextHelpersTest, NumbersAndPaths)
{
    EXPECT_EQ(IntToText(7, true), u"07"_qs);
    // Padding is to two characters, and "-5" already has two.
    EXPECT_EQ(IntToText(-5, true), u"-5"_qs);
    EXPECT_EQ(IntToText(2010), u"2010"_qs);
    EXPECT_EQ(TextToInt(u" 12abc"_qs), 12);
    EXPECT_EQ(TextToInt(u"x"_qs), 0);
    EXPECT_TRUE(TextLess(u"20100509"_qs, u"20100510"_qs));
    EXPECT_FALSE(TextLess(u"20100510"_qs, u"20100510"_qs));
    // The order is that of Windows-1252 bytes; by Unicode value the euro sign, 0x20AC, would come
    // after 0xE4.
    EXPECT_TRUE(TextLess(u"\u20ac"_qs, u"\u00e4"_qs));   // bytes 0x80 and 0xE4
    {
        const FixedClock clock(QDateTime(QDate(2024, 2, 9), QTime(23, 59, 30)));
        EXPECT_EQ(TodayText(), u"20240209"_qs);
    }
    EXPECT_EQ(GetDirectoryPart(u"C:\\Data\\x.txt"_qs), u"C:\\Data"_qs);
    EXPECT_EQ(GetDirectoryPart(u"C:\\x"_qs), u"C:"_qs);
    // One trailing separator is removed per call, and a forward slash counts as one too.
    EXPECT_EQ(StripTrailingBackslash(u"/a/b//"_qs), u"/a/b/"_qs);
    EXPECT_EQ(StripTrailingBackslash(u"C:\\"_qs), u"C:"_qs);
    QTemporaryDir dir;
    // The folder is still empty here: "*.*" holds for it all the same, while "*.txt" finds
    // nothing.
    EXPECT_TRUE(FileExists(dir.path() + u"/*.*"_qs));
    EXPECT_FALSE(FileExists(dir.path() + u"/*.txt"_qs));
    // Both kinds of slash part the folders, and the missing ones in between are made as well.
    EXPECT_TRUE(CreateDirectoryPath(dir.path(), u"a\\b/c"_qs, 0));
    EXPECT_TRUE(QDir(dir.path() + u"/a/b/c"_qs).exists());
}

// A path's extension and name are those of the file's own name: a dot in a folder's name (a home
// folder "j.doe", "~/.local") is no extension, nor is the leading dot of a hidden file.
TEST(TextHelpersTest, APathsExtensionAndNameAreThoseOfTheFilesOwnName)
{
    struct Case
    {
        // The extension is expected in lower case without its dot; bareName is the result when the
        // second argument is true, so ".config.pfl" gives ".config".
        const char *path, *extension, *name, *bareName;
    };
    const Case cases[] = {
        {"C:\\Data\\AAPL.txt", "txt", "AAPL.txt", "AAPL"},
        {"/data/AAPL.TXT", "txt", "AAPL.TXT", "AAPL"},
        {"/home/j.doe/portfolio", "", "portfolio", "portfolio"},
        {"/home/j.doe/.local/share/Tickhaul/main", "", "main", "main"},
        {"/tmp/x.y/lists/dax.tkh", "tkh", "dax.tkh", "dax"},
        {"C:\\My.Data\\list", "", "list", "list"},
        {"/home/j.doe/.profile", "", ".profile", ".profile"},
        {"/home/j.doe/.config.pfl", "pfl", ".config.pfl", ".config"},
        {"/x.tk", "tk", "x.tk", "x"},
        {"/q/a.b", "b", "a.b", "a"},
        {"/q/name.", "", "name.", "name"},
        {"/q/", "", "", ""},
        // A name without a folder is taken as it is: a list name made from a path comes back the same.
        {"AAPL.txt", "txt", "AAPL.txt", "AAPL.txt"},
        {"tech.list", "list", "tech.list", "tech.list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(GetFileExtension(path), QString::fromLatin1(c.extension));
        EXPECT_EQ(GetFileNameFromPath(path), QString::fromLatin1(c.name));
        EXPECT_EQ(GetFileNameFromPath(path, true), QString::fromLatin1(c.bareName));
    }
}

// Sets a process number locale whose decimal sign is ",", as a German desktop gives Qt programs;
// where the system has none, one is built with localedef. Restores the "C" locale when done.
class CommaLocale
{
public:
    CommaLocale()
    {
        // setlocale returns null and changes nothing when a locale is not installed, so the usual
        // spellings are tried in turn.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name))
                return;
        }
        const QString source = m_dir.filePath(u"numeric"_qs);
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        file.close();
        // The source defines LC_NUMERIC alone, and -c makes localedef write its output despite
        // warnings. execute() waits for it to end, so the result is there before setlocale looks
        // for it.
        QProcess::execute(u"localedef"_qs, {u"-c"_qs, u"-f"_qs, u"UTF-8"_qs, u"-i"_qs, source,
                                            m_dir.filePath(u"xx_COMMA.UTF-8"_qs)});
        // The C library looks for compiled locales in LOCPATH, so it must be set before the call
        // below.
        qputenv("LOCPATH", m_dir.path().toLocal8Bit());
        std::setlocale(LC_NUMERIC, "xx_COMMA.UTF-8");
    }
    ~CommaLocale()
    {
        // This runs before m_dir is destroyed, so the locale is given up before its folder is
        // deleted.
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
    }
    // The constructor reports no failure, so a test must ask here whether the comma is really in
    // force.
    bool active() const { return std::localeconv()->decimal_point[0] == ','; }

private:
    QTemporaryDir m_dir;
};

TEST(TextHelpersTest, NumbersOutOfRangeOrNotFiniteAreRefused)
{
    struct Case { const char *text; bool ok; double value; };
    const Case doubles[] = {{"nan.15", false, 0}, {"inf", false, 0}, {"-Infinity", false, 0}, {"1e400", false, 0},
                            {"12.5x", true, 12.5}, {"", true, 0}, {"-2", true, -2}};
    for (const Case &c : doubles) {
        SCOPED_TRACE(c.text);
        // No case expects -99, so the comparison shows that the value is written even when the
        // text is refused: it becomes 0.
        double value = -99;
        EXPECT_EQ(TextToDoubleChecked(QString::fromLatin1(c.text), value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(TextToDouble(QString::fromLatin1(c.text)), c.value);
    }
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits; -2147483649 is one below the smallest
    // int. The table's double holds each int exactly.
    const Case ints[] = {{"4294967297", false, 0}, {"-2147483649", false, 0}, {"2147483647", true, 2147483647},
                         {" -12abc", true, -12}, {"+7", true, 7}, {"x", true, 0}};
    for (const Case &c : ints) {
        SCOPED_TRACE(c.text);
        int value = -99;
        EXPECT_EQ(TextToIntChecked(QString::fromLatin1(c.text), value), c.ok);
        EXPECT_EQ(value, int(c.value));
        EXPECT_EQ(TextToInt(QString::fromLatin1(c.text)), int(c.value));
    }
}

TEST(TextHelpersTest, NumbersReadAsInTheCLocaleWhateverTheProcessLocale)
{
    struct Case { const char *text; double expected; };
    // Reading stops at the first character that cannot continue the number, so "10,5" gives 10 in
    // either locale, and text with no number at its start gives 0.
    const Case cases[] = {
        {"10.5", 10.5}, {"  -3.25abc", -3.25}, {"+2", 2}, {"1e3", 1000}, {".5", 0.5}, {"5.", 5},
        {"10,5", 10}, {"abc", 0}, {"", 0}, {"--1", 0}, {"-", 0},
    };
    auto check = [&cases] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(TextToDouble(QString::fromLatin1(c.text)), c.expected);
        }
    };
    check();
    // Lives to the end of the test, so the locale is restored on the skip path too.
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be set";
    // Stopping at the dot proves that the comma locale is in force, so the second check() is a
    // real test.
    EXPECT_EQ(std::atof("10.5"), 10);   // what the C library's own reading would give here
    check();
}

} // namespace
