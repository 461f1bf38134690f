/*
 * Tests the Charts helpers in three groups. Plain tests cover price tolerance, restriction dates,
 * descriptors and list positions; ChartsDbTest runs the option, portfolio and query functions on a
 * small test schema; PickersTest fills fake pickers from a fake data facade. The database
 * functions are given a path, while the fixture's own connection stays open to set up rows. The
 * pickers read the current facade and options through global pointers, which the fixture sets
 * before each test and clears after it.
 */
#include "charting/database/Charts.h"

#include "charting/core/StatusDisplay.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/database/FakePicker.h"
#include "tests/charting/database/ScriptedErrors.h"
#include "tests/charting/database/TestSchema.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The expected values lie on a straight line, 0.0001 + price * 0.00000009. A price of 1000 gives
// 0.0001 + 0.00009 = 0.00019.
TEST(ChartsTest, PriceToleranceGrowsWithThePrice)
{
    EXPECT_DOUBLE_EQ(Charts::GetFloatAccuracy(0), 0.0001);
    EXPECT_DOUBLE_EQ(Charts::GetFloatAccuracy(10), 0.0001009);
    EXPECT_DOUBLE_EQ(Charts::GetFloatAccuracy(1000), 0.00019);
    EXPECT_DOUBLE_EQ(Charts::GetFloatAccuracy(10000), 0.001);
}

TEST(ChartsTest, RestrictionDates)
{
    struct Case { int code; QDate today, expected; };
    const QDate d(2024, 6, 15);
    // Code 0 and codes outside the list, such as 21 and -1, give the zero date of OLE dates, 30
    // December 1899. Month and year steps stop at the end of a shorter month: one month before 31
    // March 2023 is 28 February, and one year before 29 February 2024 is 28 February 2023.
    const Case cases[] = {
        {0, d, QDate(1899, 12, 30)}, {1, d, QDate(2024, 6, 14)}, {2, d, QDate(2024, 6, 13)},
        {3, d, QDate(2024, 6, 8)}, {4, d, QDate(2024, 6, 1)}, {5, d, QDate(2024, 5, 15)},
        {6, d, QDate(2024, 4, 15)}, {7, d, QDate(2023, 12, 15)}, {8, d, QDate(2023, 6, 15)},
        {17, d, QDate(2014, 6, 15)}, {18, d, QDate(2012, 6, 15)}, {19, d, QDate(2009, 6, 15)},
        {20, d, QDate(2004, 6, 15)}, {21, d, QDate(1899, 12, 30)}, {-1, d, QDate(1899, 12, 30)},
        {5, QDate(2023, 3, 31), QDate(2023, 2, 28)},
        {8, QDate(2024, 2, 29), QDate(2023, 2, 28)},
        {4, QDate(2024, 3, 20), QDate(2024, 3, 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Charts::GetRestrictionDate(c.code, c.today), c.expected);
    }
}

// "1 Day Ago" is the day before the clock's date at the moment it is asked, whatever the weekday,
// the month or year it falls in, the night the clocks change or a run that crosses midnight.
TEST(ChartsTest, OneDayAgoIsTheDayBeforeTheClocksDate)
{
    const QTimeZone berlin("Europe/Berlin");
    // Without the zone's data the two clock-change cases would not test a clock change, so the
    // test stops here.
    ASSERT_TRUE(berlin.isValid());
    struct Case { const char *name; QDateTime now; QDate expected; };
    const Case cases[] = {
        {"a Monday", QDateTime(QDate(2026, 12, 14), QTime(9, 0)), QDate(2026, 12, 13)},
        {"a Saturday", QDateTime(QDate(2026, 12, 12), QTime(9, 0)), QDate(2026, 12, 11)},
        {"a Sunday", QDateTime(QDate(2026, 12, 13), QTime(9, 0)), QDate(2026, 12, 12)},
        {"first of a month", QDateTime(QDate(2026, 12, 1), QTime(0, 0, 1)), QDate(2026, 11, 30)},
        {"first of a leap March", QDateTime(QDate(2028, 3, 1), QTime(12, 0)), QDate(2028, 2, 29)},
        {"New Year's Day", QDateTime(QDate(2027, 1, 1), QTime(0, 0)), QDate(2026, 12, 31)},
        {"New Year's Eve at 23:59", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), QDate(2026, 12, 30)},
        {"the clocks go forward", QDateTime(QDate(2026, 3, 29), QTime(3, 30), berlin), QDate(2026, 3, 28)},
        {"the clocks go back", QDateTime(QDate(2026, 10, 25), QTime(2, 30), berlin), QDate(2026, 10, 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, before the call: with no date passed, GetRestrictionDate takes
        // today from the clock.
        FixedClock clock(c.now);
        EXPECT_EQ(Charts::GetRestrictionDate(1), c.expected);
    }
    // A run that crosses midnight: each asking takes the day it is asked on.
    FixedClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(Charts::GetRestrictionDate(1), QDate(2026, 12, 30));
    // Two seconds later by the clock the same call has to move on a day, which it would not do if
    // the first answer were kept.
    clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1)));
    EXPECT_EQ(Charts::GetRestrictionDate(1), QDate(2026, 12, 31));
}

