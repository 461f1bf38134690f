/*
 * Checks the typed reads and writes of CRegistryKey and the deletion of its keys and values. A
 * value keeps the type it was written with, and a read of another type gives the caller's default,
 * so the tests pass defaults that differ from the stored values. Each test first creates a
 * TestEnvironment, and the sections are addressed below the product key that TickhaulProfile also
 * writes to.
 */
#include "downloader/base/CRegistryKey.h"
#include "downloader/base/TickhaulProfile.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QString sectionPath(const char *section)
{
    return TickhaulProfile::ProductKeyPath() + u'\\' + QString::fromLatin1(section);
}

TEST(CRegistryKeyTest, StringsAreLimitedAndTyped)
{
    TestEnvironment env;
    CRegistryKey key(sectionPath("Scheduling"), true);
    // 254 characters is the longest text accepted; one more is refused whole, not cut, and leaves
    // no value behind.
    EXPECT_FALSE(key.WriteString(u"Long"_qs, QString(255, u'x')));
    EXPECT_FALSE(key.ValueExists(u"Long"_qs));
    EXPECT_TRUE(key.WriteString(u"Fits"_qs, QString(254, u'x')));
    EXPECT_EQ(key.ReadString(u"Fits"_qs, u"d"_qs).size(), 254);
    EXPECT_TRUE(key.WriteDouble(u"Bin"_qs, 1.5));
    // The double is stored as binary, so reading it as text yields the default.
    EXPECT_EQ(key.ReadString(u"Bin"_qs, u"d"_qs), u"d"_qs);
    EXPECT_EQ(key.ReadDouble(u"Bin"_qs, 0), 1.5);
}

TEST(CRegistryKeyTest, IntegersSharedWithProfileAndBinaryRead)
{
    TestEnvironment env;
    // The profile stores its integer as text, as the type check below shows, and ReadInt still
    // turns it into 1. The default 7 would reveal a failed read.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_iMSFormat"_qs, 1);
    CRegistryKey key(sectionPath("DownloadOptions"), false);
    EXPECT_EQ(key.ReadInt(u"m_iMSFormat"_qs, 7), 1);
    EXPECT_TRUE(key.WriteBlock8(u"Four"_qs, {5, 6}));
    std::array<int32_t, 2> block{};
    EXPECT_TRUE(key.ReadBlock8(u"Four"_qs, block));
    EXPECT_EQ(block[1], 6);
    EXPECT_EQ(key.ReadInt(u"Four"_qs, 9), 9);   // more than four bytes
    EXPECT_TRUE(key.WriteValue32(u"Bits"_qs, -2));
    EXPECT_EQ(key.ReadValue32(u"Bits"_qs, 0), -2);
    EXPECT_EQ(key.ReadString(u"Bits"_qs, u"d"_qs), u"d"_qs);
    struct Kind { const char *name; int type; int size; };
    for (const Kind &k : {Kind{"Bits", CRegistryKey::TypeBinary, 4}, Kind{"Four", CRegistryKey::TypeBinary, 8},
                          Kind{"m_iMSFormat", CRegistryKey::TypeString, 2}, Kind{"None", CRegistryKey::TypeNone, -1}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(key.GetValueType(QString::fromLatin1(k.name)), k.type);
        EXPECT_EQ(key.GetValueSize(QString::fromLatin1(k.name)), k.size);
    }
    // Deleting a value that is already gone reports false, whereas DeleteKey on a missing key
    // reports true.
    EXPECT_TRUE(key.DeleteValue(u"Four"_qs));
    EXPECT_FALSE(key.DeleteValue(u"Four"_qs));
}

TEST(CRegistryKeyTest, KeysAndRoots)
{
    TestEnvironment env;
    CRegistryKey key;
    EXPECT_TRUE(key.DeleteKey(sectionPath("Missing")));
    EXPECT_FALSE(key.SetRootKey(CRegistryKey::Root::CurrentConfig));
    EXPECT_TRUE(key.Open(sectionPath("UsedDLLists"), true));
    key.WriteString(u"1"_qs, u"a.tkh"_qs);
    EXPECT_TRUE(key.KeyExists(sectionPath("UsedDLLists")));
    EXPECT_TRUE(key.DeleteKey(sectionPath("UsedDLLists")));
    EXPECT_FALSE(key.KeyExists(sectionPath("UsedDLLists")));
    const QDateTime when(QDate(2007, 1, 2), QTime(12, 30, 0));
    // The key that was open has just been deleted, yet a write through the same object still has
    // to succeed.
    EXPECT_TRUE(key.WriteDateTime(u"When"_qs, when));
    EXPECT_EQ(key.ReadDateTime(u"When"_qs, {}), when);
}

} // namespace
