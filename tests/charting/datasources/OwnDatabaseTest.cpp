/*
 * Runs the portfolio, chart, price bar and editable row recordsets that CVNData hands out, and the
 * DBGeneral helpers, against a test database. Tests seed rows through TestDatabase, act through
 * the recordsets or helpers, and often confirm the stored result with a direct SQL scalar.
 * Reported errors land in the ScriptedPresenter, so an empty location list means that nothing was
 * reported up to that point. The direct data source number is set through a static call and
 * outlives a test, so the fixture puts it back to 0 each time.
 */
#include "charting/datasources/CVNData.h"
#include "charting/datasources/CVNRSChartData.h"
#include "charting/datasources/CVNRSPortfolioList.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/datasources/IRSPortfolio.h"

#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "platform/runtime/OleDate.h"

#include "tests/charting/datasources/VariantPrinter.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

// Members are built in declaration order: the presenter is registered before the database is
// constructed, and it is still registered while source and t are torn down.
struct OwnDatabaseFixture : ::testing::Test
{
    OwnDatabaseFixture()
    {
        source.Initialise(t.db());
        // A test that sets another source number would otherwise affect the next one, since the
        // value does not belong to the fixture.
        DBGeneral::setDirectDataSourceInUse(0);
    }

    // Walks the whole list and leaves it at EOF, so a caller that wants to read fields afterwards
    // must call MoveFirst again.
    static QStringList codes(IRSChart &list)
    {
        QStringList out;
        for (list.MoveFirst(); !list.IsEOF(); list.MoveNext())
            out << list.GetData(ChartField::Code).toString();
        return out;
    }

    ScriptedPresenter presenter;
    TestDatabase t;
    CVNData source;
};

TEST_F(OwnDatabaseFixture, PortfolioListExpandsLinksThreeLevelsDeep)
{
    // 7 <- 12 <- 15 <- 16 <- 17: 16 is three links away, 17 four.
    for (auto [p, l] : {std::pair{7, 12}, {12, 15}, {15, 16}, {16, 17}})
        t.link(p, l);
    // The start portfolio comes first, followed by those up to three links away: 12, 15 and 16.
    // Portfolio 17 needs a fourth link and is left out.
    EXPECT_EQ(DBGeneral::portfolioListText(DBGeneral::GetPortfolioList(*t.db(), 7)), QStringLiteral("(7,12,15,16)"));
    // A portfolio without links still yields itself, so the bracketed text never becomes an empty
    // list here.
    EXPECT_EQ(DBGeneral::portfolioListText(DBGeneral::GetPortfolioList(*t.db(), 99)), QStringLiteral("(99)"));
    // The path 7, 12, 15, 7 uses up all three links on the way back, so the cycle brings 17 no
    // closer. The checks below ask only for membership and would accept a repeated 7.
    t.link(15, 7);   // a cycle back to the start
    const QList<int32_t> cyclic = DBGeneral::GetPortfolioList(*t.db(), 7);
    EXPECT_TRUE(cyclic.contains(16));
    EXPECT_FALSE(cyclic.contains(17));
    EXPECT_TRUE(presenter.locations.isEmpty());
}

TEST_F(OwnDatabaseFixture, BullishPortfolioIdAndSqlDates)
{
    EXPECT_EQ(DBGeneral::GetBullishPPortfolioID(*t.db()), t.bullishPortfolio()) << "the shipped portfolio";
    // execute hands back a value only on failure, hence the ASSERT_FALSE on has_value throughout
    // these tests.
    ASSERT_FALSE(t.db()->execute(u"DELETE FROM Options").has_value());
    EXPECT_EQ(DBGeneral::GetBullishPPortfolioID(*t.db()), 1000000) << "Options without rows";
    t.setOptions(44);
    EXPECT_EQ(DBGeneral::GetBullishPPortfolioID(*t.db()), 44);
    // Month first and no leading zeros, whatever the locale of the machine running the test.
    EXPECT_EQ(DBGeneral::GetSQLDate(day(1999, 12, 31)), QStringLiteral("12/31/1999"));
    EXPECT_EQ(DBGeneral::GetSQLDate(day(2000, 1, 1)), QStringLiteral("1/1/2000"));
    // Half a day added to the date means noon; the time must not show up in the text or move the
    // day.
    EXPECT_EQ(DBGeneral::GetSQLDate(day(2004, 3, 7) + 0.5), QStringLiteral("3/7/2004"));
}