TEST(ChartsTest, RestrictionBoxTakesATypedDateBeforeItsEntry)
{
    const QDate today(2024, 6, 15);
    // The text parses as a date and wins over entry 3, which would have given 8 June 2024; the
    // two-digit year 01 is read as 2001. In the next call the text is no date, so entry 3 decides.
    EXPECT_EQ(Charts::GetRestrictionBoxDate(QStringLiteral("1-Jan-01"), 3, today), QDate(2001, 1, 1));
    EXPECT_EQ(Charts::GetRestrictionBoxDate(QStringLiteral("1 Week Ago"), 3, today), QDate(2024, 6, 8));
    // With neither a date in the text nor a chosen entry, the result is the zero date, the same as
    // for entry 0.
    EXPECT_EQ(Charts::GetRestrictionBoxDate(QStringLiteral("whatever"), std::nullopt, today), Charts::zeroDate());
    EXPECT_EQ(Charts::GetRestrictionBoxDate(QString(), 0, today), Charts::zeroDate());
}

// Mode 1 gives the code, mode 2 the name, and mode 3 the name with the code in its place when the
// name is empty or null. When both are null the result is an empty string and not an error.
TEST(ChartsTest, ChartDescriptorFollowsTheDisplayMode)
{
    const QVariant null;
    EXPECT_EQ(Charts::GetChartDescriptor(QStringLiteral("Gold"), QStringLiteral("XGO"), 1), QStringLiteral("XGO"));
    EXPECT_EQ(Charts::GetChartDescriptor(QStringLiteral("Gold"), QStringLiteral("XGO"), 2), QStringLiteral("Gold"));
    EXPECT_EQ(Charts::GetChartDescriptor(QString(), QStringLiteral("XGO"), 3), QStringLiteral("XGO"));
    EXPECT_EQ(Charts::GetChartDescriptor(null, QStringLiteral("XGO"), 3), QStringLiteral("XGO"));
    EXPECT_EQ(Charts::GetChartDescriptor(null, null, 1), QString());
}

TEST(ChartsTest, ComboPositionOfAnId)
{
    FakePicker list;
    list.AddItem(QStringLiteral("a"), 5);
    list.AddItem(QStringLiteral("b"), 7);
    // Id 5 is in the list twice on purpose: the first position is the answer. An id that is absent
    // gives -1, the value that also means no selection in a picker.
    list.AddItem(QStringLiteral("c"), 5);
    EXPECT_EQ(Charts::GetComboListIndexFromID(list, 5), 0);
    EXPECT_EQ(Charts::GetComboListIndexFromID(list, 7), 1);
    EXPECT_EQ(Charts::GetComboListIndexFromID(list, 9), -1);
}

