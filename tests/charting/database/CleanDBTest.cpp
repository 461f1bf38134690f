/*
 * Tests the database clean-up: deleting charts by age or sample name, removing rows that an
 * outside source no longer lists, compacting the file, and the combined run of all these steps.
 * The fixture's connection prepares rows and reads them back, while CleanDB gets the path.
 * Progress and messages go to a recording status window, whose hook also lets a test step in while
 * work is running. Compaction needs the file to itself, so tests close db before it and open it
 * again to look. The facade, the hooks, the clock and the abort flag are global and are reset
 * after each fixture test.
 */
#include "charting/database/CleanDB.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/LogFile.h"
#include "charting/core/Utilities.h"
#include "charting/database/Charts.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/database/StatusWindow.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/database/ScriptedErrors.h"
#include "tests/charting/database/TestSchema.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Keeps what the clean-up reports, in order, so that tests can check the last text, the final
// fraction and whether the busy state was ended.
class RecordingStatus : public StatusWindow
{
public:
    void SetStatus(float fraction) override
    {
        fractions.append(fraction);
        // Runs inside the clean-up, between two of its steps, which makes it the place where tests
        // ask for a cancel.
        if (onStatus)
            onStatus();
    }
    void SetStatusText(const QString &text) override { texts.append(text); }
    void FormBusy(bool busy) override { busyCalls.append(busy); }
    void SetCancelEnabled(bool enabled) override { cancelStates.append(enabled); }
    void ShowErrorMessage(const QString &text, const QString &title) override
    {
        // The title comes first, so a test can recognise the message by how it starts.
        errors.append(title + QStringLiteral(": ") + text);
    }

    QList<float> fractions;
    QStringList texts;
    QList<bool> busyCalls;
    QList<bool> cancelStates;
    QStringList errors;
    std::function<void()> onStatus;
};

class CleanDBTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A global that the cancel tests set; one left over would stop the next clean-up at its
        // first chart.
        CorvaneGen::gbAbort = false;
        // Ages are counted from this day, so "12 months" means 15 June 2023 in these tests.
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(12, 0)));
        Utilities::LogFileLocation(env.programDir() + u'/');
        path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        // The name under which compaction writes its copy, in the folder of the database. Tests
        // use it to plant a leftover and to see that none stays behind.
        scratch = QDir(env.programDir()).filePath(QStringLiteral("Temp.mdb"));
        ASSERT_FALSE(db.create(path));
        ASSERT_FALSE(createTestSchema(db));
    }
    void TearDown() override
    {
        Clock::setFixed(std::nullopt);
        CorvaneGen::gbAbort = false;
        // The hooks hold references to local variables of the test that set them, so they must not
        // outlive it.
        CleanDB::setFacadeHooks({}, {});
        DataFacade::setCurrent(nullptr);
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        ASSERT_FALSE(db.execute(sql, values)) << sql.toStdString();
    }
    // Expects a query that gives one number. EXPECT is used because ASSERT needs a function that
    // returns nothing.
    int64_t count(const QString &sql, const QVariantList &values = {})
    {
        JetStatement st(db, sql);
        st.bindAll(values);
        EXPECT_TRUE(st.next()) << sql.toStdString();
        return st.columnInt64(0);
    }
    QList<int> chartIds()
    {
        QList<int> ids;
        JetStatement st(db, u"SELECT nChartID FROM Charts ORDER BY nChartID");
        while (st.next())
            ids.append(int(st.columnInt64(0)));
        return ids;
    }
    // A chart with one price row at the date (none when invalid), a membership, a trend line,
    // a note and a weighting.
    void addChart(int id, const QString &name, QDate newest = {}, int source = 0, bool bullish = false)
    {
        // Source 0 marks a chart as the program's own, another number as one from an outside
        // source. bValid starts at 1, as on a row that a source has confirmed.
        exec(QStringLiteral("INSERT INTO Charts (nChartID, sCode, sChartName, nDirectDataSourceID, bBullishPChart, bValid)"
                            " VALUES (?, ?, ?, ?, ?, 1)"),
             {id, QStringLiteral("C%1").arg(id), name, source, bullish ? 1 : 0});
        if (newest.isValid()) {
            exec(QStringLiteral("INSERT INTO DataDaily (nDataDailyID, nChartID, dteData) VALUES (?, ?, ?)"),
                 {id, id, OleDate::fromDate(newest)});
        }
        exec(QStringLiteral("INSERT INTO PortfolioCharts VALUES (1, ?)"), {id});
        // The instance takes the id of its chart. This lets rowsOf look up the lines by chart id
        // alone.
        exec(QStringLiteral("INSERT INTO ChartInstance (nChartInstanceID, nChartID) VALUES (?, ?)"), {id, id});
        exec(QStringLiteral("INSERT INTO ChartLines (nChartInstanceID) VALUES (?)"), {id});
        exec(QStringLiteral("INSERT INTO ChartNotes (nChartID) VALUES (?)"), {id});
        exec(QStringLiteral("INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID) VALUES (1, ?)"), {id});
    }
    // Counts membership, prices, instances and lines together: 4 for a whole chart with a price, 3
    // without one. ?1 is one parameter used four times. Lines are counted without going through
    // ChartInstance, so lines left behind by a deleted instance would still show.
    int64_t rowsOf(int id)
    {
        const QVariantList v{id};
        return count(QStringLiteral("SELECT (SELECT COUNT(*) FROM PortfolioCharts WHERE nChartID = ?1)"
                                    " + (SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?1)"
                                    " + (SELECT COUNT(*) FROM ChartInstance WHERE nChartID = ?1)"
                                    " + (SELECT COUNT(*) FROM ChartLines WHERE nChartInstanceID = ?1)"),
                     v);
    }
    // Counts the note and the weighting, 2 for a whole chart. They are kept apart from rowsOf
    // because a bullish-percent chart can lose the other rows and keep these.
    int64_t notesOf(int id)
    {
        return count(QStringLiteral("SELECT (SELECT COUNT(*) FROM ChartNotes WHERE nChartID = ?1)"
                                    " + (SELECT COUNT(*) FROM BullishPercentWeightings WHERE nChartID = ?1)"),
                     {id});
    }

    // The database moved to a folder of its own, a symbolic link to it in its place: the file
    // the link names, empty when the move failed.
    enum class Link { Absolute, Relative };
    QString elsewhere() const { return env.path() + QStringLiteral("/elsewhere"); }
    // The caller closes db first, as the file is renamed away under its path. The link is made
    // last, when the old name is free.
    QString moveBehindLink(Link link)
    {
        const QString target = elsewhere() + QStringLiteral("/CVN.mdb");
        // A relative link is resolved from the folder it lies in, so the path is worked out from
        // the program folder and not from the working directory.
        const QString named = link == Link::Absolute ? target : QDir(env.programDir()).relativeFilePath(target);
        if (!QDir().mkpath(elsewhere()) || !QFile::rename(path, target) || !QFile::link(named, path))
            return QString();
        return target;
    }

    TestEnvironment env;
    ScriptedErrors errors;
    RecordingStatus status;
    JetDatabase db;
    QString path, scratch;
};