TEST_F(OwnDatabaseFixture, DeletePortfolioRemovesLinksBothWaysAndMemberships)
{
    const int32_t a = t.addPortfolio(QStringLiteral("A")), b = t.addPortfolio(QStringLiteral("B")),
                  c = t.addPortfolio(QStringLiteral("C"));
    const int32_t chart = t.addChart(QStringLiteral("X"));
    // A is the source of one link and the target of another, so both columns of the link table are
    // put to the test. The link from C to B touches A on neither side.
    t.link(a, b);
    t.link(c, a);
    t.link(c, b);
    t.addMember(a, chart);
    t.addMember(b, chart);
    DBGeneral::DeletePortfolio(*t.db(), a);
    // Of three links only C to B survives, and of two memberships only the one in B. The chart
    // itself stays, because a portfolio merely refers to it.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM LinkedPortfolios")).toInt(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM PortfolioCharts")).toInt(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"), {a}).toInt(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM Charts")).toInt(), 1);
    EXPECT_EQ(t.db()->transactionDepth(), 0);
}

TEST_F(OwnDatabaseFixture, ChartListsBySourcePortfolioAndChart)
{
    // Lower case on purpose: an ordering by character code would put this chart last, after RSBP.
    const int32_t aaa = t.addChart(QStringLiteral("aaa"), {}, 0);
    const int32_t bbb = t.addChart(QStringLiteral("BBB"));   // Null source: own
    const int32_t ccc = t.addChart(QStringLiteral("CCC"), {}, 0);
    const int32_t ms = t.addChart(QStringLiteral("MS1"), {}, 1);
    const int32_t bp = t.addChart(QStringLiteral("BP"), {}, 0, {}, {}, true);
    const int32_t rsbp = t.addChart(QStringLiteral("RSBP"), {}, 0, {}, {}, true);
    const int32_t otherBp = t.addChart(QStringLiteral("BP2"), {}, 0, {}, {}, true);
    const int32_t p7 = t.addPortfolio(QStringLiteral("Seven"));
    const int32_t p12 = t.addPortfolio(QStringLiteral("Twelve"));
    // The shipped bullish-percent portfolio holds the two charts.
    const int32_t bullish = t.bullishPortfolio();
    // The bullish portfolio names its charts in two columns of its own row, so no PortfolioCharts
    // rows are added for them.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Portfolio SET nBullishPChartID = ?, nRSBullishPChartID = ?"
                                 u" WHERE nPortfolioID = ?",
                                 {bp, rsbp, bullish})
                     .has_value());
    // If the stored id were 1,000,000, the two bullish percent cases below would ask the same
    // question twice.
    ASSERT_NE(bullish, 1000000);
    // This portfolio belongs to source 2, so its chart BP2 joins the bullish percent list only
    // while source 2 is in use.
    t.addPortfolio(QStringLiteral("TC list"), 2, false, otherBp);
    t.link(p7, p12);
    t.addMember(p7, ccc);
    t.addMember(p12, aaa);
    // CCC is now in both p7 and the linked p12, and must still be listed once. MS1 belongs to
    // source 1 and must drop out of the expanded list.
    t.addMember(p12, ccc);
    t.addMember(p12, ms);

    // An empty Variant for portfolio or top stands for an argument the caller left out.
    struct Case
    {
        const char *name;
        Variant portfolio, top;
        int32_t ddsInUse;
        QStringList expected;
    };
    const Case cases[] = {
        {"all charts of the own database, by code without case", Variant(), Variant(), 0,
         {QStringLiteral("aaa"), QStringLiteral("BBB"), QStringLiteral("BP"), QStringLiteral("BP2"),
          QStringLiteral("CCC"), QStringLiteral("RSBP")}},
        {"portfolio with its linked portfolio, each chart once", Variant(p7), Variant(), 0,
         {QStringLiteral("aaa"), QStringLiteral("CCC")}},
        {"top level only", Variant(p7), Variant(true), 0, {QStringLiteral("CCC")}},
        {"bullish percent by 1,000,000", Variant(int32_t(1000000)), Variant(), 0,
         {QStringLiteral("BP"), QStringLiteral("RSBP")}},
        {"bullish percent by the Options value", Variant(bullish), Variant(), 0,
         {QStringLiteral("BP"), QStringLiteral("RSBP")}},
        {"bullish percent with TC2000 in use takes its portfolios too", Variant(int32_t(1000000)), Variant(), 2,
         {QStringLiteral("BP"), QStringLiteral("BP2"), QStringLiteral("RSBP")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case before the list is opened, as the same 1,000,000 gives two charts with
        // 0 and three with 2.
        DBGeneral::setDirectDataSourceInUse(c.ddsInUse);
        auto list = source.GetCharts(c.portfolio, c.top);
        EXPECT_EQ(codes(*list), c.expected);
        EXPECT_EQ(list->RecordCount(), c.expected.size());
    }
    // The last case leaves 2 behind; the checks below are about the own database.
    DBGeneral::setDirectDataSourceInUse(0);

    auto one = source.GetChartsFromChartID(bbb, QStringLiteral("ignored"));
    EXPECT_EQ(codes(*one), QStringList{QStringLiteral("BBB")});
    // codes() has run to EOF, so the list has to return to its row before fields are read.
    one->MoveFirst();
    EXPECT_EQ(one->DirectDataSource(), 0) << "a Null source is the own database";
    EXPECT_EQ(one->GetData(ChartField::HardId), one->GetData(ChartField::SoftId));
    EXPECT_EQ(one->GetData(ChartField::SourceName), Variant(QStringLiteral("CorvaneApp")));
    // Field numbers outside the known range give an empty Variant instead of an error, while
    // DataOffset is a known field that answers Null.
    EXPECT_EQ(one->GetData(8), Variant());
    EXPECT_EQ(one->GetData(-1), Variant());
    EXPECT_EQ(one->GetData(ChartField::DataOffset), Variant::null());
    EXPECT_EQ(one->GetChartInfoObject(), nullptr);
    // Neither an id of 0 nor a chart of another source is an error: both give a list without rows.
    EXPECT_EQ(source.GetChartsFromChartID(0, QString())->RecordCount(), 0);
    EXPECT_EQ(source.GetChartsFromChartID(ms, QString())->RecordCount(), 0) << "not a chart of source 0";
    EXPECT_EQ(presenter.locations, QStringList());
}

TEST_F(OwnDatabaseFixture, ChartListStatusFindAndValid)
{
    const int32_t p = t.addPortfolio(QStringLiteral("Four"));
    for (const char *code : {"A", "B", "C", "D"})
        t.addMember(p, t.addChart(QString::fromLatin1(code)));
    auto list = source.GetCharts(Variant(p));
    std::vector<float> status;
    // No MoveFirst is needed, because a freshly opened list already stands on its first row. The
    // status is the row's position divided by the count: 1/4, 2/4, 3/4, 4/4.
    for (; !list->IsEOF(); list->MoveNext())
        status.push_back(list->GetStatus());
    EXPECT_EQ(status, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Past the end the status stays at 1 and does not run on to 5/4.
    EXPECT_EQ(list->GetStatus(), 1.0f);

    auto empty = source.GetCharts(Variant(int32_t(4242)));
    EXPECT_TRUE(empty->IsEOF());
    // With no rows there is no count to divide by, so the status is 0.
    EXPECT_EQ(empty->GetStatus(), 0.0f);

    const int32_t late = t.addChart(QStringLiteral("E"));
    t.addMember(p, late);
    EXPECT_FALSE(list->Find(QStringLiteral("="), Variant(int32_t(999))));
    EXPECT_TRUE(list->Find(QStringLiteral("="), Variant(late))) << "a chart added after opening is found";
    EXPECT_EQ(list->GetData(ChartField::Code), Variant(QStringLiteral("E")));
    list->MoveFirst();
    // The list was opened with four charts, so the first row gives 1/4. Counting E as well would
    // give 1/5, or 0.2.
    EXPECT_EQ(list->GetStatus(), 0.25f) << "still divided by the count at open";

    // The second call on the same row must do no harm. The count of 1 also shows that only the
    // current chart, A, was marked.
    list->SetValid();
    list->SetValid();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM Charts WHERE bValid <> 0")).toInt(), 1);
    EXPECT_EQ(t.db()->transactionDepth(), 0);
}

TEST_F(OwnDatabaseFixture, PriceBarsWithinDateBounds)
{
    const int32_t chart = t.addChart(QStringLiteral("X"));
    // The close equals the day of the month, so the expected closes below can be read as days of
    // March.
    for (int d = 1; d <= 9; ++d)
        t.addBar(chart, day(2004, 3, d), d);
    // A bar of another chart on a day inside most ranges: a 99 among the closes would mean that
    // the chart filter is missing.
    t.addBar(t.addChart(QStringLiteral("Y")), day(2004, 3, 5), 99);
    struct Case
    {
        const char *name;
        Variant start, end;
        std::vector<double> closes;
    };
    // Both bounds include their own day. The start of 0.6458 of a day is about 15:30 on 5 March,
    // yet the bar of that day is stored at midnight and must still come back, so the time of a
    // start has to be dropped before comparing.
    const Case cases[] = {
        {"no bounds", Variant(), Variant(), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"start only", Variant::date(day(2004, 3, 7)), Variant(), {7, 8, 9}},
        {"end only, its day included", Variant(), Variant::date(day(2004, 3, 2)), {1, 2}},
        {"same day", Variant::date(day(2004, 3, 5)), Variant::date(day(2004, 3, 5)), {5}},
        {"start after end", Variant::date(day(2004, 3, 6)), Variant::date(day(2004, 3, 5)), {}},
        {"a start with a time takes in its day", Variant::date(day(2004, 3, 5) + 0.6458), Variant(), {5, 6, 7, 8, 9}},
        {"zero date and Null set no bound", Variant::date(0), Variant::null(), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bars = source.GetChartData(chart, QString(), c.start, c.end);
        EXPECT_EQ(bars->RecordCount(), int32_t(c.closes.size()));
        std::vector<double> closes;
        for (bars->MoveFirstDailyClose(); !bars->IsEOF(); bars->MoveNextDailyClose()) {
            closes.push_back(bars->GetData(5).toDouble());
            // Daily bars have no time of day, so field 9 repeats the date of field 6 and the text
            // in field 8 is empty.
            EXPECT_EQ(bars->GetData(9), bars->GetData(6));
            EXPECT_EQ(bars->GetData(8), Variant(QString()));
        }
        EXPECT_EQ(closes, c.closes);
    }
    // A range typed up to the last day there is sizes its read by the bars stored, not by the
    // days it spans.
    source.GetChartData(chart, QString());
    const auto wide = source.GetChartData(chart, QString(), Variant::date(day(1900, 1, 1)),
                                          Variant::date(day(9999, 12, 31)));
    EXPECT_EQ(wide->RecordCount(), 9);
    // Nine bars fit in 16 places, whereas the range covers almost three million days.
    EXPECT_LE(wide->SharedBars()->capacity(), 16u);

    auto bars = source.GetChartData(chart, QString());
    EXPECT_TRUE(bars->IsEditable());
    EXPECT_FALSE(bars->IsIntradayData());
    // Valid fields lie between 0 and 10, both excluded; the numbers just outside give an empty
    // Variant.
    EXPECT_EQ(bars->GetData(0), Variant());
    EXPECT_EQ(bars->GetData(10), Variant());
    EXPECT_EQ(bars->GetData(6), Variant::date(day(2004, 3, 1)));
    EXPECT_TRUE(presenter.locations.isEmpty());

    // Prices may be missing in the table. They must come back as Null and not as 0, and must not
    // disturb the close next to them.
    t.db()->execute(u"UPDATE DataDaily SET sngHigh = NULL, sngLow = NULL WHERE nChartID = ?", {chart});
    bars = source.GetChartData(chart, QString());
    EXPECT_TRUE(bars->GetData(3).isNull());
    EXPECT_TRUE(bars->GetData(4).isNull());
    EXPECT_EQ(bars->GetData(5), Variant(1.0));
}

TEST_F(OwnDatabaseFixture, PortfolioListBySourceNameAndKeyedTable)
{
    // Source 0, no source given and the shipped rows all count as the own database. The list of
    // source 3 and the hidden portfolio must stay out of the names.
    t.addPortfolio(QStringLiteral("Beta"), 0);
    t.addPortfolio(QStringLiteral("alpha"));
    const int32_t hidden = t.addPortfolio(QStringLiteral("Hidden"), 0, true);
    t.addPortfolio(QStringLiteral("AB list"), 3);
    const int32_t bullish = t.bullishPortfolio();

    auto list = source.GetPortfolios();
    QStringList names;
    for (list->MoveFirst(); !list->IsEOF(); list->MoveNext()) {
        names << list->GetData(PortfolioField::Name).toString();
        EXPECT_EQ(list->GetData(PortfolioField::SoftId), list->GetData(PortfolioField::HardId));
        EXPECT_EQ(list->GetData(PortfolioField::SourceName), Variant(QStringLiteral("CorvaneApp")));
        EXPECT_EQ(list->GetData(6), Variant());
        // 1,000,000 matches the bullish portfolio whatever its stored id; any other number is
        // compared with the id of the row, which is field 1.
        EXPECT_EQ(list->IsPortfolio(1000000), list->GetData(1).toInt32() == bullish);
        EXPECT_EQ(list->IsPortfolio(1), list->GetData(1).toInt32() == 1);
    }
    // The shipped portfolios, whose visibility flag was never written, count as visible.
    EXPECT_EQ(names, (QStringList{QStringLiteral("All Charts"), QStringLiteral("alpha"), QStringLiteral("Beta"),
                                  QStringLiteral("Bullish % Charts"), QStringLiteral("Indices")}));
    EXPECT_TRUE(list->IsEditable());
    EXPECT_TRUE(list->IsNameEditable());
    EXPECT_EQ(list->CanBeComposite(), Variant(true));

    // After a successful Find, reads and edits apply to the row found in the table, even one that
    // the list itself does not show.
    EXPECT_TRUE(list->Find(QStringLiteral("="), Variant(hidden))) << "the keyed table holds invisible rows too";
    EXPECT_EQ(list->GetData(PortfolioField::Name), Variant(QStringLiteral("Hidden")));
    list->Edit();
    list->SetData(PortfolioField::Name, Variant(QStringLiteral("Shown")));
    // Writing the id has no effect: the renamed row is still found under its old id below.
    list->SetData(PortfolioField::HardId, Variant(int32_t(77)));
    list->SetData(PortfolioField::BullishPChartId, Variant::null());
    list->Update();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT sName FROM Portfolio WHERE nPortfolioID = ?"), {hidden}).toString(),
              QStringLiteral("Shown"));
    // MoveFirst leaves the row that Find reached and goes back to the visible, sorted list.
    list->MoveFirst();
    EXPECT_EQ(list->GetData(PortfolioField::Name), Variant(QStringLiteral("All Charts")));
    EXPECT_FALSE(list->Find(QStringLiteral("="), Variant(int32_t(5555))));
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u' ').toStdString();
}

TEST_F(OwnDatabaseFixture, NewPortfolioOfAnyListBelongsToTheOwnDatabase)
{
    t.addPortfolio(QStringLiteral("Online folder"), 5);
    // The MetaStock source opens the same list class over its rows with its own id.
    auto online = std::make_unique<CVNRSPortfolioList>();
    online->Initialise(t.db(), QStringLiteral("Online"), 5, true);
    EXPECT_EQ(online->RecordCount(), 1);
    EXPECT_FALSE(online->IsEditable());
    EXPECT_TRUE(online->IsNameEditable());
    // The list filters on source 5, but the row added here is stored with source 0, as the scalar
    // below confirms.
    online->AddNew();
    // Read before Update, so a caller can use the new id while still filling in the row.
    const Variant newId = online->GetData(PortfolioField::HardId);
    EXPECT_FALSE(newId.isMissing()) << "the id is known right after AddNew";
    online->SetData(PortfolioField::Name, Variant(QStringLiteral("New")));
    online->Update();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT nDirectDataSourceID FROM Portfolio WHERE sName = 'New'")).toInt(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT nPortfolioID FROM Portfolio WHERE sName = 'New'")).toInt(), newId.toInt32());
    // Returns from the added row to the one listed row, so that SetValid marks the online folder.
    online->MoveFirst();
    online->SetValid();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT bValid FROM Portfolio WHERE sName = 'Online folder'")).toInt(), 1);
}