// Gives each test an empty database with the test schema. db remains open during the calls under
// test, so a row added through exec has to be visible to functions that get nothing but the path.
class ChartsDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        ASSERT_FALSE(db.create(path));
        ASSERT_FALSE(createTestSchema(db));
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        ASSERT_FALSE(db.execute(sql, values)) << sql.toStdString();
    }

    // Runs a query as Charts hands it out, text and values together, and returns the rows with
    // their columns in select order.
    QList<QVariantList> rows(const Charts::BoundQuery &query)
    {
        QList<QVariantList> result;
        JetStatement st(db, query.sql);
        EXPECT_FALSE(st.status()) << query.sql.toStdString();
        st.bindAll(query.values);
        while (st.next()) {
            QVariantList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row.append(st.column(i));
            result.append(row);
        }
        // Checked again after the loop, so that a result cut short by an error is not taken for a
        // complete one.
        EXPECT_FALSE(st.status());
        return result;
    }

    TestEnvironment env;
    ScriptedErrors errors;
    JetDatabase db;
    QString path;
};

// A missing Options row, a NULL and -1 all fall back to 3. Zero is a setting of its own, the
// Wyckoff entry of the reversal list, and must come through unchanged; a test for "not positive"
// would lose it.
TEST_F(ChartsDbTest, DefaultReversalBoxesIsNeverMinusOne)
{
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 3);   // no Options row
    exec(QStringLiteral("INSERT INTO Options (nReversalBoxes) VALUES (NULL)"));
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 3);
    exec(QStringLiteral("UPDATE Options SET nReversalBoxes = -1"));
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 3);
    exec(QStringLiteral("UPDATE Options SET nReversalBoxes = 0"));
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 0);
    exec(QStringLiteral("UPDATE Options SET nReversalBoxes = 5"));
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 5);
    EXPECT_TRUE(errors.reports.isEmpty());
}

TEST_F(ChartsDbTest, ReversalBoxesList)
{
    FakePicker list;
    // With both flags off the list holds 20 real settings, from 0 to 250, and nothing is selected.
    Charts::LoadReversalBoxesCombo(list, false, false, path);
    ASSERT_EQ(list.ListCount(), 20);
    EXPECT_EQ(list.List(0), QStringLiteral("Wyckoff"));
    EXPECT_EQ(list.ItemData(0), 0);
    EXPECT_EQ(list.List(19), QStringLiteral("250"));
    EXPECT_EQ(list.ItemData(19), 250);
    EXPECT_EQ(list.ListIndex(), -1);

    exec(QStringLiteral("INSERT INTO Options (nReversalBoxes) VALUES (0)"));
    // Loading into the same list again gives 22 entries and not 42, so the old ones are cleared
    // first. The two flags put -2 and -1 in front.
    Charts::LoadReversalBoxesCombo(list, true, true, path);
    ASSERT_EQ(list.ListCount(), 22);
    EXPECT_EQ(list.ItemData(0), -2);
    EXPECT_EQ(list.ItemData(1), -1);
    // The entry for -1 shows the default it stands for, here 0 from the Options row, by its name.
    EXPECT_TRUE(list.List(1).contains(QStringLiteral("Wyckoff")));
}

TEST_F(ChartsDbTest, PortfolioListFollowsThreeLevelsOfLinks)
{
    EXPECT_EQ(Charts::GetPortfolioList(12, path), QStringLiteral("(12)"));
    // A chain of four links starting at 12. The walk goes three levels deep, to 15, 17 and 19, so
    // 21 is left out.
    exec(QStringLiteral("INSERT INTO LinkedPortfolios VALUES (12, 15), (15, 17), (17, 19), (19, 21)"));
    EXPECT_EQ(Charts::GetPortfolioList(12, path), QStringLiteral("(12,15,17,19)"));
    // An unreadable database is reported; on Ignore the portfolio stands alone.
    EXPECT_EQ(Charts::GetPortfolioList(99, QDir(env.path()).filePath(QStringLiteral("none.mdb"))), QStringLiteral("(99)"));
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_EQ(errors.reports[0].location, QStringLiteral("Charts.GetPortfolioList"));
}

