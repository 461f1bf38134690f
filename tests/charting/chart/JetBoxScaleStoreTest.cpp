#include "charting/chart/GridPaper.h"
#include "charting/chart/GridPaperCells.h"
#include "charting/chart/GridPaperEditor.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsGridPaper.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tables and columns the box scale touches, as the program's schema has them.
const char schema[] = R"(
CREATE TABLE GridPaper (nGridPaperID INTEGER PRIMARY KEY AUTOINCREMENT,
    sName TEXT COLLATE JETTEXT NOT NULL, dblLogValue REAL);
CREATE TABLE GridIncrements (nGridIncrementID INTEGER PRIMARY KEY AUTOINCREMENT,
    nGridPaperID INTEGER, sngLookupPoint REAL, sngGridIncrement REAL);
CREATE UNIQUE INDEX GridIncrementsSecondaryKey ON GridIncrements (nGridPaperID, sngLookupPoint);
CREATE TABLE Options (sngVersion REAL, nBoxGridPaperID INTEGER, nBoxValue INTEGER, nBoxLogValue INTEGER,
    nRSBoxGridPaperID INTEGER, nRSBoxValue INTEGER, nRSBoxLogValue INTEGER,
    nBPBoxGridPaperID INTEGER, nBPBoxValue INTEGER, nBPBoxLogValue INTEGER, nReversalBoxes INTEGER);
CREATE TABLE Charts (nChartID INTEGER PRIMARY KEY AUTOINCREMENT,
    nBoxGridPaperID INTEGER, nBoxValue INTEGER, nBoxLogValue INTEGER,
    nRSBoxGridPaperID INTEGER, nRSBoxValue INTEGER, nRSBoxLogValue INTEGER,
    nRS2BoxGridPaperID INTEGER, nRS2BoxValue INTEGER, nRS2BoxLogValue INTEGER);
CREATE TABLE ChartInstance (nChartInstanceID INTEGER PRIMARY KEY AUTOINCREMENT, nChartID INTEGER,
    nBoxGridPaperID INTEGER);
CREATE TABLE ChartLines (nChartLineID INTEGER PRIMARY KEY AUTOINCREMENT, nChartInstanceID INTEGER);
INSERT INTO GridPaper (nGridPaperID, sName, dblLogValue) VALUES (1, 'Standard', NULL), (2, 'Penny Shares', NULL),
    (3, 'Mine', NULL), (4, 'Two percent', 2);
INSERT INTO GridIncrements (nGridPaperID, sngLookupPoint, sngGridIncrement) VALUES
    (1, 10, 1), (1, 0, 0.5), (3, 0, 0.25), (3, 1.1, 0.5);
)";

class JetBoxScaleStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("CVN.mdb"));
        ASSERT_FALSE(db.create(path));
        ASSERT_FALSE(db.executeScript(QString::fromUtf8(schema)));
        store = std::make_shared<JetBoxScaleStore>(path);
        BoxScaleStore::setCurrent(store);
        GridPaper::ResetCache();
    }
    void TearDown() override
    {
        GridPaper::ResetCache();
        BoxScaleStore::setCurrent({});
        QLocale::setDefault(QLocale::c());
    }
    QVariantList row(const QString &sql)
    {
        JetStatement st(db, sql);
        QVariantList values;
        if (st.next()) {
            for (int i = 0; i < st.columnCount(); ++i)
                values << st.column(i);
        }
        return values;
    }
    int64_t count(const QString &sql) { return row(sql).value(0).toLongLong(); }

    QTemporaryDir dir;
    QString path;
    JetDatabase db;
    std::shared_ptr<JetBoxScaleStore> store;
};