TEST_F(CleanDBTest, SamplesOnlyDeletesOwnChartsNamedAsSamples)
{
    // Chart 1 alone fits. Chart 2 lacks the brackets, chart 3 the space before them, and chart 4
    // has the right name but belongs to an outside source.
    addChart(1, QStringLiteral("Gold (Sample)"));
    addChart(2, QStringLiteral("Gold Sample"));
    addChart(3, QStringLiteral("Gold(Sample)"));
    addChart(4, QStringLiteral("Outside (Sample)"), {}, 5);
    // -1 sets no age limit, and the flag after the share restricts the deletion to samples.
    EXPECT_TRUE(CleanDB::DeleteCharts(status, -1, 0.5f, true, path));
    EXPECT_EQ(chartIds(), (QList<int>{2, 3, 4}));
    EXPECT_EQ(rowsOf(1), 0);
    EXPECT_EQ(notesOf(1), 0);
    // Progress ends at the share given by the caller, 0.5, which leaves the rest of the bar to
    // later steps.
    EXPECT_EQ(status.fractions.last(), 0.5f);
    EXPECT_EQ(status.busyCalls, (QList<bool>{true, false}));
}

TEST_F(CleanDBTest, InactiveChartsGoBullishPercentChartsStayWhole)
{
    // A chart without prices counts as inactive. The limit is 15 June 2023: chart 2 ends a month
    // before it and goes, chart 3 ends a month after it and stays.
    addChart(1, QStringLiteral("no prices"));
    addChart(2, QStringLiteral("13 months"), QDate(2023, 5, 15));
    addChart(3, QStringLiteral("11 months"), QDate(2023, 7, 15));
    addChart(4, QStringLiteral("bullish"), QDate(2020, 1, 1), 0, true);
    addChart(5, QStringLiteral("outside"), QDate(2020, 1, 1), 3);
    EXPECT_TRUE(CleanDB::DeleteCharts(status, 12, 1.0f, false, path));
    EXPECT_EQ(chartIds(), (QList<int>{3, 4, 5}));
    // By age the bullish-percent chart keeps everything, though its last price is from 2020: four
    // dependent rows, a note and a weighting.
    EXPECT_EQ(rowsOf(4), 4);
    EXPECT_EQ(notesOf(4), 2);
    EXPECT_TRUE(errors.reports.isEmpty());
}