TEST_F(OwnDatabaseFixture, EditableRowsByRowIdAndByChartAndDate)
{
    const int32_t chart = t.addChart(QStringLiteral("X"));
    t.addBar(chart, day(2004, 3, 1), 10);
    auto rows = source.GetEditableChartData();
    // The index decides how Find reads its arguments: a single row id here, chart and date under
    // PrimaryKey further down.
    rows->SetIndex(QStringLiteral("nDataDailyID"));

    rows->AddNew();
    rows->SetData(ChartDataField::ChartId, Variant(chart));
    rows->SetData(ChartDataField::Date, Variant::date(day(2004, 3, 2)));
    // The id is there between AddNew and Update, and stays the same: Find uses it after the row is
    // saved.
    const Variant newId = rows->GetData(ChartDataField::RowId);
    rows->SetData(ChartDataField::High, Variant(12.5));
    rows->SetData(ChartDataField::Close, Variant(12.0));
    // The row id cannot be overwritten; the row is found under newId and not under 999.
    rows->SetData(ChartDataField::RowId, Variant(int32_t(999)));
    rows->Update();
    EXPECT_TRUE(rows->Find(QStringLiteral("="), newId));
    EXPECT_EQ(rows->GetData(ChartDataField::ChartId), Variant(chart));
    EXPECT_EQ(rows->GetData(ChartDataField::Date), Variant::date(day(2004, 3, 2)));
    EXPECT_EQ(rows->GetData(ChartDataField::DateTime), rows->GetData(ChartDataField::Date));
    EXPECT_EQ(rows->GetData(ChartDataField::TimeText), Variant(QString()));
    EXPECT_EQ(rows->GetData(ChartDataField::High), Variant(12.5));
    EXPECT_FALSE(rows->Find(QStringLiteral("="), Variant(int32_t(424242))));

    // The failed Find just above leaves no row to rely on, so the row is sought again before Edit.
    ASSERT_TRUE(rows->Find(QStringLiteral("="), newId));
    rows->Edit();
    rows->SetData(ChartDataField::High, Variant::null());
    rows->Update();
    // Checked in the table itself, since the 12.5 stored earlier must really have been replaced by
    // Null.
    EXPECT_TRUE(t.scalar(QStringLiteral("SELECT sngHigh FROM DataDaily WHERE nDataDailyID = ?"), {newId.toInt32()}).isNull());

    rows->SetIndex(QStringLiteral("PrimaryKey"));
    EXPECT_TRUE(rows->Find(QStringLiteral("="), Variant(chart), Variant::date(day(2004, 3, 1))));
    EXPECT_EQ(rows->GetData(ChartDataField::Close), Variant(10.0));
    // Deletes the bar of 1 March that Find has just reached, leaving only the one of 2 March.
    rows->Delete();
    EXPECT_EQ(source.GetChartData(chart, QString())->RecordCount(), 1);
    // Asserted here because the next step is meant to cause an error report.
    EXPECT_EQ(presenter.locations, QStringList());

    // 2 March already has a bar for this chart, so Update breaks the unique key and reports 3022,
    // the duplicate key error of Jet. value(0) gives 0 on an empty list, so a missing report fails
    // the check without reading out of range.
    rows->AddNew();
    rows->SetData(ChartDataField::ChartId, Variant(chart));
    rows->SetData(ChartDataField::Date, Variant::date(day(2004, 3, 2)));
    rows->Update();
    EXPECT_EQ(presenter.numbers.value(0), 3022) << "one bar per chart and day";
}

