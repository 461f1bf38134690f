#include "platform/runtime/AnsiText.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiTextTest, ReadsUtf8WhenValidElseWindows1252)
{
    EXPECT_EQ(AnsiText::decode(QByteArray("caf\xc3\xa9")), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(AnsiText::decode(QByteArray("caf\xe9 \x80")), QStringLiteral("caf\u00e9 \u20ac"));
}

TEST(AnsiTextTest, WritesWindows1252)
{
    EXPECT_EQ(AnsiText::encode(QStringLiteral("\u20ac\u00e9\u4e2d")), QByteArray("\x80\xe9?"));
}

// A file's text is written in Windows-1252 whenever that reads back the same, so files of
// Western European text keep their bytes; anything else goes as UTF-8 behind its mark. Every
// case reads back unchanged.
TEST(AnsiTextTest, AFilesTextReadsBackUnchangedAndWesternTextKeepsItsBytes)
{
    const QByteArray mark("\xEF\xBB\xBF");
    struct Case
    {
        const char *name;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ascii", u"Dow Jones 30\r\nMSFT\r\n"_qs, "Dow Jones 30\r\nMSFT\r\n"},
        {"western european", u"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale \u20ac\u2122\r\n"_qs,
         "Soci\xe9t\xe9 G\xe9n\xe9rale \x80\x99\r\n"},
        {"byte 0x81 windows-1252 leaves unassigned", u"a\u0081b"_qs, "a\x81" "b"},
        {"polish and cyrillic folder", u"\u0142ukasz/\u043a\u0432\u043e\u0442\u044b\r\n"_qs,
         mark + "\xc5\x82ukasz/\xd0\xba\xd0\xb2\xd0\xbe\xd1\x82\xd1\x8b\r\n"},
        {"greek and chinese name", u"\u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8"_qs,
         mark + "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xe5\x85\xac\xe5\x8f\xb8"},
        // Windows-1252 bytes that would read as UTF-8, or as the mark.
        {"western text that reads as utf-8", u"\u00c3\u00a9"_qs, mark + "\xc3\x83\xc2\xa9"},
        {"western text that reads as the mark", u"\u00ef\u00bb\u00bfx"_qs, mark + "\xc3\xaf\xc2\xbb\xc2\xbfx"},
        {"a character beyond the basic plane", u"\U0001F600"_qs, mark + "\xf0\x9f\x98\x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnsiText::encodeFile(c.text), c.bytes);
        EXPECT_EQ(AnsiText::decode(c.bytes), c.text);
    }
}

// Files written before, without a mark, read as they always did; a marked file reads without
// its mark.
TEST(AnsiTextTest, UnmarkedFilesReadAsBeforeAndTheMarkIsDropped)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"windows-1252", "M\xfcnchen \x80", u"M\u00fcnchen \u20ac"_qs},
        {"utf-8 without a mark", "M\xc3\xbcnchen", u"M\u00fcnchen"_qs},
        {"marked utf-8", "\xEF\xBB\xBF\xce\xbb\xce\xaf\xcf\x83\xcf\x84\xce\xb1", u"\u03bb\u03af\u03c3\u03c4\u03b1"_qs},
        {"marked ascii", "\xEF\xBB\xBF" "Dow", u"Dow"_qs},
        {"empty", "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnsiText::decode(c.bytes), c.text);
    }
}

} // namespace