// Checks which charts a selector picks and in what order, then which price rows come with them. -1
// means all charts, -1000000 the bullish-percent charts, another negative number minus a portfolio
// id, and a positive number one chart id.
TEST_F(ChartsDbTest, ChartsAndDataQueries)
{
    // The mixed case of 'BHP' and 'anz' shows that the order ignores case, since by character code
    // the capitals would come first. Chart 4 has a MetaStock directory and is expected in none of
    // the results, even when asked for by its id.
    exec(QStringLiteral("INSERT INTO Charts (nChartID, sCode, sChartName, bBullishPChart, nMSDirID) VALUES"
                        " (1, 'BHP', 'Bhp', 0, NULL), (2, 'anz', 'Anz', 0, NULL),"
                        " (3, 'BP1', 'Bullish', 1, NULL), (4, 'MS', 'Meta', 0, 7)"));
    exec(QStringLiteral("INSERT INTO Portfolio (nPortfolioID, sName) VALUES (1, 'All'), (5, 'P5'), (6, 'P6')"));
    // Chart 1 belongs to both portfolios, and 5 links to 6. Selector -5 must therefore join the
    // two and still list chart 1 once.
    exec(QStringLiteral("INSERT INTO PortfolioCharts VALUES (5, 1), (6, 2), (6, 1)"));
    exec(QStringLiteral("INSERT INTO LinkedPortfolios VALUES (5, 6)"));
    // 2024-06-14 is a Friday, 15 a Saturday, 16 a Sunday, 17 a Monday.
    int id = 0;
    for (int chart : {1, 2}) {
        for (int day = 14; day <= 17; ++day) {
            // The close is set to the day of the month, so that a result row shows by its price
            // which date it came from.
            exec(QStringLiteral("INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose) VALUES (?, ?, ?, ?)"),
                 {++id, chart, OleDate::fromDate(QDate(2024, 6, day)), day});
        }
    }

    struct Case { const char *name; int32_t selector; int16_t mode; QList<int> chartIds; };
    const Case cases[] = {
        {"all charts by code", -1, 1, {2, 1, 3}},
        {"all charts by name", -1, 3, {2, 1, 3}},
        {"bullish percent", -1000000, 1, {3}},
        {"portfolio with its links", -5, 1, {2, 1}},
        {"portfolio alone", -6, 1, {2, 1}},
        {"one chart", 1, 1, {1}},
        {"MetaStock chart never", 4, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two empty dates leave the range open on both sides. The flag after them puts the
        // date first in the order of the data rows.
        const Charts::ChartsAndData q = Charts::GetSQLChartsAndData(c.selector, {}, {}, false, c.mode);
        QList<int> ids;
        for (const QVariantList &row : rows(q.charts))
            ids.append(row[0].toInt());
        EXPECT_EQ(ids, c.chartIds);
    }

    // Weekend rows never come; dates bound the rows; the order is chart then date, or date first.
    Charts::ChartsAndData q = Charts::GetSQLChartsAndData(-5, {}, {}, false, 1);
    // The last column but one of a data row carries the close. "anz@14" is thus the Friday row of
    // chart 2; the weekend's 15 and 16 are absent.
    QStringList got;
    for (const QVariantList &row : rows(q.data))
        got.append(row[1].toString() + u'@' + QString::number(row[row.size() - 2].toInt()));
    EXPECT_EQ(got, (QStringList{QStringLiteral("anz@14"), QStringLiteral("anz@17"),
                                QStringLiteral("BHP@14"), QStringLiteral("BHP@17")}));

    // The range runs from Saturday to Monday, both included, so one trading day is left, with a
    // row for each chart that has prices, in order of code.
    q = Charts::GetSQLChartsAndData(-1, QDate(2024, 6, 15), QDate(2024, 6, 17), true, 1);
    got.clear();
    for (const QVariantList &row : rows(q.data))
        got.append(row[1].toString());
    EXPECT_EQ(got, (QStringList{QStringLiteral("anz"), QStringLiteral("BHP")}));
}

// A facade over fixed lists, for the pickers.
struct FakeChart { QVariant id, name, code; };
struct FakePortfolio { QString name; int32_t id; bool editable; bool bullish; };

// Walks a copy of the rows from first to last. GetData reads the current row, so callers have to
// ask IsEOF first.
class FakeCharts : public ChartListCursor
{
public:
    explicit FakeCharts(QList<FakeChart> rows) : m_rows(std::move(rows)) {}
    bool IsEOF() override { return m_pos >= m_rows.size(); }
    void MoveNext() override { ++m_pos; }
    int32_t RecordCount() override { return int32_t(m_rows.size()); }
    QVariant GetData(int32_t field) override
    {
        const FakeChart &r = m_rows[m_pos];
        // Field 1 is the id, 2 the name and 3 the code; other fields give a null value. Null and
        // empty names pass through as they are, since the pickers are tested with both.
        return field == 1 ? r.id : field == 2 ? r.name : field == 3 ? r.code : QVariant();
    }
    // The check for an empty list avoids dividing zero by zero.
    float GetStatus() override { return m_rows.isEmpty() ? 0.0f : float(m_pos) / float(m_rows.size()); }
    int32_t DirectDataSource() override { return 0; }
    bool IsHardRecord() override { return true; }
    void SetValid() override {}

private:
    QList<FakeChart> m_rows;
    qsizetype m_pos = 0;
};

class FakePortfolios : public PortfolioListCursor
{
public:
    explicit FakePortfolios(QList<FakePortfolio> rows) : m_rows(std::move(rows)) {}
    bool IsEOF() override { return m_pos >= m_rows.size(); }
    void MoveNext() override { ++m_pos; }
    int32_t RecordCount() override { return int32_t(m_rows.size()); }
    QVariant GetData(int32_t field) override
    {
        // The explicit QVariant around name and id gives the branches of the conditional one
        // common type.
        return field == 0 ? QVariant(m_rows[m_pos].name) : field == 2 ? QVariant(m_rows[m_pos].id) : QVariant();
    }
    bool IsPortfolio(int32_t id) override
    {
        // 1000000 is not looked up as an id but asks whether the current portfolio is the
        // bullish-percent one, whatever its own id, which is 9 in the fixture.
        return id == 1000000 ? m_rows[m_pos].bullish : m_rows[m_pos].id == id;
    }
    bool IsEditable() override { return m_rows[m_pos].editable; }
    int32_t DirectDataSource() override { return 0; }
    bool IsHardRecord() override { return true; }
    void SetValid() override {}

private:
    QList<FakePortfolio> m_rows;
    qsizetype m_pos = 0;
};

// Hands out a new cursor at the first row for each call, over a copy of the lists. A test can
// change the lists between two loads without disturbing a cursor it still holds.
class FakeFacade : public DataFacadeLink
{
public:
    std::unique_ptr<ChartListCursor> GetChartList(std::optional<int32_t> portfolio, std::optional<bool>) override
    {
        // Remembered so that a test can see which portfolio a picker asked for.
        lastPortfolio = portfolio;
        return std::make_unique<FakeCharts>(charts);
    }
    std::unique_ptr<PortfolioListCursor> GetPortfolioList(bool) override
    {
        return std::make_unique<FakePortfolios>(portfolios);
    }
    bool HasDataSource() override { return true; }
    QString ChartCodeFieldName() override { return codeField; }
    int32_t DirectDataSource() override { return 0; }

    QList<FakeChart> charts;
    QList<FakePortfolio> portfolios;
    // Empty unless a test sets it. A field name makes the loaders treat the source as one that
    // keys its charts by code.
    QString codeField;
    std::optional<int32_t> lastPortfolio;
};

class PickersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        facade.portfolios = {{QStringLiteral("All Charts"), 1, false, false},
                             {QStringLiteral("Mine"), 7, true, false},
                             {QStringLiteral("Bullish % Charts"), 9, false, true}};
        // The gaps are deliberate: chart 11 has a null name and shows its code instead, and chart
        // 12 has neither name nor code, so that lists which skip blank entries can be told from
        // lists which do not.
        facade.charts = {{10, QStringLiteral("Gold"), QStringLiteral("XGO")},
                         {11, QVariant(), QStringLiteral("BHP")},
                         {12, QString(), QString()},
                         {13, QStringLiteral("Apple"), QStringLiteral("AAPL")}};
        DataFacade::setCurrent(&facade);
        setMode(3);
    }
    void TearDown() override
    {
        // Both globals point at members of this fixture, so they are taken back before those
        // members are destroyed.
        DataFacade::setCurrent(nullptr);
        clsCVNOptions::setCurrent(nullptr);
    }
    void setMode(int16_t mode)
    {
        options.nChartSearchField = mode;
        clsCVNOptions::setCurrent(&options);
    }

    ScriptedErrors errors;
    FakeFacade facade;
    clsCVNOptions options;
};