TEST_F(CleanDBTest, AllChartsKeepsBullishPercentRowsOnly)
{
    addChart(1, QStringLiteral("plain"), QDate(2024, 6, 14));
    addChart(2, QStringLiteral("bullish"), QDate(2024, 6, 14), 0, true);
    EXPECT_TRUE(CleanDB::DeleteCharts(status, -1, 1.0f, false, path));
    EXPECT_EQ(chartIds(), QList<int>{2});
    // Without an age limit the bullish-percent chart itself stays but is emptied of prices,
    // membership, instances and lines.
    EXPECT_EQ(rowsOf(2), 0);
    EXPECT_EQ(notesOf(2), 2);   // the bullish-percent chart lives on with its notes
    EXPECT_EQ(notesOf(1), 0);
}

TEST_F(CleanDBTest, CancelStopsAfterTheChartInHand)
{
    for (int id = 1; id <= 3; ++id)
        addChart(id, QStringLiteral("c%1").arg(id));
    int charts = 0;
    status.onStatus = [&] {
        // Progress calls before the second text are ignored. The first one after it sets the flag,
        // while chart 1 is in work.
        if (status.texts.size() > 1 && ++charts == 1)
            CorvaneGen::gbAbort = true;
    };
    EXPECT_FALSE(CleanDB::DeleteCharts(status, -1, 1.0f, false, path));
    // Chart 1 is gone completely and the others are untouched: the flag is looked at between
    // charts, not in the middle of one.
    EXPECT_EQ(chartIds(), (QList<int>{2, 3}));
}

TEST_F(CleanDBTest, EmptyDatabaseSucceedsAtAFifthOfTheShare)
{
    EXPECT_TRUE(CleanDB::DeleteCharts(status, -1, 0.5f, false, path));
    // 0.1 is a fifth of the share of 0.5, and it is the one fraction reported when there is
    // nothing to delete.
    EXPECT_EQ(status.fractions, QList<float>{0.1f});
}

TEST_F(CleanDBTest, DeleteErrorIsShownAndAnswersFailure)
{
    addChart(1, QStringLiteral("a"));
    // Taking away a table that the deletion needs makes it fail on the first chart.
    exec(QStringLiteral("DROP TABLE ChartInstance"));
    EXPECT_FALSE(CleanDB::DeleteCharts(status, -1, 1.0f, false, path));
    ASSERT_EQ(status.errors.size(), 1);
    EXPECT_TRUE(status.errors[0].startsWith(QStringLiteral("Compact Database Error")));
    // One transaction per chart: the failed chart lost nothing.
    EXPECT_EQ(chartIds(), QList<int>{1});
    EXPECT_EQ(notesOf(1), 2);
    // The busy state has to end after a failure as well, or the window would stay locked in it.
    EXPECT_EQ(status.busyCalls.last(), false);
}

// Stands for a data source that lists some of the stored charts and portfolios. Its cursor marks
// rows in the database itself, because the clean-up decides by bValid what the source still knows.
class FakeSourceFacade : public DataFacadeLink
{
public:
    struct Row { int id; bool outside; };
    // One class serves both lists, since they differ here in nothing but the table that SetValid
    // writes to.
    class Cursor : public ChartListCursor, public PortfolioListCursor
    {
    public:
        Cursor(JetDatabase &db, QList<Row> rows, QString table) : m_db(db), m_rows(std::move(rows)), m_table(std::move(table)) {}
        bool IsEOF() override { return m_pos >= m_rows.size(); }
        void MoveNext() override { ++m_pos; }
        int32_t RecordCount() override { return int32_t(m_rows.size()); }
        QVariant GetData(int32_t) override { return {}; }
        float GetStatus() override { return float(m_pos) / float(m_rows.size()); }
        bool IsPortfolio(int32_t) override { return false; }
        bool IsEditable() override { return true; }
        // Rows marked as outside answer source 5, the others 0. This reads the current row and
        // needs a cursor that is not at its end.
        int32_t DirectDataSource() override { return m_rows[m_pos].outside ? 5 : 0; }
        bool IsHardRecord() override { return true; }
        // Confirms the current row. It writes through the facade's connection, which has to be
        // open when the list has rows; with empty lists it is not called.
        void SetValid() override
        {
            const QString key = m_table == QLatin1String("Charts") ? QStringLiteral("nChartID") : QStringLiteral("nPortfolioID");
            m_db.execute(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET bValid = 1 WHERE ") + key
                             + QStringLiteral(" = ?"),
                         {m_rows[m_pos].id});
        }

    private:
        JetDatabase &m_db;
        QList<Row> m_rows;
        QString m_table;
        qsizetype m_pos = 0;
    };