TEST_F(JetBoxScaleStoreTest, ReadsGridPapersAndOptions)
{
    std::optional<GridPaperRecord> paper;
    ASSERT_FALSE(store->readGridPaper(4, paper));
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->sName, QStringLiteral("Two percent"));
    EXPECT_EQ(paper->dblLogValue, 2.0);
    ASSERT_FALSE(store->readGridPaper(99, paper));
    EXPECT_FALSE(paper);

    std::vector<GridIncrementRecord> rows;
    ASSERT_FALSE(store->readIncrements(1, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sngLookupPoint, 0.0f);
    EXPECT_EQ(rows[1].sngGridIncrement, 1.0f);

    const QStringList columns{BoxColumns::nBoxGridPaperID, BoxColumns::nBoxValue, BoxColumns::nBoxLogValue};
    QVariantList values;
    ASSERT_FALSE(store->readOptions(columns, values));
    EXPECT_EQ(values.size(), 3);
    EXPECT_TRUE(values[0].isNull());

    // The built-in defaults stand for an empty row, the stored ones for a filled one.
    ASSERT_FALSE(db.execute(u"INSERT INTO Options (sngVersion, nBPBoxGridPaperID, nRSBoxValue) VALUES (419, NULL, NULL)"));
    clsBoxSetting empty;
    empty.InitialiseWithoutInterface(clsBoxSetting::BullishPercentChart, false);
    EXPECT_EQ(empty.BoxValue(), 2.0f);
    ASSERT_FALSE(db.execute(u"UPDATE Options SET nBPBoxGridPaperID = 3, nRSBoxValue = 5000"));
    clsBoxSetting filled;
    filled.InitialiseWithoutInterface(clsBoxSetting::BullishPercentChart, false);
    EXPECT_EQ(filled.BoxGridPaperID(), 3);
    clsBoxSetting second;
    second.InitialiseWithoutInterface(clsBoxSetting::RelativeStrength2, false);
    EXPECT_EQ(second.BoxValue(), 0.5f);
    EXPECT_EQ(second.DefaultBoxSetting()->Text(), QStringLiteral("0.5000"));
    // A default setting object has the grid paper list: a grid paper reads as its name.
    EXPECT_EQ(filled.DefaultBoxSetting()->Text(), QStringLiteral("Mine"));

    bool exists = false;
    ASSERT_FALSE(store->gridPaperNameExists(QStringLiteral("PENNY shares"), 0, exists));
    EXPECT_TRUE(exists);
    ASSERT_FALSE(store->gridPaperNameExists(QStringLiteral("Penny Shares"), 2, exists));
    EXPECT_FALSE(exists);
}

TEST_F(JetBoxScaleStoreTest, LadderFromStoredGridPaper)
{
    clsBoxSetting setting;
    setting.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
    JetTable charts(db);
    ASSERT_FALSE(db.execute(u"INSERT INTO Charts (nChartID, nBoxGridPaperID) VALUES (10, 3)"));
    ASSERT_FALSE(charts.Open(QStringLiteral("Charts")));
    ASSERT_TRUE(setting.LoadValue(JetBoxSettingRow(charts)));
    EXPECT_EQ(setting.BoxGridPaperID(), 3);

    auto ladder = GridPaper::SetupIncrements(setting);
    ASSERT_TRUE(ladder);
    ASSERT_EQ(ladder->rungCount(), 3);
    EXPECT_EQ(ladder->startPoint(1), 0.75);
    EXPECT_EQ(GridPaper::RoundPoint(1.0, 1), 0.75);

    // Saving the setting writes Null where the triple is 0.
    ASSERT_TRUE(setting.SetValue(QStringLiteral("1.5"), true));
    ASSERT_FALSE(charts.Edit());
    JetBoxSettingRow write(charts);
    ASSERT_TRUE(setting.Save(write));
    ASSERT_FALSE(write.status());
    ASSERT_FALSE(charts.Update());
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID IS NULL, nBoxValue, nBoxLogValue IS NULL FROM Charts")),
              (QVariantList{1, 15000, 1}));
}

