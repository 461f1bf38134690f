/*
 * Checks how the settings for outside data sources are read from and written to the database: the
 * TC2000 portfolio types, the AmiBroker workspace path, and the folder and format for text files.
 * Each test works on its own TestDatabase, changes rows by SQL or through the Save functions, and
 * reads them back by the Load functions or a direct query. The direct queries matter where NULL
 * and empty text must be told apart, which a loaded QString hides.
 */
#include "charting/setup/OutsideSourceSettings.h"
#include "platform/jet/JetDatabase.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace OS = OutsideSourceSettings;

namespace {

// The id is the index into the list, 0 to 8. Any other id gives an empty text, which is how the
// tests get a type without a description.
QString typeText(int32_t id)
{
    static const QStringList texts{u"global"_qs, u"scans"_qs, u"hard drive"_qs, u"notes"_qs, u"sub"_qs,
                                   u"main"_qs, u"worden group"_qs, u"manual"_qs, u"worden list"_qs};
    return texts.value(id);
}

class OutsideSourceSettingsTest : public ::testing::Test
{
protected:
    JetDatabase &db() { return *t.db(); }
    // Declared before the database, so the environment exists first and is torn down last.
    TestEnvironment env;
    TestDatabase t;
};

} // namespace

TEST_F(OutsideSourceSettingsTest, ShippedTC2000TypesAreListedInIdOrderAllIncluded)
{
    const OS::TC2000Settings settings = OS::LoadTC2000List(db(), typeText);
    ASSERT_EQ(settings.entries.size(), 9u);
    // An entry's text is the name from the table followed by the description for its id in
    // brackets.
    EXPECT_EQ(settings.entries[0].text, u"Global Lists (global)"_qs);
    for (size_t i = 0; i < settings.entries.size(); ++i) {
        EXPECT_EQ(settings.entries[i].id, static_cast<int32_t>(i));
        EXPECT_TRUE(settings.entries[i].include);
    }
}

TEST_F(OutsideSourceSettingsTest, UnknownAndNamelessTC2000RowsAndTheStoredType)
{
    ASSERT_FALSE(db().execute(u"INSERT INTO TC2000PortfolioTypes (nTC2000TypeID, sName, bInclude) VALUES (20, 'Extra', 1)"_qs));
    ASSERT_FALSE(db().execute(u"INSERT INTO TC2000PortfolioTypes (nTC2000TypeID, sName, bInclude) VALUES (21, NULL, 1)"_qs));
    ASSERT_FALSE(db().execute(u"UPDATE TC2000PortfolioTypes SET sName = NULL WHERE nTC2000TypeID = 3"_qs));

    struct Row { QVariant stored; int32_t type; };
    // Only a stored 2 selects type 2; NULL, 0 and 1 all load as type 1.
    for (const Row &row : {Row{QVariant(), 1}, Row{0, 1}, Row{1, 1}, Row{2, 2}}) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        ASSERT_FALSE(db().execute(u"UPDATE Options SET nTC2000Type = ?"_qs, {row.stored}));
        const OS::TC2000Settings settings = OS::LoadTC2000List(db(), typeText);
        EXPECT_EQ(settings.type, row.type);
        // Nine shipped rows and two new ones give ten entries: row 21 has neither name nor
        // description and is left out. Row 3 keeps its place with only its description, and row 20
        // shows its name without brackets.
        ASSERT_EQ(settings.entries.size(), 10u);
        EXPECT_EQ(settings.entries[3].text, u" (notes)"_qs);
        EXPECT_EQ(settings.entries[9].text, u"Extra"_qs);
    }
}

TEST_F(OutsideSourceSettingsTest, SaveTC2000WritesEveryListedTypeAndTheType)
{
    OS::TC2000Settings settings = OS::LoadTC2000List(db(), typeText);
    for (auto &entry : settings.entries)
        entry.include = entry.id == 4;
    ASSERT_TRUE(OS::SaveTC2000(db(), settings.entries, OS::kTC2000MutualFunds));
    // Counts over the whole table, so it also proves that the other eight types were written as
    // not included.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM TC2000PortfolioTypes WHERE bInclude <> 0"_qs).toInt(), 1);
    EXPECT_EQ(t.scalar(u"SELECT nTC2000Type FROM Options"_qs).toInt(), 2);
    EXPECT_EQ(OS::LoadTC2000List(db(), typeText).type, OS::kTC2000MutualFunds);
}

TEST_F(OutsideSourceSettingsTest, AmiBrokerPathIsWrittenOnlyWhenItDiffersIgnoringCase)
{
    // The result tells whether something was written, not whether the path is usable. Blank text
    // counts as empty, so there is no difference to write.
    EXPECT_FALSE(OS::SaveAmiBroker(db(), u"  "_qs));   // empty over empty
    EXPECT_TRUE(OS::SaveAmiBroker(db(), u" /ab/broker.workspace "_qs));
    EXPECT_EQ(OS::LoadAmiBroker(db()), u"/ab/broker.workspace"_qs);
    EXPECT_FALSE(OS::SaveAmiBroker(db(), u"/AB/BROKER.WORKSPACE"_qs));
    EXPECT_TRUE(OS::SaveAmiBroker(db(), QString()));
    // Clearing the path stores NULL here, whereas the text file settings below store an empty
    // text.
    EXPECT_TRUE(t.scalar(u"SELECT sAmiBrokerPath FROM Options"_qs).isNull());
}

TEST_F(OutsideSourceSettingsTest, WorkspaceFileIsRecognisedByItsNameInAnyCase)
{
    QTemporaryDir dir;
    // The files are created but stay empty, so the workspace can only be recognised by its name.
    for (const QString &name : {u"Broker.Workspace"_qs, u"other.txt"_qs}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(OS::isAmiBrokerWorkspace(dir.filePath(u"Broker.Workspace"_qs)));
    EXPECT_FALSE(OS::isAmiBrokerWorkspace(dir.filePath(u"other.txt"_qs)));
    EXPECT_FALSE(OS::isAmiBrokerWorkspace(dir.filePath(u"broker.workspace.missing"_qs)));
}

TEST_F(OutsideSourceSettingsTest, TextFileSettingsStoreTheFolderWithItsSeparatorAndEmptyText)
{
    ASSERT_TRUE(OS::SaveTextFileSettings(db(), u" /data/text "_qs, u"Daily.def"_qs));
    OS::TextFileSettings settings = OS::LoadTextFileSettings(db());
    EXPECT_EQ(settings.folder, u"/data/text/"_qs);
    EXPECT_EQ(settings.formatName, u"Daily.def"_qs);

    ASSERT_TRUE(OS::SaveTextFileSettings(db(), u"  "_qs, QString()));
    // The NULL check is needed beside the next line, because toString gives an empty text for NULL
    // as well.
    EXPECT_FALSE(t.scalar(u"SELECT sTEXTPath FROM Options"_qs).isNull());
    EXPECT_EQ(t.scalar(u"SELECT sTEXTPath FROM Options"_qs).toString(), QString());
    EXPECT_FALSE(t.scalar(u"SELECT sTEXTDataFormat FROM Options"_qs).isNull());
    EXPECT_EQ(OS::formatFolder(u"/"_qs), u"/"_qs);
    // Stored as a cleaned absolute path.
    ASSERT_TRUE(OS::SaveTextFileSettings(db(), u"~/data//text"_qs, QString()));
    // The home sign is expanded, the double separator is reduced to one, and a closing separator
    // is added.
    EXPECT_EQ(OS::LoadTextFileSettings(db()).folder, QDir::homePath() + u"/data/text/"_qs);
}
