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

} // namespace
