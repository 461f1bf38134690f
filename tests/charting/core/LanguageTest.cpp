#include "charting/core/Language.h"

#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <gtest/gtest.h>

namespace {

// English and German columns; German code cell in quotes to show the cleaning.
QList<QStringList> germanTable()
{
    return {
        {s(u"ID"), s(u"English"), s(u"German")},
        {QString(), s(u"0409,0809"), s(u"\"0407,0807\"")},
        {s(u"1"), s(u"Corvane"), QString()},
        {s(u"2"), s(u"Name:"), s(u"Name")},
        {s(u"3"), s(u"Wait..."), s(u"Warte\u2026")},
        {s(u"4"), s(u"Open"), s(u"[default]")},
        {s(u"5"), s(u"Welcome to [1][CR]Next[TAB]x[cr]"), s(u"Willkommen bei [1]")},
        {s(u"6"), s(u"\"Say \"\"hi\"\"\""), s(u"Wert :")},
        {s(u"heading"), s(u"not a string line"), QString()},
        {s(u"7"), s(u"Chart [!Chart] has [!Count] boxes"), s(u"[!count] Kästchen in [!CHART], [!Extra]")},
        {s(u"8"), s(u"[x] [] [ [12"), QString()},
        {s(u"9"), s(u"Loop [9]"), QString()},
    };
}

TEST(LanguageTest, ChoosesTheColumnByCode)
{
    struct Case { const char16_t *code; int column; const char16_t *codeAfter; };
    const Case cases[] = {
        {u"0407", 3, u"0407"}, {u"0807", 3, u"0807"}, {u"0409", 2, u"0409"},
        {u"0c0a", 2, u"0409"}, {u"040", 2, u"0409"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        CoreFixture f;
        QString code = s(c.code);
        ASSERT_TRUE(f.loadTable(germanTable(), code));
        EXPECT_EQ(Language::column(), c.column);
        EXPECT_EQ(Language::languageCode(), s(c.codeAfter));
    }

    // Code cells lose their quotes and apostrophes; hexadecimal digits match in either case.
    const QList<QStringList> quoted = {{s(u"ID"), s(u"English"), s(u"French")},
                                       {QString(), s(u"\"0409\""), s(u"'040C'")}};
    for (const Case &c : {Case{u"040c", 3, u"040c"}, Case{u"0409", 2, u"0409"}}) {
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        CoreFixture f;
        ASSERT_TRUE(f.loadTable(quoted, s(c.code)));
        EXPECT_EQ(Language::column(), c.column);
        EXPECT_EQ(Language::languageCode(), s(c.codeAfter));
    }
}

TEST(LanguageTest, EmptyCodeComesFromTheLocale)
{
    CoreFixture f;
    QString code;
    ASSERT_TRUE(f.loadTable(germanTable(), code));
    QString filled;
    ASSERT_TRUE(Language::InitialiseLanguage(f.env.programDir(), filled));
    EXPECT_EQ(filled.size(), 4);
}

TEST(LanguageTest, ProcessesTextsOfTheChosenColumn)
{
    CoreFixture f;
    ASSERT_TRUE(f.loadTable(germanTable(), s(u"0407")));
    struct Case { int id; const char16_t *expected; };
    const Case cases[] = {
        {1, u"Corvane"},                        // empty cell: the English one
        {2, u"Name:"},                          // colon inherited from English
        {3, u"Warte..."},                       // ellipsis character once, not twice
        {4, u"Open"},                           // [DEFAULT] in any case
        {5, u"Willkommen bei Corvane"},
        {6, u"Wert:"},                          // blank before the colon dropped
        {8, u"[x] [] [ [12"},                   // not numbers, unclosed: left alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Language::GetString(c.id, s(u"default")), s(c.expected));
    }
}

TEST(LanguageTest, EnglishTokensQuotesAndDefaults)
{
    CoreFixture f;
    ASSERT_TRUE(f.loadTable(germanTable()));
    EXPECT_EQ(Language::GetString(5), s(u"Welcome to Corvane\r\nNext\tx[cr]"));
    EXPECT_EQ(Language::GetString(6), s(u"Say \"hi\""));
    EXPECT_EQ(Language::GetString(99, s(u"Fallback [1]")), s(u"Fallback [1]"));
    EXPECT_EQ(Language::GetString(99), s(u"Unknown"));
    EXPECT_EQ(Language::GetString(0, s(u"zero")), s(u"zero"));
    // A text that embeds itself keeps the token as it stands.
    EXPECT_EQ(Language::GetString(9), s(u"Loop [9]"));
}

TEST(LanguageTest, HostileTablesStayBounded)
{
    // An id near the integer limit needs no table of that size, and is found.
    CoreFixture huge;
    ASSERT_TRUE(huge.loadTable({{s(u"ID"), s(u"English")}, {QString(), s(u"0409")}, {s(u"1"), s(u"One")},
                                {s(u"2147483646"), s(u"Far")}}));
    EXPECT_EQ(Language::GetString(2147483646), s(u"Far"));
    EXPECT_EQ(Language::GetString(1), s(u"One"));

    // Texts that embed each other four times over, ten levels deep: the expansion stops at the
    // text's length limit or its budget instead of growing to 4^10 copies.
    QList<QStringList> lines = {{s(u"ID"), s(u"English")}, {QString(), s(u"0409")}};
    for (int id = 1; id <= 12; ++id) {
        const QString token = u'[' + QString::number(id + 1) + u']';
        lines.append({QString::number(id), token + token + token + token});
    }
    lines.append({s(u"20"), s(u"[20][20][20][20]")});
    CoreFixture nested;
    ASSERT_TRUE(nested.loadTable(lines));
    const QString text = Language::GetString(1);
    EXPECT_LE(text.size(), Language::kMaxTextLength);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(Language::GetString(20), s(u"[20][20][20][20]"));
}

TEST(LanguageTest, MessagesFillPlaceHoldersByEnglishOrder)
{
    CoreFixture f;
    ASSERT_TRUE(f.loadTable(germanTable()));
    EXPECT_EQ(Language::GetMessage(7, {s(u"IBM"), s(u"12")}), s(u"Chart IBM has 12 boxes"));
    EXPECT_EQ(Language::GetMessage(7, {s(u"IBM")}), s(u"Chart IBM has [!Error] boxes"));
    EXPECT_EQ(Language::GetMessage(99, {s(u"x")}), QString());
    // Without a text in the table the default is filled the same way.
    EXPECT_EQ(Language::GetMessage(99, {s(u"a"), s(u"b")}, s(u"[!N] of [!M], [!n] again")),
              s(u"a of b, a again"));
    EXPECT_EQ(Language::GetMessage(7, {s(u"IBM"), s(u"12")}, s(u"ignored")), s(u"Chart IBM has 12 boxes"));

    QString code = s(u"0407");
    ASSERT_TRUE(Language::InitialiseLanguage(f.env.programDir(), code));
    EXPECT_EQ(Language::GetMessage(7, {s(u"IBM"), s(u"12")}), s(u"12 Kästchen in IBM, [!Error]"));
}

TEST(LanguageTest, MissingFileIsFatalAndKeepsTheOldTable)
{
    CoreFixture f;
    ASSERT_TRUE(f.loadTable(germanTable()));
    QString code = s(u"0409");
    const QString other = f.env.path() + s(u"/nowhere");
    EXPECT_FALSE(Language::InitialiseLanguage(other, code));
    ASSERT_EQ(f.presenter.boxes.size(), 1u);
    EXPECT_EQ(f.presenter.boxes[0],
              s(u"Fatal Error|The required language file (") + other
                  + s(u"/Language.txt) could not be found. Please re-install the software."));
    EXPECT_EQ(Language::GetString(1), s(u"Corvane"));
}

TEST(LanguageTest, DamagedFilesGiveTheDefaults)
{
    const QList<QList<QStringList>> tables = {
        {},                                                            // empty file
        {{s(u"ID"), s(u"English")}},                                   // head line only
    };
    for (const auto &table : tables) {
        SCOPED_TRACE(table.size());
        CoreFixture f;
        ASSERT_TRUE(f.loadTable(table));
        EXPECT_FALSE(Language::isReady());
        EXPECT_EQ(Language::GetString(1, s(u"Corvane")), s(u"Corvane"));
        EXPECT_EQ(Language::GetMessage(1, {}), QString());
    }
}

TEST(LanguageTest, IndexRulesOfTheStringLines)
{
    CoreFixture f;
    const auto load = [&](const QList<QStringList> &lines) {
        QByteArray bytes = LanguageTable::encode(lines);
        bytes.chop(4);   // the last line without its CR LF
        QFile file(f.env.programDir() + s(u"/Language.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QString code = s(u"0409");
        EXPECT_TRUE(Language::InitialiseLanguage(f.env.programDir(), code));
    };
    const QStringList head1{s(u"ID"), s(u"English")}, head2{QString(), s(u"0409")};

    // The later of two lines wins; the last line reads whole without CR LF.
    load({head1, head2, {s(u"3"), s(u"three")}, {s(u"3"), s(u"three again")}, {s(u"5"), s(u"five")}});
    EXPECT_EQ(Language::GetString(3, s(u"-")), s(u"three again"));
    EXPECT_EQ(Language::GetString(5, s(u"-")), s(u"five"));

    // A lower id placed last ends the index there.
    load({head1, head2, {s(u"3"), s(u"three")}, {s(u"5"), s(u"five")}, {s(u"2"), s(u"two")}});
    EXPECT_EQ(Language::GetString(2, s(u"-")), s(u"two"));
    EXPECT_EQ(Language::GetString(3, s(u"-")), s(u"-"));
    EXPECT_EQ(Language::GetString(5, s(u"-")), s(u"-"));
}

TEST(LanguageTest, LanguageIndexAndVbStrings)
{
    CoreFixture f;
    ASSERT_TRUE(f.loadTable(germanTable(), s(u"0407")));
    EXPECT_EQ(Language::GetLanguageIndex(), 3);
    EXPECT_EQ(Language::ConvertToVBString(QString(s(u"0409")) + QChar(0) + s(u"junk")), s(u"0409"));
    EXPECT_EQ(Language::ConvertToVBString(s(u"no nul")), QString());
}

} // namespace
