/*
 * Checks how INI text is parsed, queried, edited and written back, mostly in memory through
 * fromBytes and toBytes, and through load and save for the tests that need real files. Two tables
 * drive the bulk of it: a lookup row pairs a text with the value expected from it, and a write row
 * holds the bytes before, a change and the bytes after. The write table is compared as raw bytes,
 * so line ends, spacing and comments outside the changed line count as results too.
 */
#include "platform/inifile/IniFile.h"

#include "tests/support/QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Decodes as UTF-8, so literals such as "é" or "Ω" work only while the compiler stores them as
// UTF-8.
QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// An empty expected string is not the same as nullptr: the key is there and its value is empty.
struct LookupCase { const char *name, *text, *section, *key, *expected; };   // expected nullptr: absent

// Sections of the same name are not merged: with [S] followed by [s], only the first is searched,
// so K in the second is absent. A lone CR ends a line as CR LF and LF do, so "A=1\rK=2" holds two
// keys, and the last line needs no end.
const LookupCase lookupCases[] = {
    {"exact names",            "[Software]\r\nEmail=a@b.c\r\n",        "Software", "Email", "a@b.c"},
    {"names without case",     "[SOFTWARE]\r\nemail=a@b.c\r\n",        "Software", "Email", "a@b.c"},
    {"first key wins",         "[S]\r\nK=1\r\nK=2\r\n",                "S",        "K",     "1"},
    {"first section wins",     "[S]\r\nA=1\r\n[s]\r\nK=2\r\n",         "S",        "K",     nullptr},
    {"missing key",            "[S]\r\nOther=1\r\n",                   "S",        "K",     nullptr},
    {"missing section",        "[T]\r\nK=1\r\n",                       "S",        "K",     nullptr},
    {"key of another section", "[T]\r\nK=1\r\n[S]\r\n",               "S",        "K",     nullptr},
    {"spaces trimmed",         "  [ S ]  \r\n  K  =  a b  \r\n",       "S",        "K",     "a b"},
    {"quotes kept",            "[S]\nK=\"x\"\n",                       "S",        "K",     "\"x\""},
    {"empty value",            "[S]\nK=\n",                            "S",        "K",     ""},
    {"equals in value",        "[S]\nK=a=b\n",                         "S",        "K",     "a=b"},
    {"LF and CR ends",         "[S]\nA=1\rK=2",                        "S",        "K",     "2"},
    {"comment is no key",      "[S]\n;K=1\n",                          "S",        ";K",    nullptr},
};

TEST(IniFileTest, FindsValuesByWindowsRules)
{
    for (const LookupCase &c : lookupCases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::fromBytes(c.text);
        // The result is an optional, so comparing it with a string below fails on an absent key
        // instead of reading an empty optional.
        const auto found = ini.value(qs(c.section), qs(c.key));
        if (c.expected)
            EXPECT_EQ(found, qs(c.expected));
        else
            EXPECT_FALSE(found.has_value());
    }
}

TEST(IniFileTest, ProfileStringAndIntRules)
{
    const IniFile ini = IniFile::fromBytes(
        "[S]\r\nQ=\"quoted\"\r\nA='single'\r\nM=\"mixed'\r\nN=  42abc\r\nNeg=-7\r\nX=abc\r\n");
    // profileString takes off one matching pair of single or double quotes, where value() keeps
    // them. A pair that does not match, as in M, stays as it is.
    EXPECT_EQ(ini.profileString(u"S", u"Q"), qs("quoted"));
    EXPECT_EQ(ini.profileString(u"S", u"A"), qs("single"));
    EXPECT_EQ(ini.profileString(u"S", u"M"), qs("\"mixed'"));
    // The default is trimmed at its end too: "def  " comes back as "def".
    EXPECT_EQ(ini.profileString(u"S", u"None", qs("def  ")), qs("def"));
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42abc" gives 42.
    EXPECT_EQ(ini.profileInt(u"S", u"N", 5), 42);
    EXPECT_EQ(ini.profileInt(u"S", u"Neg", 5), -7);
    // The default stands in only for a missing key. K present without a leading number, as X=abc
    // is, gives 0 and not 5.
    EXPECT_EQ(ini.profileInt(u"S", u"X", 5), 0);
    EXPECT_EQ(ini.profileInt(u"S", u"None", 5), 5);
}

