/*
 * Checks that SettingsStore returns texts exactly as they were written, finds sections and keys
 * without regard to case, and keeps the stores of two programs apart. A TestEnvironment is created
 * first in each test, because the store's file must lie under its configuration folder. Values go
 * in through setValue or setValues and are read back through value, keys and sections.
 */
#include "platform/settings/SettingsStore.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Utf16Text.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(SettingsStoreTest, TextValuesAreKeptAsWritten)
{
    TestEnvironment env;
    SettingsStore store = SettingsStore::corvane();
    EXPECT_EQ(store.value(s(u"Options"), s(u"Missing")), QString());
    // The given default replaces the empty text that a missing value otherwise yields.
    EXPECT_EQ(store.value(s(u"Options"), s(u"Missing"), s(u"dflt")), s(u"dflt"));
    EXPECT_FALSE(store.contains(s(u"Options"), s(u"Missing")));

    // Texts that an INI-backed store could mistake for lists, escapes or other types.
    for (const QString &value : {s(u"0,0,5000,0,2"), s(u"True"), s(u"  padded  "), s(u"@at"),
                                 s(u"a;b\"c\\d"), s(u"12.5"), s(u"Ünïcode €"), QString()}) {
        // Names the value in a failure message, as all of them run through the same lines.
        SCOPED_TRACE(value.toStdString());
        store.setValue(s(u"ViewCharts"), s(u"FormSize"), value);
        // The empty text in the list counts as present too, so storing nothing is not the same as
        // removing the key.
        EXPECT_TRUE(store.contains(s(u"ViewCharts"), s(u"FormSize")));
        // Reads through a newly made store, so the value cannot come from the first object alone.
        // The default would show if the empty text were taken for a missing value.
        EXPECT_EQ(SettingsStore::corvane().value(s(u"ViewCharts"), s(u"FormSize"), s(u"dflt")), value);
    }
    EXPECT_EQ(QFileInfo(store.filePath()).fileName(), s(u"CorvaneAppV40.ini"));
    EXPECT_TRUE(store.filePath().startsWith(env.configDir()));
}

TEST(SettingsStoreTest, SectionsAndKeysCompareWithoutCaseLikeTheRegistry)
{
    TestEnvironment env;
    SettingsStore store = SettingsStore::corvane();
    store.setValue(s(u"ChartOptions"), s(u"ShowGrid"), s(u"True"));
    EXPECT_EQ(store.value(s(u"chartoptions"), s(u"SHOWGRID")), s(u"True"));
    EXPECT_TRUE(store.contains(s(u"CHARTOPTIONS"), s(u"showgrid")));

    // A write in other letter case changes the one value, keeping its first spelling.
    store.setValue(s(u"CHARTOPTIONS"), s(u"showgrid"), s(u"False"));
    // One key in its first spelling proves that the second write did not add "showgrid" beside it.
    EXPECT_EQ(store.keys(s(u"ChartOptions")), QStringList{s(u"ShowGrid")});
    EXPECT_EQ(store.value(s(u"ChartOptions"), s(u"ShowGrid")), s(u"False"));
    // Several values written at once match names the same way.
    store.setValues(s(u"chartoptions"), {{s(u"SHOWGRID"), s(u"True")}, {s(u"Scale"), s(u"2")}});
    // "SHOWGRID" changed the existing key and "Scale" was added. The names come back in
    // alphabetical order, not in the order of writing.
    EXPECT_EQ(store.keys(s(u"ChartOptions")), (QStringList{s(u"Scale"), s(u"ShowGrid")}));
    EXPECT_EQ(store.value(s(u"ChartOptions"), s(u"ShowGrid")), s(u"True"));

    // Removal ignores case as well, here with a spelling not used before.
    store.remove(s(u"chartOPTIONS"), s(u"SHOWgrid"));
    EXPECT_FALSE(store.contains(s(u"ChartOptions"), s(u"ShowGrid")));
}

TEST(SettingsStoreTest, SectionsKeysAndRemoval)
{
    TestEnvironment env;
    SettingsStore store = SettingsStore::corvane();
    // "General" is a section of the program like any other.
    store.setValue(s(u"General"), s(u"HourTimeDiff"), s(u"-10"));
    store.setValue(s(u"CalcBullishP"), s(u"Chart"), s(u"XGO"));
    store.setValue(s(u"BoxSettings"), s(u"One"), s(u"1"));
    store.setValue(s(u"BoxSettings"), s(u"Two"), s(u"2"));
    // INI files written by QSettings treat "General" specially, for keys without a section, so
    // this name needs a check of its own.
    EXPECT_EQ(store.value(s(u"General"), s(u"HourTimeDiff")), s(u"-10"));
    QStringList sections = store.sections();
    // Sorted here so that the test does not depend on the order in which sections are listed.
    sections.sort();
    EXPECT_EQ(sections, (QStringList{s(u"BoxSettings"), s(u"CalcBullishP"), s(u"General")}));
    EXPECT_EQ(store.keys(s(u"BoxSettings")), (QStringList{s(u"One"), s(u"Two")}));

    store.remove(s(u"CalcBullishP"), s(u"Chart"));
    EXPECT_EQ(store.value(s(u"CalcBullishP"), s(u"Chart"), s(u"gone")), s(u"gone"));
    // Takes both keys at once, again under another spelling, and must leave the other sections
    // alone.
    store.removeSection(s(u"boxsettings"));
    EXPECT_TRUE(store.keys(s(u"BoxSettings")).isEmpty());
    EXPECT_EQ(store.value(s(u"General"), s(u"HourTimeDiff")), s(u"-10"));
}

TEST(SettingsStoreTest, EachProgramHasItsOwnStore)
{
    TestEnvironment env;
    SettingsStore corvane = SettingsStore::corvane();
    // The two names choose the file: the first one becomes a folder below the configuration
    // folder.
    SettingsStore tickhaul(s(u"Maker"), s(u"Product"));
    // Same section and key in both stores, so a shared file would let the second write replace the
    // first.
    corvane.setValue(s(u"Options"), s(u"Key"), s(u"corvane"));
    tickhaul.setValue(s(u"Options"), s(u"Key"), s(u"tickhaul"));
    EXPECT_EQ(corvane.value(s(u"Options"), s(u"Key")), s(u"corvane"));
    EXPECT_EQ(tickhaul.value(s(u"Options"), s(u"Key")), s(u"tickhaul"));
    EXPECT_NE(corvane.filePath(), tickhaul.filePath());
    EXPECT_TRUE(tickhaul.filePath().startsWith(env.configDir() + s(u"/Maker/")));
}

} // namespace