    explicit FakeSourceFacade(JetDatabase &db) : m_db(db) {}
    std::unique_ptr<ChartListCursor> GetChartList(std::optional<int32_t>, std::optional<bool>) override
    {
        return std::make_unique<Cursor>(m_db, charts, QStringLiteral("Charts"));
    }
    std::unique_ptr<PortfolioListCursor> GetPortfolioList(bool) override
    {
        return std::make_unique<Cursor>(m_db, portfolios, QStringLiteral("Portfolio"));
    }
    bool HasDataSource() override { return true; }
    QString ChartCodeFieldName() override { return {}; }
    int32_t DirectDataSource() override { return source; }

    QList<Row> charts, portfolios;
    // The source the facade claims to have open; 0 is the program's own database.
    int32_t source = 0;

private:
    JetDatabase &m_db;
};

// Source 5 is chosen and open, and lists chart 2 and portfolio 10. Chart 3 goes because the source
// no longer lists it, chart 4 because it comes from another source, and chart 6 because it is the
// bullish-percent chart of portfolio 11, which goes too.
TEST_F(CleanDBTest, RedundantOutsideRowsGoWhatTheSourceListsStays)
{
    addChart(1, QStringLiteral("own"), QDate(2024, 6, 14));
    addChart(2, QStringLiteral("listed"), QDate(2024, 6, 14), 5);
    addChart(3, QStringLiteral("gone"), QDate(2024, 6, 14), 5);
    addChart(4, QStringLiteral("other source"), QDate(2024, 6, 14), 3);
    addChart(6, QStringLiteral("bullish of a gone portfolio"), {}, 0, true);
    exec(QStringLiteral("INSERT INTO Portfolio (nPortfolioID, sName, nDirectDataSourceID, bValid, nBullishPChartID) VALUES"
                        " (1, 'All', NULL, 1, NULL), (10, 'listed', 5, 1, NULL), (11, 'gone', 5, 1, 6)"));
    exec(QStringLiteral("INSERT INTO LinkedPortfolios VALUES (11, 10), (10, 11)"));
    exec(QStringLiteral("INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('a', 5), ('b', 1), ('c', NULL)"));

    // The options and the facade have to name the same source; the test for a facade left on the
    // own database shows what happens when they differ.
    exec(QStringLiteral("INSERT INTO Options (nDirectDataSourceID) VALUES (5)"));
    FakeSourceFacade facade(db);
    facade.source = 5;
    facade.charts = {{1, false}, {2, true}};
    facade.portfolios = {{1, false}, {10, true}};
    // From here the clean-up reads its lists from the fake, which was filled before.
    DataFacade::setCurrent(&facade);

    // Both are passed by reference and moved on, so that the caller can give the next step what is
    // left of the bar.
    float start = 0.5f, share = 0.25f;
    EXPECT_TRUE(CleanDB::DeleteRedundantData(status, start, share, path));
    EXPECT_EQ(chartIds(), (QList<int>{1, 2}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Portfolio")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LinkedPortfolios")), 1);   // (10, 11) stays
    // The price rows of the deleted outside charts stay in the table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DataDaily WHERE nChartID IN (3, 4)")), 2);
    // The directory of source 1 goes; that of source 5 and the one without a source stay.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MetastockDirectory")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT bValid FROM Charts WHERE nChartID = 2")), 1);
    // The step uses 0.15 of its 0.25: start moves from 0.5 to 0.65 and the share falls to 0.1.
    // Their sum is still 0.75, the end that was given at the start.
    EXPECT_FLOAT_EQ(start, 0.65f);
    EXPECT_FLOAT_EQ(share, 0.1f);
    EXPECT_FLOAT_EQ(status.fractions.last(), 0.75f);
}