TEST(IniFileTest, ValuesAreGivenWhole)
{
    // Long enough to show a value cut to a fixed buffer length, should one ever be put in between.
    const QByteArray longValue(2000, 'v');
    const IniFile ini = IniFile::fromBytes("[S]\r\nK=" + longValue + "\r\n");
    EXPECT_EQ(ini.profileString(u"S", u"K").size(), 2000);
}

// The change may hold expectations of its own, as the delete cases do for the result of removeKey
// and removeSection.
struct WriteCase
{
    const char *name, *before;
    std::function<void(IniFile &)> change;
    const char *after;
};

// A new key goes in after the last line of its section that is not blank, so the blank line before
// [T] still parts the two sections. New lines take the file's own line end, and a last line
// without one gets it first, or "A=1" and "B=2" would run together. Deleting a section removes its
// header and all lines up to the next header; the blank line above it belongs to the section
// before and stays.
const WriteCase writeCases[] = {
    {"changes only its line", "; note\r\n[S]\r\nA = 1\r\nk=old\r\n\r\n[T]\r\nk=x\r\n",
     [](IniFile &f) { f.setValue(u"s", u"K", qs("new")); },
     "; note\r\n[S]\r\nA = 1\r\nk=new\r\n\r\n[T]\r\nk=x\r\n"},
    {"keeps spacing before the value", "[S]\r\nKey = old\r\n",
     [](IniFile &f) { f.setValue(u"S", u"key", qs("v")); }, "[S]\r\nKey = v\r\n"},
    {"new key at end of its section", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n",
     [](IniFile &f) { f.setValue(u"S", u"C", qs("3")); },
     "[S]\r\nA=1\r\nC=3\r\n\r\n[T]\r\nB=2\r\n"},
    {"new key in the last section", "[S]\r\nA=1\r\n",
     [](IniFile &f) { f.setValue(u"S", u"C", qs("3")); }, "[S]\r\nA=1\r\nC=3\r\n"},
    {"new section at end of file", "[S]\r\nA=1\r\n",
     [](IniFile &f) { f.setValue(u"New", u"K", qs("v")); }, "[S]\r\nA=1\r\n[New]\r\nK=v\r\n"},
    {"new file uses CR LF", "",
     [](IniFile &f) { f.setValue(u"S", u"K", qs("v")); }, "[S]\r\nK=v\r\n"},
    {"LF file stays LF", "[S]\nA=1\n",
     [](IniFile &f) { f.setValue(u"S", u"B", qs("2")); }, "[S]\nA=1\nB=2\n"},
    {"last line without end", "[S]\r\nA=1",
     [](IniFile &f) { f.setValue(u"S", u"B", qs("2")); }, "[S]\r\nA=1\r\nB=2\r\n"},
    {"mixed ends kept", "[S]\nA=1\r\nB=2\r",
     [](IniFile &f) { f.setValue(u"S", u"A", qs("9")); }, "[S]\nA=9\r\nB=2\r"},
    {"delete key", "[S]\r\nA=1\r\nB=2\r\n",
     [](IniFile &f) { EXPECT_TRUE(f.removeKey(u"s", u"a")); }, "[S]\r\nB=2\r\n"},
    {"delete missing key", "[S]\r\nA=1\r\n",
     [](IniFile &f) { EXPECT_FALSE(f.removeKey(u"S", u"Z")); }, "[S]\r\nA=1\r\n"},
    {"delete section", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n[U]\r\n",
     [](IniFile &f) { EXPECT_TRUE(f.removeSection(u"t")); }, "[S]\r\nA=1\r\n\r\n[U]\r\n"},
};

TEST(IniFileTest, WritesChangeOnlyTheirLines)
{
    for (const WriteCase &c : writeCases) {
        SCOPED_TRACE(c.name);
        IniFile ini = IniFile::fromBytes(c.before);
        c.change(ini);
        EXPECT_EQ(ini.toBytes(), QByteArray(c.after));
    }
}