// Loads one picker three times. Selection goes by id: Mine stands at position 1 at first and is
// found again at 0 once the other portfolios are left out.
TEST_F(PickersTest, PortfolioPickerLeavesOutWhatIsAskedAndKeepsTheSelection)
{
    FakePicker picker;
    Charts::LoadCategoryCombo(picker, false, false);
    EXPECT_EQ(picker.texts, (QStringList{QStringLiteral("All Charts"), QStringLiteral("Mine"), QStringLiteral("Bullish % Charts")}));
    picker.select(7);
    Charts::LoadCategoryCombo(picker, true, false);
    EXPECT_EQ(picker.texts, QStringList{QStringLiteral("Mine")});
    EXPECT_EQ(picker.ListIndex(), 0);
    // With the selected portfolio gone and the rest left out by the other flag, the list is empty
    // and nothing is selected.
    facade.portfolios.removeAt(1);
    Charts::LoadCategoryCombo(picker, false, true);
    EXPECT_TRUE(picker.texts.isEmpty());
    EXPECT_EQ(picker.ListIndex(), -1);
    // One refresh for each of the three loads.
    EXPECT_EQ(picker.refreshes, 3);
}

TEST_F(PickersTest, CombinedPickerListsPortfoliosAsSelectorsThenCharts)
{
    FakePicker picker;
    QStringList codes{QStringLiteral("stale")};
    Charts::LoadChartAndPorfolioCombo(picker, codes, false, true);
    EXPECT_EQ(picker.texts, (QStringList{QStringLiteral("(All Charts)"), QStringLiteral("(Mine)"),
                                         QStringLiteral("(Bullish % Charts)"), QStringLiteral("Gold"),
                                         QStringLiteral("BHP"), QStringLiteral("Apple")}));
    // Portfolios are stored as negative selectors, the form GetSQLChartsAndData takes, and charts
    // as their own ids. The flag turns the bullish-percent portfolio into -1000000. Chart 12 is
    // missing because it has nothing to show.
    EXPECT_EQ(picker.data, (QList<int32_t>{-1, -7, -1000000, 10, 11, 13}));
    // The source names no code field, so the codes are not collected and the stale entry is
    // cleared.
    EXPECT_TRUE(codes.isEmpty());

    facade.codeField = QStringLiteral("sMSSymbol");
    // A sorting picker places entries elsewhere than at the end. The codes have to be put in at
    // the same positions, or they would belong to other charts.
    FakePicker sorted(true);
    Charts::LoadChartAndPorfolioCombo(sorted, codes, false, false);
    // Without the flag the bullish-percent portfolio keeps minus its own id.
    EXPECT_TRUE(sorted.data.contains(-9));
    EXPECT_EQ(sorted.List(sorted.ListCount() - 1), QStringLiteral("Gold"));
    ASSERT_EQ(codes.size(), sorted.ListCount());
    for (int i = 0; i < sorted.ListCount(); ++i) {
        SCOPED_TRACE(i);
        const int32_t id = sorted.ItemData(i);
        // Portfolio entries have an empty code, which keeps the two lists equal in length.
        const QString expected = id == 10 ? QStringLiteral("XGO") : id == 11 ? QStringLiteral("BHP")
            : id == 13 ? QStringLiteral("AAPL") : QString();
        EXPECT_EQ(codes[i], expected);
    }
}