TEST_F(CleanDBTest, OwnDatabaseAsSourceDeletesEveryOutsideRow)
{
    addChart(1, QStringLiteral("own"));
    addChart(2, QStringLiteral("outside"), {}, 5);
    exec(QStringLiteral("INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('a', 5), ('b', 0), ('c', NULL)"));
    float start = 0, share = 0.75f;

    // Without an open source nothing can be told redundant: the step is left out with a message,
    // and does not pass for done.
    EXPECT_FALSE(CleanDB::DeleteRedundantData(status, start, share, path));
    EXPECT_EQ(chartIds(), (QList<int>{1, 2}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MetastockDirectory")), 3);
    EXPECT_TRUE(status.texts.last().contains(QStringLiteral("not open")));

    // Its source is 0 and there is no Options row, so the own database is the chosen source and
    // counts as open.
    FakeSourceFacade facade(db);
    DataFacade::setCurrent(&facade);
    EXPECT_TRUE(CleanDB::DeleteRedundantData(status, start, share, path));
    // No outside source is in use, so the outside chart goes. Of the directories, 'a' with source
    // 5 goes, while 0 and NULL count as own.
    EXPECT_EQ(chartIds(), QList<int>{1});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MetastockDirectory")), 2);
}

TEST_F(CleanDBTest, AFacadeLeftOnTheOwnDatabaseDeletesNoMirrorRow)
{
    // The options name source 5, but it failed to open (or the user chose not to load it):
    // the facade answers the own database.
    addChart(1, QStringLiteral("own"), QDate(2024, 6, 14));
    addChart(2, QStringLiteral("mirror"), QDate(2024, 6, 14), 5);
    exec(QStringLiteral("INSERT INTO Options (nDirectDataSourceID) VALUES (5)"));
    exec(QStringLiteral("INSERT INTO Portfolio (nPortfolioID, sName, nDirectDataSourceID, bValid) VALUES"
                        " (10, 'mirror', 5, 1), (11, 'linked', 5, 1)"));
    exec(QStringLiteral("INSERT INTO LinkedPortfolios VALUES (10, 11)"));
    exec(QStringLiteral("INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('a', 5), ('b', 3)"));
    FakeSourceFacade facade(db);
    // This is the mismatch under test: the options say 5, the facade says 0. Going by the empty
    // lists of the facade would delete rows that source 5 may still have.
    facade.source = 0;
    DataFacade::setCurrent(&facade);
    // Used twice, after the single step and after the whole clean-up. It checks bValid as well,
    // since a run that cleared the marks and then stopped would leave the rows to be deleted next
    // time.
    const auto mirrorRowsAreWhole = [&] {
        EXPECT_EQ(rowsOf(2), 4);
        EXPECT_EQ(notesOf(2), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Charts WHERE nChartID = 2 AND bValid <> 0")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Portfolio WHERE bValid <> 0")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LinkedPortfolios")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MetastockDirectory")), 2);
    };

    float start = 0, share = 0.75f;
    EXPECT_FALSE(CleanDB::DeleteRedundantData(status, start, share, path));
    EXPECT_EQ(chartIds(), (QList<int>{1, 2}));
    mirrorRowsAreWhole();
    EXPECT_TRUE(status.texts.last().contains(QStringLiteral("not open")));
    EXPECT_EQ(status.busyCalls.last(), false);

    // The whole clean-up deletes the own charts and compacts, but does not call that a success;
    // why the step was left out stays with its closing line.
    db.close();
    EXPECT_FALSE(CleanDB::CleanAndCompact(status, {}, path));
    EXPECT_EQ(status.texts.last(), QStringLiteral("The operation has failed. The data source is not open, so no "
                                                  "redundant data was searched for or deleted."));
    // Opened again because the clean-up ran on a closed file. Chart 1, the program's own, is gone,
    // while the mirrored chart 2 is still there.
    ASSERT_FALSE(db.open(path));
    EXPECT_EQ(chartIds(), QList<int>{2});
    mirrorRowsAreWhole();

    // With the chosen source open, what it no longer lists goes as before.
    facade.source = 5;
    EXPECT_TRUE(CleanDB::DeleteRedundantData(status, start, share, path));
    EXPECT_TRUE(chartIds().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Portfolio")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MetastockDirectory")), 1);
}

TEST_F(CleanDBTest, CompactionReplacesTheFileOnlyWithASoundCopy)
{
    addChart(1, QStringLiteral("kept"), QDate(2024, 6, 14));
    db.close();
    // A file left by an earlier run must be replaced and not stop the compaction or end up in the
    // copy.
    QFile leftover(scratch);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("stale");
    leftover.close();

    int released = 0, recreated = 0;
    // The first hook gives up the facade's connection before the work, the second restores it
    // after; one call of each is expected.
    CleanDB::setFacadeHooks([&] { ++released; }, [&] { ++recreated; });
    EXPECT_TRUE(CleanDB::CompactDatabase(status, path));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(recreated, 1);
    EXPECT_FALSE(QFile::exists(scratch));
    ASSERT_FALSE(db.open(path));
    EXPECT_EQ(chartIds(), QList<int>{1});
    // The full count of dependent rows shows that the copy holds the contents and not just the
    // tables.
    EXPECT_EQ(rowsOf(1), 4);
    db.close();

    // A private database stays private.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(CleanDB::CompactDatabase(status, path));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    ASSERT_FALSE(db.open(path));
}

