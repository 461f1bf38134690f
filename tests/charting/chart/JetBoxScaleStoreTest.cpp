/*
 * Runs the Jet-backed box scale store against a fresh copy of the new-database file, so reads,
 * saves, deletes and rollbacks go through real tables. The fixture installs the store as the
 * process-wide current one; clsBoxSetting, GridPaper and GridPaperEditor reach it from there
 * without being handed it. The fixture's own connection works on the same file to prepare rows and
 * to check what was written. Store and database calls return an error that is empty on success,
 * hence the many ASSERT_FALSE, while editor and setting calls such as ValidateAndSave return true
 * on success.
 */
#include "charting/chart/GridPaper.h"
#include "charting/chart/GridPaperCells.h"
#include "charting/chart/GridPaperEditor.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "tests/support/NewDatabase.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own database file, and both installs and removes the shared state (default
// locale, current store, ladder cache) that would otherwise carry over from one test to the next.
class JetBoxScaleStoreTest : public ::testing::Test
{
protected:
    // The order matters: the file has to be in place before it is opened, and the store has to be
    // current before a setting or ladder is made. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        // Texts such as "1.5" and "0.5000" need a decimal point whatever the locale of the
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(DBSchema::DatabaseFileName);
        ASSERT_TRUE(NewDatabase::copyTo(path));
        ASSERT_FALSE(db.open(path));
        store = std::make_shared<JetBoxScaleStore>(path);
        BoxScaleStore::setCurrent(store);
        // A ladder cached from another test's database must not answer for this one.
        GridPaper::ResetCache();
    }
    // Leaves no current store behind, since the file it points to goes away with the temporary
    // directory.
    void TearDown() override
    {
        GridPaper::ResetCache();
        BoxScaleStore::setCurrent({});
        QLocale::setDefault(QLocale::c());
    }
    // Returns the columns of the first row only, and an empty list when the query gives no row.
    // Callers that index the result have to check its size first.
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
    // Reads the first column of the first row as a number, so it serves for any single value and
    // not just for COUNT. No row reads as 0, because value(0) of an empty list is an invalid
    // QVariant.
    int64_t count(const QString &sql) { return row(sql).value(0).toLongLong(); }
    // A chart row of the real Charts table (its code is required and unique).
    void addChart(int32_t id, const QString &boxColumns, const QString &values)
    {
        // Column names and values are pasted into the statement and must match in number; only the
        // id and the code are bound. A failing ASSERT leaves just this helper, and the calling
        // test goes on.
        ASSERT_FALSE(db.execute(QStringLiteral("INSERT INTO Charts (nChartID, sCode, %1) VALUES (?, ?, %2)")
                                    .arg(boxColumns, values),
                                {id, QStringLiteral("C%1").arg(id)}));
    }
    // The defaults are read from the current store at the time of the call, so a test that changes
    // the Options row has to do so before calling this.
    static clsBoxSetting make(int32_t type)
    {
        clsBoxSetting s;
        s.InitialiseWithoutInterface(type, false);
        return s;
    }

    // Members are destroyed in reverse order, so the store reference and the connection are gone
    // before the directory removes the file. Keep dir first.
    QTemporaryDir dir;
    QString path;
    JetDatabase db;
    std::shared_ptr<JetBoxScaleStore> store;
};

TEST_F(JetBoxScaleStoreTest, ReadsTheGridPapersOfANewDatabase)
{
    std::optional<GridPaperRecord> paper;
    ASSERT_FALSE(store->readGridPaper(1, paper));
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->sName, QStringLiteral("Standard"));
    EXPECT_FALSE(paper->dblLogValue);
    // An unknown id is not an error: the call succeeds and clears the record left over from the
    // read above.
    ASSERT_FALSE(store->readGridPaper(99, paper));
    EXPECT_FALSE(paper);

    std::vector<GridIncrementRecord> rows;
    ASSERT_FALSE(store->readIncrements(1, rows));
    ASSERT_FALSE(rows.empty());
    // The first range starts at 0, so no price from 0 up lies below the table.
    EXPECT_EQ(rows[0].sngLookupPoint, 0.0f);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].sngLookupPoint, rows[i].sngLookupPoint);

    std::vector<GridPaperRecord> papers;
    ASSERT_FALSE(store->readGridPapers(papers));
    ASSERT_GE(papers.size(), 2u);
    EXPECT_EQ(papers[0].nGridPaperID, 1);
    EXPECT_EQ(papers[1].sName, QStringLiteral("Penny Shares"));

    bool exists = false;
    // The comparison ignores case. The second argument is the paper to leave out: 0 excludes none,
    // while 2 is the paper of that name itself, which may keep it.
    ASSERT_FALSE(store->gridPaperNameExists(QStringLiteral("PENNY shares"), 0, exists));
    EXPECT_TRUE(exists);
    ASSERT_FALSE(store->gridPaperNameExists(QStringLiteral("Penny Shares"), 2, exists));
    EXPECT_FALSE(exists);

    // A missing file has to come back as an error, not as an empty list of papers.
    JetBoxScaleStore missing(dir.filePath(QStringLiteral("none.mdb")));
    EXPECT_TRUE(missing.readGridPapers(papers));
}