TEST_F(PickersTest, ChartPickerShowsEveryChartAndKeepsCodesParallel)
{
    setMode(1);
    FakePicker picker;
    QStringList codes;
    std::unique_ptr<ChartListCursor> cursor;
    Charts::LoadChartCombo(picker, 7, 0.5f, codes, cursor);
    EXPECT_EQ(facade.lastPortfolio, 7);
    // Unlike the combined picker, this one keeps the blank chart 12, so list positions match the
    // rows of the cursor.
    EXPECT_EQ(picker.texts, (QStringList{QStringLiteral("XGO"), QStringLiteral("BHP"), QString(), QStringLiteral("AAPL")}));
    EXPECT_EQ(codes, (QStringList{QStringLiteral("XGO"), QStringLiteral("BHP"), QString(), QStringLiteral("AAPL")}));
    ASSERT_TRUE(cursor);
    // The caller gets the cursor back and finds it at its end, since all rows were loaded.
    EXPECT_TRUE(cursor->IsEOF());

    picker.select(13);
    // Removing Gold moves Apple from position 3 to 2, so a selection kept by position would now be
    // wrong.
    facade.charts.removeAt(0);
    Charts::LoadChartCombo(picker, 7, 0.5f, codes, cursor);
    EXPECT_EQ(picker.ListIndex(), 2);
    EXPECT_EQ(picker.ItemData(2), 13);
}