// The program's database is a symbolic link to a file in another folder: the compacted copy
// replaces that file, beside it, and the link stays a link.
TEST_F(CleanDBTest, CompactionThroughALinkReplacesTheFileItNames)
{
    addChart(1, QStringLiteral("kept"), QDate(2024, 6, 14));
    db.close();
    // The link replaces the file under path, so path still opens the same database.
    const QString target = moveBehindLink(Link::Absolute);
    ASSERT_FALSE(target.isEmpty());

    EXPECT_TRUE(CleanDB::CompactDatabase(status, path));
    // Putting the copy at path itself would replace the link by a plain file and leave the linked
    // file as it was.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    // Nothing but the database remains in the target folder, so a working copy made beside it has
    // been cleaned up.
    EXPECT_EQ(QDir(elsewhere()).entryList(QDir::Files), QStringList{QStringLiteral("CVN.mdb")});
    EXPECT_FALSE(QFile::exists(scratch));
    ASSERT_FALSE(db.open(path));
    EXPECT_EQ(chartIds(), QList<int>{1});
    EXPECT_EQ(rowsOf(1), 4);
}

// The program's database is a relative link to a file in another folder, opened by the link as
// the program opens it: the program's connection and a reader beside it write and read one log,
// beside the file the link names, before and after a compaction, and every write is kept.
TEST_F(CleanDBTest, ConnectionsThroughALinkKeepOneLogBesideTheFileItNames)
{
    addChart(1, QStringLiteral("before"), QDate(2024, 6, 14));
    db.close();
    const QString target = moveBehindLink(Link::Relative);
    ASSERT_FALSE(target.isEmpty());
    // A relative link worked out from the wrong folder would lead nowhere; this stops the test
    // before it blames the connections.
    ASSERT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(target).canonicalFilePath());

    // The pattern takes in the database and the files SQLite puts beside it. System is added so
    // that links without a target are listed too.
    const auto logsBeside = [](const QString &folder) {
        return QDir(folder).entryList({QStringLiteral("CVN.mdb*")}, QDir::Files | QDir::System, QDir::Name);
    };
    // The write-ahead log and its shared memory file exist beside the database while connections
    // are open, so the check has to run before they close.
    const QStringList oneLog{QStringLiteral("CVN.mdb"), QStringLiteral("CVN.mdb-shm"), QStringLiteral("CVN.mdb-wal")};
    JetDatabase reader;
    const auto expectOneLog = [&](const char *when) {
        SCOPED_TRACE(when);
        // Beside the link there must be nothing but the link. A second log there would mean that
        // the two connections do not share their writes.
        EXPECT_EQ(logsBeside(env.programDir()), QStringList{QStringLiteral("CVN.mdb")});
        EXPECT_EQ(logsBeside(elsewhere()), oneLog);
        // The reader sees what the program's connection committed.
        JetStatement charts(reader, u"SELECT count(*) FROM Charts");
        EXPECT_TRUE(charts.next());
        EXPECT_EQ(charts.columnInt64(0), chartIds().size());
    };

    ASSERT_FALSE(db.open(path));
    ASSERT_FALSE(reader.openReadOnly(path));
    // A write through the link before the compaction; chart 3 below is the one after it. Both have
    // to be in the file at the end.
    addChart(2, QStringLiteral("through the link"), QDate(2024, 6, 14));
    expectOneLog("before the compaction");

    // As the program does: the facade's connection goes for the compaction and comes back after.
    CleanDB::setFacadeHooks([&] { db.close(); reader.close(); }, [&] {
        EXPECT_FALSE(db.open(path));
        EXPECT_FALSE(reader.openReadOnly(path));
    });
    EXPECT_TRUE(CleanDB::CompactDatabase(status, path));
    // Both connections were closed by the first hook, so being open here proves that the second
    // one ran and succeeded.
    ASSERT_TRUE(db.isOpen() && reader.isOpen());
    addChart(3, QStringLiteral("after the compaction"), QDate(2024, 6, 14));
    expectOneLog("after the compaction");
    EXPECT_TRUE(QFileInfo(path).isSymLink());

    db.close();
    reader.close();
    // Opened by its real name this time, after the others have closed, to show that all three
    // charts are in the linked file itself.
    ASSERT_FALSE(db.open(target));
    EXPECT_EQ(chartIds(), (QList<int>{1, 2, 3}));
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(rowsOf(id), 4) << id;
}

TEST_F(CleanDBTest, DatabaseInUseIsLeftAsItWas)
{
    addChart(1, QStringLiteral("kept"));
    int recreated = 0;
    CleanDB::setFacadeHooks({}, [&] { ++recreated; });
    EXPECT_FALSE(CleanDB::CompactDatabase(status, path));   // db is still open here
    // The facade comes back after a failure too, or the program would go on without a data source.
    EXPECT_EQ(recreated, 1);
    // The abandoned copy is removed and the open connection still reads its chart.
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_EQ(chartIds(), QList<int>{1});
    // The log lies where SetUp directed it. The failure reaches the user as a false result, and
    // its details are written here.
    QFile log(LogFile::LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logText.contains(QStringLiteral("Error compacting database. Details: 3218"))) << logText.toStdString();
}