TEST_F(JetBoxScaleStoreTest, SavesWhatTheEditorChecked)
{
    GridPaperCellTable cells(3);
    cells.setText(2, 1, QStringLiteral("10"));
    cells.setText(3, 1, QStringLiteral("0.5"));
    cells.setText(2, 2, QStringLiteral("5"));
    cells.setText(3, 2, QStringLiteral("0.25"));
    cells.setText(3, 3, QStringLiteral("1"));
    GridPaperEditor editor(cells);
    editor.name = QStringLiteral("O'Brien's");
    editor.editMode = true;
    std::optional<GridPaperEditor::CheckFailure> failed;
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    const int32_t id = editor.selectedID;
    EXPECT_EQ(id, 5);
    EXPECT_EQ(row(QStringLiteral("SELECT sName, dblLogValue IS NULL FROM GridPaper WHERE nGridPaperID = 5")),
              (QVariantList{QStringLiteral("O'Brien's"), 1}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = 5")), 3);

    // Same name in other case refused; the own name passes when editing.
    GridPaperEditor other(cells);
    other.name = QStringLiteral("o'brien's");
    ASSERT_TRUE(other.ValidateGridPaper());
    EXPECT_EQ(other.ValidateGridPaper()->check, 2);
    other.selectedID = id;
    EXPECT_FALSE(other.ValidateGridPaper());

    // Switching to logarithmic removes the ladder rows.
    editor.logarithmic = true;
    editor.logValueText = QStringLiteral("1.5");
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = 5")), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT dblLogValue FROM GridPaper WHERE nGridPaperID = 5")), (QVariantList{1.5}));
}

TEST_F(JetBoxScaleStoreTest, FailedSaveChangesNothing)
{
    int32_t id = 0;
    // Two rows with one start break the unique key half-way through.
    EXPECT_EQ(store->saveGridPaper(id, QStringLiteral("Broken"), std::nullopt, {{0, 1}, {0, 2}})->number, 3022);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridPaper")), 4);

    id = 3;
    EXPECT_TRUE(store->saveGridPaper(id, QStringLiteral("Renamed"), std::nullopt, {{5, 1}, {5, 2}}));
    EXPECT_EQ(row(QStringLiteral("SELECT sName FROM GridPaper WHERE nGridPaperID = 3")), (QVariantList{QStringLiteral("Mine")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = 3")), 2);

    JetBoxScaleStore missing(dir.filePath(QStringLiteral("none.mdb")));
    std::vector<GridPaperRecord> rows;
    EXPECT_TRUE(missing.readGridPapers(rows));
}

TEST_F(JetBoxScaleStoreTest, DeleteRemovesEveryReference)
{
    ASSERT_FALSE(db.executeScript(QStringLiteral(
        "INSERT INTO Options (sngVersion, nBoxGridPaperID, nRSBoxGridPaperID, nBPBoxGridPaperID) VALUES (419, 3, 3, 2);"
        "INSERT INTO Charts (nChartID, nBoxGridPaperID, nRS2BoxGridPaperID) VALUES (10, 3, 3);"
        "INSERT INTO Charts (nChartID, nBoxGridPaperID, nRSBoxGridPaperID) VALUES (11, 2, 3);"
        "INSERT INTO ChartInstance (nChartInstanceID, nChartID, nBoxGridPaperID) VALUES (100, 10, 3), (101, 11, 2);"
        "INSERT INTO ChartLines (nChartInstanceID) VALUES (100), (100), (101);")));

    clsBoxSetting setting;
    setting.InitialiseWithoutInterface(clsBoxSetting::Primary, false);   // its default is grid paper 3
    ASSERT_EQ(setting.BoxGridPaperID(), 3);
    ASSERT_TRUE(GridPaper::SetupIncrements(setting));
    ASSERT_EQ(GridPaper::cachedCount(), 1);

    GridPaperCellTable cells;
    GridPaperEditor editor(cells);
    EXPECT_FALSE(editor.DeleteGridPaper(1));
    ASSERT_TRUE(editor.DeleteGridPaper(3));
    EXPECT_EQ(GridPaper::cachedCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridPaper WHERE nGridPaperID IN (1, 3)")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = 3")), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID, nRSBoxGridPaperID, nBPBoxGridPaperID FROM Options")),
              (QVariantList{1, 1, 2}));
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID IS NULL, nRS2BoxGridPaperID IS NULL FROM Charts WHERE nChartID = 10")),
              (QVariantList{1, 1}));
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID, nRSBoxGridPaperID IS NULL FROM Charts WHERE nChartID = 11")),
              (QVariantList{2, 1}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartInstance")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartLines")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT nChartInstanceID FROM ChartLines")), 101);
}

} // namespace