TEST_F(PickersTest, ChartWindowListsByNameAndByCode)
{
    FakePicker names, codes;
    std::unique_ptr<ChartListCursor> cursor;
    Charts::LoadBothChartCombos(names, codes, 1, 1.0f, cursor);
    // Each list skips charts that are blank in its own field: 11 and 12 have no name, 12 has no
    // code. The two lists therefore do not run parallel.
    EXPECT_EQ(names.texts, (QStringList{QStringLiteral("Gold"), QStringLiteral("Apple")}));
    EXPECT_EQ(codes.texts, (QStringList{QStringLiteral("XGO"), QStringLiteral("BHP"), QStringLiteral("AAPL")}));

    // Mode 3 restores the code list's selection and not the name list's.
    codes.select(13);
    names.select(10);
    Charts::LoadBothChartCombos(names, codes, 1, 1.0f, cursor);
    EXPECT_EQ(codes.ListIndex(), 2);
    EXPECT_EQ(names.ListIndex(), -1);
    EXPECT_EQ(names.resets, 2);

    setMode(1);
    Charts::LoadBothChartCombos(names, codes, 1, 1.0f, cursor);
    // In mode 1 charts go by code, and the list of names stays empty.
    EXPECT_TRUE(names.texts.isEmpty());

    // A source that keys charts by code keeps the selection by its text.
    facade.codeField = QStringLiteral("sMSSymbol");
    codes.select(11);
    // The new chart moves BHP from position 1 to 2 in the code list, so the selection has to be
    // found again.
    facade.charts.prepend({99, QStringLiteral("New"), QStringLiteral("NEW")});
    Charts::LoadBothChartCombos(names, codes, 1, 1.0f, cursor);
    EXPECT_EQ(codes.List(codes.ListIndex()), QStringLiteral("BHP"));
}

TEST_F(PickersTest, NoDataSourceIsReported)
{
    // Replaces the facade the fixture has set. The loader must report the missing source under its
    // own name instead of going through a null pointer.
    DataFacade::setCurrent(nullptr);
    FakePicker picker;
    Charts::LoadCategoryCombo(picker, false, false);
    ASSERT_EQ(errors.reports.size(), 1);
    EXPECT_EQ(errors.reports[0].number, 91);
    EXPECT_EQ(errors.reports[0].location, QStringLiteral("Charts.LoadCategoryCombo"));
}

} // namespace