// Rebuilds the state after an interruption: the database is missing and the copy is there. The
// copy is then offered cut in half, whole without a version row, and whole with one, and is
// accepted in the last form alone.
TEST_F(CleanDBTest, InterruptedCompactionIsRestoredFromTheCopy)
{
    addChart(1, QStringLiteral("kept"));
    db.close();
    // A copy cut short, or one without a schema version, is not put in the database's place.
    ASSERT_TRUE(QFile::rename(path, scratch));
    QFile cut(scratch);
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    const QByteArray whole = cut.readAll();
    cut.close();
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write(whole.left(whole.size() / 2));
    cut.close();
    EXPECT_FALSE(CleanDB::RestoreInterruptedCompaction(path));
    // A refused copy must leave the place empty, so that it is not opened later as if it were the
    // database.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write(whole);
    cut.close();
    EXPECT_FALSE(CleanDB::RestoreInterruptedCompaction(path));   // the test schema has no Options row yet
    {
        // The inner block closes this connection before the restore, which has to move the file.
        JetDatabase copy;
        ASSERT_FALSE(copy.open(scratch));
        ASSERT_FALSE(copy.execute(u"INSERT INTO Options (sngVersion) VALUES (419)"));
    }
    EXPECT_TRUE(CleanDB::RestoreInterruptedCompaction(path));
    // The database is back in its place, so a second call has nothing to restore and answers
    // false.
    EXPECT_FALSE(CleanDB::RestoreInterruptedCompaction(path));
    ASSERT_FALSE(db.open(path));
    EXPECT_EQ(chartIds(), QList<int>{1});
}

TEST_F(CleanDBTest, CleanAndCompactSucceedsOnlyWhenEveryStepDid)
{
    addChart(1, QStringLiteral("own"));
    db.close();
    // The facade is given the closed connection. That works because its lists are empty and no row
    // is marked through it.
    FakeSourceFacade facade(db);
    DataFacade::setCurrent(&facade);
    EXPECT_TRUE(CleanDB::CleanAndCompact(status, {}, path));
    EXPECT_EQ(status.texts.last(), QStringLiteral("The operation has completed successfully."));
    EXPECT_EQ(status.fractions.last(), 1.0f);

    // A failed redundant-data step is not hidden by a compaction that works.
    ASSERT_FALSE(db.open(path));
    // Takes away a table that the redundant-data step needs, while deleting charts and compacting
    // can still work.
    exec(QStringLiteral("DROP TABLE MetastockDirectory"));
    db.close();
    EXPECT_FALSE(CleanDB::CleanAndCompact(status, {}, path));
    EXPECT_EQ(status.texts.last(), QStringLiteral("The operation has failed."));
    // After a failure the progress goes back to 0 instead of staying where the last step left it.
    EXPECT_EQ(status.fractions.last(), 0.0f);
    EXPECT_EQ(errors.reports.size(), 1);
}

// Begun inside other work (a second Delete Sample Data inside the first), the clean-up would
// fail under that work's connection while that work went on to report success: it refuses.
TEST_F(CleanDBTest, CleanAndCompactBegunInsideOtherWorkChangesNothing)
{
    addChart(1, QStringLiteral("own"));
    db.close();
    FakeSourceFacade facade(db);
    DataFacade::setCurrent(&facade);
    bool unloaded = false;
    {
        // Stands for the outer work; it lasts until the end of the block and so covers the call.
        const BusyScope work;
        EXPECT_FALSE(CleanDB::CleanAndCompact(status, [&] { unloaded = true; return std::optional<QString>(); }, path));
    }
    // The callback was not run and no text was shown, so the refusal comes before the first step.
    EXPECT_FALSE(unloaded);
    EXPECT_TRUE(status.texts.isEmpty());
    ASSERT_FALSE(db.open(path));
    EXPECT_EQ(chartIds(), QList<int>{1});
}

