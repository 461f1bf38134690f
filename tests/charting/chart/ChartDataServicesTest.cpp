/*
 * Runs ChartDataServices against a temporary database, the settings store and a fake box scale
 * store, and checks both what is read and how often. Services made with OncePerRun keep what they
 * have read, so a later change at the source does not reach them, while services made without it
 * read at each use. The caching tests depend on their order: store a value, read it through the
 * run, change the source, then read again, since only the second read shows whether the first was
 * kept. TestEnvironment comes first in each test because the database is created under its path.
 */
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/clsBoxSetting.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "platform/jet/JetDatabase.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartDataServicesTest, ReadsTheChartsRowAndTheDefaultReversal)
{
    TestEnvironment env;
    auto db = std::make_shared<JetDatabase>();
    // The database calls give back something that is true on failure, so ASSERT_FALSE demands
    // success.
    ASSERT_FALSE(db->create(env.path() + QStringLiteral("/CVN.mdb")));
    ASSERT_FALSE(db->executeScript(QStringLiteral(
        "CREATE TABLE Charts (nChartID INTEGER PRIMARY KEY, bBullishPChart INTEGER, "
        "nReversalBoxes INTEGER, nBoxValue INTEGER);"
        "CREATE TABLE Options (nReversalBoxes INTEGER);"
        "INSERT INTO Charts VALUES (7, 1, NULL, 20000);")));
    ChartDataServices services(nullptr, db);
    std::unique_ptr<BoxSettingRow> row = services.seekChart(7);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->value(QStringLiteral("bBullishPChart")).toBool());
    // NULL comes back as an invalid variant and not as 0, so a caller can tell a setting that is
    // missing from one that is zero.
    EXPECT_FALSE(row->value(QStringLiteral("nReversalBoxes")).isValid());
    EXPECT_EQ(row->value(QStringLiteral("nBoxValue")).toInt(), 20000);
    EXPECT_FALSE(services.seekChart(8));

    struct Case { const char *sql; int32_t expected; };
    // The statements work on one table in turn: the DELETE leaves it without a row, and the INSERT
    // adds the row that the updates then change. No row, NULL and -1 fall back to 3, while 0 is
    // taken as it stands. One services object answers throughout, so it has to read the table
    // again each time.
    const Case cases[] = {
        {"DELETE FROM Options", 3},
        {"INSERT INTO Options VALUES (NULL)", 3},
        {"UPDATE Options SET nReversalBoxes = -1", 3},
        {"UPDATE Options SET nReversalBoxes = 0", 0},
        {"UPDATE Options SET nReversalBoxes = 2", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_FALSE(db->execute(QString::fromLatin1(c.sql)));
        EXPECT_EQ(services.GetDefaultReversalBoxes(), c.expected);
    }
    // These services were made with null as their first argument, and a request for chart data
    // then has to come back empty.
    EXPECT_FALSE(services.GetChartDataNew(7, QString(), 0, 0, false, false));
}

TEST(ChartDataServicesTest, ARunReadsTheChartSettingsOnceAWindowAtEachUse)
{
    TestEnvironment env;
    const QString section = QStringLiteral("ChartOptions");
    const QString key = QStringLiteral("RatioMultiplier");
    SettingsStore settings = SettingsStore::corvane();
    settings.setValue(section, key, QStringLiteral("500"));
    auto db = std::make_shared<JetDatabase>();
    ASSERT_FALSE(db->create(env.path() + QStringLiteral("/CVN.mdb")));
    ASSERT_FALSE(db->executeScript(QStringLiteral(
        "CREATE TABLE Charts (nChartID INTEGER PRIMARY KEY, nBoxValue INTEGER, sCode TEXT);"
        "INSERT INTO Charts VALUES (7, 20000, 'A'), (9, NULL, 'B');")));
    ChartDataServices run(nullptr, db, ChartDataServices::SettingsReads::OncePerRun);
    // Both pointers are null because only chartSetting is called here, which needs neither.
    ChartDataServices window(nullptr, nullptr);

    // The rows of a run share the names of their columns, never their values.
    std::unique_ptr<BoxSettingRow> first = run.seekChart(7);
    std::unique_ptr<BoxSettingRow> second = run.seekChart(9);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->value(QStringLiteral("nBoxValue")).toInt(), 20000);
    EXPECT_FALSE(second->value(QStringLiteral("nBoxValue")).isValid());
    second->setValue(QStringLiteral("sCode"), QStringLiteral("C"));
    // Writing a column that the query did not have must extend this row alone. If the shared names
    // grew with it, the change would reach the first row too.
    second->setValue(QStringLiteral("nNew"), 5);
    EXPECT_EQ(first->value(QStringLiteral("sCode")).toString(), QStringLiteral("A"));
    EXPECT_EQ(second->value(QStringLiteral("sCode")).toString(), QStringLiteral("C"));
    EXPECT_EQ(second->value(QStringLiteral("nNew")).toInt(), 5);
    EXPECT_FALSE(first->value(QStringLiteral("nNew")).isValid());

    EXPECT_EQ(run.chartSetting(section, key, QStringLiteral("1000")), QStringLiteral("500"));
    // This key was never stored, so the caller's default comes back. 1000 differs from the stored
    // values, which keeps a default apart from a real reading.
    EXPECT_EQ(run.chartSetting(section, QStringLiteral("RatioMultiplier2"), QStringLiteral("1000")),
              QStringLiteral("1000"));
    // The change comes after the run's first read: the run has to go on answering 500, while the
    // window sees 250 at once.
    settings.setValue(section, key, QStringLiteral("250"));
    EXPECT_EQ(run.chartSetting(section, key, QStringLiteral("1000")), QStringLiteral("500"));
    EXPECT_EQ(window.chartSetting(section, key, QStringLiteral("1000")), QStringLiteral("250"));
}