TEST_F(JetBoxScaleStoreTest, DefaultsOfEachTypeFromTheOptionsRow)
{
    namespace O = DBSchema::Options;
    // The Options row of a new database names grid papers for the defaults.
    const QVariantList stored = row(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                        .arg(O::nBoxGridPaperID, O::nRSBoxGridPaperID, O::nBPBoxGridPaperID, O::Table));
    // The list is empty if there is no Options row, and the indexing below would then run past its
    // end.
    ASSERT_EQ(stored.size(), 3);
    const int32_t primary = stored[0].toInt();
    const int32_t bullish = stored[2].toInt();
    // An id of 0 means no grid paper, and with it the filled cases could not be told from the
    // built-in fallback.
    ASSERT_NE(primary, 0);
    ASSERT_NE(bullish, 0);
    // The expected default of one type. A setting is a triple of grid paper, fixed box and
    // logarithmic box, with 0 for a part that is not in use.
    struct DefaultCase { int32_t type; int32_t grid; float box; float log; };
    const DefaultCase filled[] = {
        {clsBoxSetting::Primary, primary, 0, 0},
        {clsBoxSetting::RelativeStrength, stored[1].toInt(), 0, 0},
        {clsBoxSetting::BullishPercentChart, bullish, 0, 0},
        {clsBoxSetting::BullishPercentDefault, bullish, 0, 0},
        {clsBoxSetting::RelativeStrength2, stored[1].toInt(), 0, 0},
    };
    // A template lambda, since the two case arrays differ in type by const element use only at the
    // call. It makes each setting afresh, so the same check can run again after the Options row
    // has changed.
    auto expectDefaults = [](const char *row, const auto &cases) {
        for (const DefaultCase &c : cases) {
            SCOPED_TRACE(testing::Message() << row << " Options row, type " << c.type);
            const clsBoxSetting s = make(c.type);
            EXPECT_EQ(s.BoxGridPaperID(), c.grid);
            EXPECT_EQ(s.BoxValue(), c.box);
            EXPECT_EQ(s.BoxLogValue(), c.log);
        }
    };
    expectDefaults("filled", filled);
    // A default setting object has the grid paper list: a grid paper reads as its name.
    EXPECT_EQ(make(clsBoxSetting::Primary).DefaultBoxSetting()->Text(), QStringLiteral("Standard"));

    ASSERT_FALSE(db.execute(QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = NULL, %4 = NULL")
                                .arg(O::Table, O::nBoxGridPaperID, O::nRSBoxGridPaperID, O::nBPBoxGridPaperID)));
    // With no grid papers named, the primary and relative strength types fall back to 1 %
    // logarithmic boxes (0.01) and the bullish percent types to a fixed box of 2.
    const DefaultCase empty[] = {
        {clsBoxSetting::Primary, 0, 0, 0.01f},
        {clsBoxSetting::RelativeStrength, 0, 0, 0.01f},
        {clsBoxSetting::BullishPercentChart, 0, 2, 0},
        {clsBoxSetting::BullishPercentDefault, 0, 2, 0},
        {clsBoxSetting::RelativeStrength2, 0, 0, 0.01f},
    };
    expectDefaults("empty", empty);

    // The columns hold scaled integers. A box value is in ten-thousandths, so 5000 reads as 0.5; a
    // logarithmic value is in millionths, so 25000 reads as 0.025, or 2.5 %.
    ASSERT_FALSE(db.execute(QStringLiteral("UPDATE %1 SET %2 = 5000, %3 = 25000").arg(O::Table, O::nRSBoxValue, O::nBPBoxLogValue)));
    const clsBoxSetting second = make(clsBoxSetting::RelativeStrength2);
    EXPECT_EQ(second.BoxValue(), 0.5f);
    EXPECT_EQ(second.DefaultBoxSetting()->Text(), QStringLiteral("0.5000"));
    EXPECT_EQ(make(clsBoxSetting::BullishPercentChart).BoxLogValue(), 0.025f);

    // Without an Options row every type falls back to its built-in default.
    ASSERT_FALSE(db.execute(QStringLiteral("DELETE FROM %1").arg(O::Table)));
    EXPECT_EQ(make(clsBoxSetting::RelativeStrength2).BoxLogValue(), 0.01f);
    EXPECT_EQ(make(clsBoxSetting::BullishPercentChart).BoxValue(), 2.0f);
}