// No Cancel stops the combined clean-up, nor Escape (which asks the innermost work to stop):
// only the program's end does.
TEST_F(CleanDBTest, CleanAndCompactStopsOnlyAtTheProgramsEnd)
{
    // The same run twice. Escape must change nothing, so both charts go and the result is true;
    // the end of the program stops the run after one chart.
    for (const bool programEnds : {false, true}) {
        SCOPED_TRACE(programEnds ? "the program ends" : "Escape");
        // New ids for the second round keep its charts apart from those of the first.
        const int first = programEnds ? 10 : 1;
        // SetUp leaves the database open for the first round, while each round ends with it
        // closed.
        if (!db.isOpen()) {
            ASSERT_FALSE(db.open(path));
        }
        addChart(first, QStringLiteral("one"));
        addChart(first + 1, QStringLiteral("two"));
        db.close();
        FakeSourceFacade facade(db);
        DataFacade::setCurrent(&facade);
        bool asked = false;
        status.onStatus = [&] {
            // Waits for the first chart to be in work and then acts once. Asked earlier, the
            // cancel would come before there is anything to interrupt.
            if (asked || status.texts.isEmpty() || !status.texts.last().startsWith(QStringLiteral("Deleting chart")))
                return;
            asked = true;
            if (programEnds) {
                BusyScope::cancelAll();
            } else {
                // False says that no running work took the request, which is what keeps Escape
                // from stopping the clean-up.
                EXPECT_FALSE(BusyScope::requestCancel());
            }
        };
        EXPECT_EQ(CleanDB::CleanAndCompact(status, {}, path), !programEnds);
        // The hook refers to variables of this round, so it is removed before they go.
        status.onStatus = nullptr;
        EXPECT_TRUE(asked);
        ASSERT_FALSE(db.open(path));
        // The chart in hand is finished even when the program ends, which leaves one of the two.
        EXPECT_EQ(chartIds().size(), programEnds ? 1 : 0);
        db.close();
        CorvaneGen::gbAbort = false;
        // The facade is local to the round, so the global pointer is taken back before the next
        // one begins.
        DataFacade::setCurrent(nullptr);
    }
}

} // namespace

namespace {

// The clean-up and the chart queries on a database made as the program makes it.
TEST(CleanDBSchemaTest, WorksOnTheProgramsOwnSchema)
{
    TestEnvironment env;
    ScriptedErrors errors;
    RecordingStatus status;
    CorvaneGen::gbAbort = false;
    const QString path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
    QString why;
    ASSERT_TRUE(DBUpdates::CreateDatabase(path, &why)) << why.toStdString();
    {
        // The block closes this connection at its end, as the compaction below needs the file to
        // itself.
        JetDatabase db;
        ASSERT_FALSE(db.open(path));
        ASSERT_FALSE(db.execute(QStringLiteral("INSERT INTO Charts (sCode, sChartName) VALUES ('AAA', 'Gold (Sample)')")));
        const int64_t id = db.lastInsertId();
        ASSERT_FALSE(db.execute(QStringLiteral("INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, ?, 1)"),
                                {QVariant::fromValue(id), OleDate::fromDate(QDate(2024, 6, 14))}));
        ASSERT_FALSE(db.execute(QStringLiteral("INSERT INTO ChartNotes (nChartID, sNote) VALUES (?, 'n')"),
                                {QVariant::fromValue(id)}));
        // All charts, the bullish-percent charts, portfolio 2 and chart 5. Neither of the last two
        // exists, which does not matter: the statements are prepared, which shows that the tables
        // and columns they name exist, but they are not run.
        for (int32_t selector : {-1, -1000000, -2, 5}) {
            for (const Charts::BoundQuery &q : {Charts::GetSQLChartsAndData(selector, QDate(2024, 1, 1), {}, true, 3).charts,
                                                Charts::GetSQLChartsAndData(selector, QDate(2024, 1, 1), {}, true, 3).data}) {
                JetStatement st(db, q.sql);
                EXPECT_FALSE(st.status()) << q.sql.toStdString();
            }
        }
    }
    // Removes the chart by its sample name, together with its note. The next call runs the age
    // limit on tables that are already empty of charts.
    EXPECT_TRUE(CleanDB::DeleteCharts(status, -1, 1.0f, true, path));
    EXPECT_TRUE(CleanDB::DeleteCharts(status, 12, 1.0f, false, path));
    // Not opened, since the fake has no rows to mark and never uses it.
    JetDatabase facadeDb;
    FakeSourceFacade facade(facadeDb);
    DataFacade::setCurrent(&facade);
    float start = 0, share = 0.75f;
    EXPECT_TRUE(CleanDB::DeleteRedundantData(status, start, share, path));
    DataFacade::setCurrent(nullptr);
    EXPECT_TRUE(CleanDB::CompactDatabase(status, path));
    EXPECT_GE(Charts::GetDefaultReversalBoxes(path), 0);
    // A portfolio without links stands alone in the list.
    EXPECT_EQ(Charts::GetPortfolioList(1, path), QStringLiteral("(1)"));
    EXPECT_TRUE(errors.reports.isEmpty());
    EXPECT_TRUE(status.errors.isEmpty()) << status.errors.join(u'\n').toStdString();

    JetDatabase db;
    ASSERT_FALSE(db.open(path));
    JetStatement left(db, u"SELECT (SELECT COUNT(*) FROM Charts WHERE sCode = 'AAA') + (SELECT COUNT(*) FROM ChartNotes)");
    ASSERT_TRUE(left.next());
    // Counts cannot be negative, so a sum of 0 means that both the chart and its note are gone,
    // and that the compaction did not bring them back.
    EXPECT_EQ(left.columnInt64(0), 0);
}

} // namespace