TEST_F(OwnDatabaseFixture, WritesLeftByAnErrorAreRolledBack)
{
    const int32_t a = t.addPortfolio(QStringLiteral("A")), b = t.addPortfolio(QStringLiteral("B"));
    const int32_t chart = t.addChart(QStringLiteral("X"), {}, 0);
    t.link(a, b);
    t.addMember(a, chart);
    // Both lists are opened while the schema is intact, so that only the later writes fail.
    auto list = source.GetChartsFromChartID(chart, QString());
    auto portfolios = source.GetPortfolios();
    // With the table renamed, the delete can still remove links but then fails on the memberships,
    // which leaves it halfway through its work.
    ASSERT_FALSE(t.db()->execute(u"ALTER TABLE PortfolioCharts RENAME TO Gone").has_value());
    ASSERT_FALSE(t.db()->execute(u"ALTER TABLE Charts DROP COLUMN bValid").has_value());
    ASSERT_FALSE(t.db()->execute(u"ALTER TABLE Portfolio DROP COLUMN bValid").has_value());
    // The presenter's default answer is Ignore; here the failing calls are to be given up.
    presenter.setAnswer(ErrorAction::Abort);

    DBGeneral::DeletePortfolio(*t.db(), a);
    // The single link from A to B was already deleted when the failure came, so a count of 1 shows
    // the rollback.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM LinkedPortfolios")).toInt(), 1)
        << "the links deleted before the failing step are back";
    list->SetValid();
    portfolios->SetValid();
    // One report for each failing call, in call order. A second report from the same call would
    // break the match.
    EXPECT_EQ(presenter.locations,
              (QStringList{QStringLiteral("DBGeneral.DeletePortfolio"), QStringLiteral("CVNRSChartLIst.IRSChart_SetValid"),
                           QStringLiteral("CVNRSPortfolioList.IRSPortfolio_SetValid")}));
    EXPECT_EQ(t.db()->transactionDepth(), 0) << "no transaction is left open";
}

} // namespace