TEST_F(JetBoxScaleStoreTest, ChartRowsCarryTheSettingAndItsLadder)
{
    namespace C = DBSchema::Charts;
    addChart(10, QStringLiteral("nBoxGridPaperID"), QStringLiteral("1"));
    clsBoxSetting setting = make(clsBoxSetting::Primary);
    JetTable charts(db);
    ASSERT_FALSE(charts.Open(C::Table));
    ASSERT_TRUE(setting.LoadValue(JetBoxSettingRow(charts)));
    EXPECT_EQ(setting.BoxGridPaperID(), 1);

    std::vector<GridIncrementRecord> rows;
    ASSERT_FALSE(store->readIncrements(1, rows));
    auto ladder = GridPaper::SetupIncrements(setting);
    ASSERT_TRUE(ladder);
    EXPECT_EQ(ladder->gridPaperID(), 1);
    // The ladder may hold more rungs than the table has rows, so the row count is only a lower
    // bound.
    ASSERT_GE(ladder->rungCount(), int(rows.size()));
    // Each stored range starts a rung with its own box.
    for (const GridIncrementRecord &r : rows) {
        SCOPED_TRACE(r.sngLookupPoint);
        EXPECT_EQ(ladder->LookupStartIncrement(r.sngLookupPoint), double(r.sngLookupPoint));
        EXPECT_EQ(ladder->LookupIncrement(r.sngLookupPoint), double(r.sngGridIncrement));
        // Two fifths into a box, direction 1 goes back down to the line: in a range from 20 with
        // box 0.5, 20.2 becomes 20. RoundPoint is given no ladder, so SetupIncrements has to run
        // first.
        EXPECT_EQ(GridPaper::RoundPoint(double(r.sngLookupPoint) + 0.4 * r.sngGridIncrement, 1),
                  double(r.sngLookupPoint));
    }

    // Saving writes the columns of the type, Null where the triple is 0.
    ASSERT_TRUE(setting.SetValue(QStringLiteral("1.5"), true));
    // Save only fills the columns of the row opened by Edit; Update stores them. The query below
    // therefore has to come after Update.
    ASSERT_FALSE(charts.Edit());
    JetBoxSettingRow write(charts);
    ASSERT_TRUE(setting.Save(write));
    ASSERT_FALSE(write.status());
    ASSERT_FALSE(charts.Update());
    // The box of 1.5 is stored as 15000, and IS NULL yields 1 for the two unused columns. There is
    // no WHERE, so the test relies on chart 10 being the first row.
    EXPECT_EQ(row(QStringLiteral("SELECT %1 IS NULL, %2, %3 IS NULL FROM %4")
                      .arg(C::nBoxGridPaperID, C::nBoxValue, C::nBoxLogValue, C::Table)),
              (QVariantList{1, 15000, 1}));
    ASSERT_TRUE(setting.SetValue(QString(), true));
    ASSERT_FALSE(charts.Edit());
    ASSERT_TRUE(setting.Save(write));
    ASSERT_FALSE(charts.Update());
    clsBoxSetting loaded = make(clsBoxSetting::Primary);
    ASSERT_TRUE(loaded.LoadValue(JetBoxSettingRow(charts)));
    // Starting from -1 shows that GetRawSettings really writes all three parts. The zeros also
    // show that Null columns replace the defaults that make put into the setting.
    int32_t raw[3] = {-1, -1, -1};
    loaded.GetRawSettings(raw[0], raw[1], raw[2]);
    EXPECT_EQ((std::vector<int32_t>{raw[0], raw[1], raw[2]}), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(JetBoxScaleStoreTest, SavesWhatTheEditorChecked)
{
    // The first index is the column, the second the row. Column 2 holds the upper end of a range
    // and column 3 its box, so a range starts where the next lower one ends: 10 with 0.5 covers 5
    // to 10 and is stored as (5, 0.5), and the last row, without an end, starts at 10.
    GridPaperCellTable cells(3);
    cells.setText(2, 1, QStringLiteral("10"));
    cells.setText(3, 1, QStringLiteral("0.5"));
    cells.setText(2, 2, QStringLiteral("5"));
    cells.setText(3, 2, QStringLiteral("0.25"));
    cells.setText(3, 3, QStringLiteral("1"));
    GridPaperEditor editor(cells);
    // The apostrophe has to survive the way into the SQL and back out again.
    editor.name = QStringLiteral("O'Brien's");
    editor.editMode = true;
    std::optional<GridPaperEditor::CheckFailure> failed;
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    const int32_t id = editor.selectedID;
    // Papers 1 and 2 come with the new database, so a newly added one gets a higher id, which the
    // editor keeps as its selection.
    EXPECT_GT(id, 2);
    EXPECT_EQ(row(QStringLiteral("SELECT sName, dblLogValue IS NULL FROM GridPaper WHERE nGridPaperID = %1").arg(id)),
              (QVariantList{QStringLiteral("O'Brien's"), 1}));
    // Stored in the table's order, not sorted.
    JetStatement rungs(db, QStringLiteral("SELECT sngLookupPoint, sngGridIncrement FROM GridIncrements "
                                          "WHERE nGridPaperID = %1 ORDER BY nGridIncrementID").arg(id));
    std::vector<std::pair<double, double>> stored;
    while (rungs.next())
        stored.push_back({rungs.columnDouble(0), rungs.columnDouble(1)});
    // These numbers are exact in single precision, so comparing them with == is sound.
    EXPECT_EQ(stored, (std::vector<std::pair<double, double>>{{5, 0.5}, {0, 0.25}, {10, 1}}));

    // Same name in other case, or with grave accents for apostrophes as older databases stored
    // them, refused; the own name passes when editing.
    GridPaperEditor other(cells);
    for (const char *name : {"o'brien's", "O`Brien`s"}) {
        SCOPED_TRACE(name);
        other.name = QString::fromUtf8(name);
        ASSERT_TRUE(other.ValidateGridPaper());
        // Check 2 is the one that reports a name already in use.
        EXPECT_EQ(other.ValidateGridPaper()->check, 2);
    }
    // The other way round: the stored name has the grave accent and the typed one the apostrophe.
    ASSERT_FALSE(db.execute(u"UPDATE GridPaper SET sName = 'Penny`s' WHERE nGridPaperID = 2"));
    other.name = QStringLiteral("penny's");
    ASSERT_TRUE(other.ValidateGridPaper());
    // With its own paper selected, the editor leaves that paper out of the search for duplicates.
    other.selectedID = id;
    other.name = QStringLiteral("O'Brien's");
    EXPECT_FALSE(other.ValidateGridPaper());

    // Switching to logarithmic removes the ladder rows.
    editor.logarithmic = true;
    editor.logValueText = QStringLiteral("1.5");
    // The editor still has the paper from the first save selected, so this changes that paper and
    // adds no second one.
    ASSERT_TRUE(editor.ValidateAndSave(failed));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = %1").arg(id)), 0);
    // The value is kept as typed, 1.5, unlike the scaled integers in Charts and Options.
    EXPECT_EQ(row(QStringLiteral("SELECT dblLogValue FROM GridPaper WHERE nGridPaperID = %1").arg(id)), (QVariantList{1.5}));
}

TEST_F(JetBoxScaleStoreTest, FailedSaveChangesNothing)
{
    const int64_t papers = count(QStringLiteral("SELECT COUNT(*) FROM GridPaper"));
    const int64_t rungs = count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = 2"));
    // An id of 0 asks for a new paper. It must still be 0 after the failure, or the caller would
    // hold the id of a paper that does not exist. Error 3022 is Jet's duplicate key error.
    int32_t id = 0;
    // Two rows with one start break the unique key half-way through.
    EXPECT_EQ(store->saveGridPaper(id, QStringLiteral("Broken"), std::nullopt, {{0, 1}, {0, 2}})->number, 3022);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridPaper")), papers);

    // For an existing paper the new name and the replaced ranges have to be undone together, so
    // both the old name and the old number of ranges are checked.
    id = 2;
    EXPECT_TRUE(store->saveGridPaper(id, QStringLiteral("Renamed"), std::nullopt, {{5, 1}, {5, 2}}));
    EXPECT_EQ(row(QStringLiteral("SELECT sName FROM GridPaper WHERE nGridPaperID = 2")), (QVariantList{QStringLiteral("Penny Shares")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = 2")), rungs);
}

TEST_F(JetBoxScaleStoreTest, DeleteRemovesEveryReference)
{
    // The new paper is referenced from all three Options defaults, from the own and second
    // relative strength settings of chart 10, from the relative strength setting of chart 11, and
    // from chart instance 100. Instance 101 uses paper 2 and has to outlive the delete.
    int32_t mine = 0;
    ASSERT_FALSE(store->saveGridPaper(mine, QStringLiteral("Mine"), std::nullopt, {{0, 1}}));
    const QString id = QString::number(mine);
    ASSERT_FALSE(db.execute(QStringLiteral("UPDATE Options SET nBoxGridPaperID = %1, nRSBoxGridPaperID = %1, nBPBoxGridPaperID = %1").arg(id)));
    addChart(10, QStringLiteral("nBoxGridPaperID, nRS2BoxGridPaperID"), QStringLiteral("%1, %1").arg(id));
    addChart(11, QStringLiteral("nBoxGridPaperID, nRSBoxGridPaperID"), QStringLiteral("2, %1").arg(id));
    ASSERT_FALSE(db.executeScript(QStringLiteral(
        "INSERT INTO ChartInstance (nChartInstanceID, nChartID, nBoxGridPaperID) VALUES (100, 10, %1), (101, 11, 2);"
        "INSERT INTO ChartLines (nChartInstanceID) VALUES (100), (100), (101);").arg(id)));

    const clsBoxSetting setting = make(clsBoxSetting::Primary);   // its default is the new grid paper
    ASSERT_EQ(setting.BoxGridPaperID(), mine);
    ASSERT_TRUE(GridPaper::SetupIncrements(setting));
    // SetUp emptied the cache, so the one entry is the ladder just built.
    ASSERT_EQ(GridPaper::cachedCount(), 1);

    GridPaperCellTable cells;
    GridPaperEditor editor(cells);
    // Paper 1 cannot be deleted: it is the one the Options defaults are set to when their own
    // paper goes.
    EXPECT_FALSE(editor.DeleteGridPaper(1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridPaper WHERE nGridPaperID = 1")), 1);

    // A statement that fails half-way rolls the whole delete back.
    ASSERT_FALSE(db.execute(u"CREATE TRIGGER Locked BEFORE UPDATE ON Options BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    // The trigger is part of the file, so it stops the store's update as well. ABORT undoes only
    // the failing statement; that all three chart lines are still there shows that the earlier
    // steps were rolled back too.
    EXPECT_FALSE(editor.DeleteGridPaper(mine));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridPaper WHERE nGridPaperID = %1").arg(id)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartLines")), 3);
    // The cache is emptied only after a delete that succeeded.
    EXPECT_EQ(GridPaper::cachedCount(), 1);
    ASSERT_FALSE(db.execute(u"DROP TRIGGER Locked"));

    ASSERT_TRUE(editor.DeleteGridPaper(mine));
    EXPECT_EQ(GridPaper::cachedCount(), 0);
    // The query looks for both ids, so a count of 1 means that only paper 1 is left.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridPaper WHERE nGridPaperID IN (1, %1)").arg(id)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GridIncrements WHERE nGridPaperID = %1").arg(id)), 0);
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID, nRSBoxGridPaperID, nBPBoxGridPaperID FROM Options")),
              (QVariantList{1, 1, 1}));
    // Charts lose the reference and get Null, while the Options row above is moved to paper 1.
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID IS NULL, nRS2BoxGridPaperID IS NULL FROM Charts WHERE nChartID = 10")),
              (QVariantList{1, 1}));
    // Only the column that named the deleted paper is cleared; the chart's own paper 2 stays.
    EXPECT_EQ(row(QStringLiteral("SELECT nBoxGridPaperID, nRSBoxGridPaperID IS NULL FROM Charts WHERE nChartID = 11")),
              (QVariantList{2, 1}));
    // Instance 100 is removed together with its two lines, not just cleared of its paper.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartInstance")), 1);
    // Not a count here: it reads the instance id of the remaining line.
    EXPECT_EQ(count(QStringLiteral("SELECT nChartInstanceID FROM ChartLines")), 101);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartLines")), 1);
}

} // namespace
