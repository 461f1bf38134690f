/*
 * Checks the step from tab-separated fragments to the single Language.txt that the program loads.
 * readFragments gathers the texts by id, build turns them into the bytes of the table, and
 * Language reads those back. The first test compares the shipped table with its fragments, so a
 * changed fragment needs a regenerated table.
 */
#include "charting/core/LanguageTable.h"

#include "charting/core/Language.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageTableTest, ShippedTableMatchesTheFragments)
{
    const QString resources = QString::fromUtf8(CORVANE_SOURCE_DIR) + s(u"/resources");
    QMap<int, QString> texts;
    QString error;
    ASSERT_TRUE(LanguageTable::readFragments(resources + s(u"/language"), texts, &error))
        << error.toStdString();
    QFile shipped(resources + s(u"/Language.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both tables in full.
    EXPECT_TRUE(shipped.readAll() == LanguageTable::build(texts))
        << "resources/Language.txt is out of date with resources/language/*.tsv; regenerate it with\n"
           "    cmake --build <build folder> --target language_table_update\n"
           "and commit the result.";
}

TEST(LanguageTableTest, BuiltTableReadsBack)
{
    CoreFixture f;
    const QString folder = f.env.path() + s(u"/fragments");
    QDir().mkpath(folder);
    QFile a(folder + s(u"/a.tsv")), b(folder + s(u"/b.tsv"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    // The fragment mixes a comment line, both kinds of line end and ids out of order, all of which
    // must be accepted.
    a.write("# comment\n2\tTwo [1]\r\n1\tCorvane\n");
    a.close();
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // Id 1 repeats the text from a.tsv, which is allowed. The two escaped bytes are the letter ä
    // in UTF-8.
    b.write("1\tCorvane\n3\tK\xc3\xa4stchen: [!Count]\n");
    b.close();
    QMap<int, QString> texts;
    QString error;
    ASSERT_TRUE(LanguageTable::readFragments(folder, texts, &error)) << error.toStdString();
    const QByteArray bytes = LanguageTable::build(texts);
    // The table is UTF-16 with the low byte first and no byte order mark. The length 6 is given
    // because the text would otherwise end at the first zero byte.
    EXPECT_TRUE(bytes.startsWith(QByteArray("I\0D\0\t\0", 6)));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));

    QFile table(f.env.programDir() + s(u"/Language.txt"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(bytes);
    table.close();
    QString code = s(u"0409");
    ASSERT_TRUE(Language::InitialiseLanguage(f.env.programDir(), code));
    // The [1] in text 2 is replaced by text 1, which came from the same fragments.
    EXPECT_EQ(Language::GetString(2), s(u"Two Corvane"));
    EXPECT_EQ(Language::GetMessage(3, {s(u"4")}), s(u"Kästchen: 4"));

    // One id with two different texts is refused, naming the place.
    QFile c(folder + s(u"/c.tsv"));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write("2\tOther\n");
    c.close();
    EXPECT_FALSE(LanguageTable::readFragments(folder, texts, &error));
    EXPECT_TRUE(error.startsWith(s(u"c.tsv:1")));
}

} // namespace