TEST(IniFileTest, KeepsTheFileEncoding)
{
    // Windows-1252: "é" is one byte and a new value is written the same way.
    IniFile ansi = IniFile::fromBytes("[S]\r\nA=caf\xE9\r\n");
    // The byte E9 followed by CR is not valid UTF-8, so the text has to be read as Windows-1252 to
    // give "é".
    EXPECT_EQ(ansi.value(u"S", u"A"), qs("café"));
    // The euro sign is the single byte 80 in Windows-1252 but three bytes in UTF-8, so the result
    // shows which encoding was used for writing.
    ansi.setValue(u"S", u"B", qs("€"));
    EXPECT_EQ(ansi.toBytes(), QByteArray("[S]\r\nA=caf\xE9\r\nB=\x80\r\n"));

    // The three leading bytes are the UTF-8 byte order mark. It must not hide the [S] header
    // behind it, and it must be written back.
    IniFile utf8 = IniFile::fromBytes("\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9\r\n");
    EXPECT_EQ(utf8.value(u"S", u"A"), qs("café"));
    utf8.setValue(u"S", u"B", qs("é"));
    EXPECT_EQ(utf8.toBytes(), QByteArray("\xEF\xBB\xBF[S]\r\nA=caf\xC3\xA9\r\nB=\xC3\xA9\r\n"));

    // Plain ASCII reads the same in both encodings; the first "é" added is then written as one
    // Windows-1252 byte.
    IniFile ascii = IniFile::fromBytes("[S]\r\n");
    ascii.setValue(u"S", u"A", qs("é"));
    EXPECT_EQ(ascii.toBytes(), QByteArray("[S]\r\nA=\xE9\r\n"));
    IniFile wide = IniFile::fromBytes("[S]\r\n");
    wide.setValue(u"S", u"A", qs("Ω"));   // not in Windows-1252: kept as UTF-8, not lost
    // Read back through fromBytes, so the encoding must also be recognised again on the next load;
    // the exact bytes are left open.
    EXPECT_EQ(IniFile::fromBytes(wide.toBytes()).value(u"S", u"A"), qs("Ω"));
}

TEST(IniFileTest, ListsSectionsAndKeys)
{
    // x=0 stands before any header and so belongs to no listed section. Names come back in file
    // order with the case they have in the file, though lookups ignore case.
    const IniFile ini = IniFile::fromBytes("x=0\r\n[One]\r\nA=1\r\n;c\r\nb=2\r\n[Two]\r\n");
    EXPECT_EQ(ini.sectionNames(), (QStringList{qs("One"), qs("Two")}));
    EXPECT_EQ(ini.keys(u"one"), (QStringList{qs("A"), qs("b")}));
    EXPECT_TRUE(ini.hasSection(u"TWO"));
    EXPECT_FALSE(ini.hasSection(u"Three"));
}

class IniFileDiskTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.filePath(qs(name)); }
    // A failed ASSERT here leaves only this helper, not the test that called it. The file is
    // opened without text mode, so line ends reach the disk unchanged, and it is closed when the
    // helper returns, before the test loads it.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives the same empty array as an empty file, so compare the
        // result with bytes that are not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(IniFileDiskTest, LoadsAndSavesByteForByte)
{
    // Mixes LF, CR LF and CR, spaces around a key and a last line without an end, so any tidying
    // on load or save would show up as a difference.
    const QByteArray bytes("; head\n[S]\r\n  A = 1  \r\n\r\n[T]\rB=2");
    writeFile(path("a.ini"), bytes);
    IniFile ini;
    ASSERT_TRUE(ini.load(path("a.ini")));
    EXPECT_EQ(ini.value(u"T", u"B"), qs("2"));
    ASSERT_TRUE(ini.save(path("b.ini")));
    EXPECT_EQ(readFile(path("b.ini")), bytes);
}

TEST_F(IniFileDiskTest, ReportsFailures)
{
    IniFile ini;
    EXPECT_FALSE(ini.load(path("missing.ini")));
    // The number tells a missing file in an existing folder (53) from a missing folder (76).
    EXPECT_EQ(ini.error().number, 53);
    EXPECT_FALSE(ini.load(path("no/such/folder/a.ini")));
    EXPECT_EQ(ini.error().number, 76);

    ini.setValue(u"S", u"K", qs("v"));
    EXPECT_FALSE(ini.save(path("no/such/folder/a.ini")));
    EXPECT_EQ(ini.error().number, 76);
    EXPECT_FALSE(ini.errorString().isEmpty());

    writeFile(path("ro.ini"), "[S]\r\nK=old\r\n");
    QFile::setPermissions(path("ro.ini"), QFile::ReadOwner | QFile::ReadUser);
    EXPECT_FALSE(ini.save(path("ro.ini")));
    EXPECT_EQ(ini.error().number, 70);
    // A refused save must leave the old contents whole, so the target may not be emptied before
    // the failure is known.
    EXPECT_EQ(readFile(path("ro.ini")), QByteArray("[S]\r\nK=old\r\n"));
}

} // namespace