TEST(ChartDataServicesTest, TheThreadsOfARunReadItsSettingsOnceBetweenThem)
{
    TestEnvironment env;
    const QString section = QStringLiteral("ChartOptions");
    const QString key = QStringLiteral("RatioMultiplier");
    SettingsStore settings = SettingsStore::corvane();
    settings.setValue(section, key, QStringLiteral("500"));
    const QString path = env.path() + QStringLiteral("/CVN.mdb");
    auto db = std::make_shared<JetDatabase>();
    ASSERT_FALSE(db->create(path));
    ASSERT_FALSE(db->executeScript(QStringLiteral("CREATE TABLE Options (nReversalBoxes INTEGER);"
                                                  "INSERT INTO Options VALUES (2);")));
    // The services objects stand for threads, though the test itself runs in one. The worker has
    // its own read-only connection to the file, so equal answers come from shared reads and not
    // from a shared connection.
    auto workerDb = std::make_shared<JetDatabase>();
    ASSERT_FALSE(workerDb->openReadOnly(path));
    auto boxScales = std::make_shared<FakeBoxScaleStore>();
    boxScales->increments[7] = {{0.0f, 0.5f}};
    BoxScaleStore::setCurrent(boxScales);

    ChartDataServices run(nullptr, db, ChartDataServices::SettingsReads::OncePerRun);
    ChartDataServices worker(nullptr, workerDb, ChartDataServices::SettingsReads::OncePerRun);
    // Sharing is set up before either of the two reads anything. otherRun uses the worker's
    // connection without being joined to the run, which makes it the contrast below.
    worker.shareRunReads(run);
    ChartDataServices otherRun(nullptr, workerDb, ChartDataServices::SettingsReads::OncePerRun);
    std::vector<GridIncrementRecord> rows;
    ASSERT_FALSE(run.boxScaleStore()->readIncrements(7, rows));
    EXPECT_EQ(run.GetDefaultReversalBoxes(), 2);
    EXPECT_EQ(run.chartSetting(section, key, QStringLiteral("1000")), QStringLiteral("500"));

    // What the run read stays for its other threads; another run reads anew.
    ASSERT_FALSE(db->execute(u"UPDATE Options SET nReversalBoxes = 4"));
    settings.setValue(section, key, QStringLiteral("250"));
    ASSERT_FALSE(worker.boxScaleStore()->readIncrements(7, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FLOAT_EQ(rows[0].sngGridIncrement, 0.5f);
    // Two services have asked by now, yet the fake counts one read: the worker got the rows that
    // the run had kept.
    EXPECT_EQ(boxScales->reads, 1);
    EXPECT_EQ(worker.GetDefaultReversalBoxes(), 2);
    EXPECT_EQ(worker.chartSetting(section, key, QStringLiteral("1000")), QStringLiteral("500"));
    EXPECT_EQ(otherRun.GetDefaultReversalBoxes(), 4);
    EXPECT_EQ(otherRun.chartSetting(section, key, QStringLiteral("1000")), QStringLiteral("250"));
    // The current store is set through a static call and outlives the variables of this test, so
    // it is emptied for the tests that follow.
    BoxScaleStore::setCurrent({});
}

} // namespace
