/*
 * Tests the AmiBroker source against a scripted broker, from single price cursors up to the
 * composite list of the CVNDatabase facade. Stocks, bars and markets are set on the broker object,
 * while sectors and industries come from grouping files found through the DataDir setting.
 * AB::UpdatePortfolioList turns both into Portfolio rows, and chart lists then use those rows to
 * choose stocks, so the mirror has to run before a list can filter by portfolio. Chart rows appear
 * in the database later, when a caller first asks for a chart id.
 */
#include "charting/core/Registry.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/outside/AB.h"
#include "charting/datasources/outside/ABData.h"
#include "charting/datasources/outside/ABRSChartData.h"
#include "charting/datasources/outside/ABRSChartList.h"
#include "charting/datasources/outside/OutsideServices.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/datasources/outside/StandInBroker.h"
#include "tests/charting/datasources/outside/TextFileFixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// Gives a calendar day as the OLE date number that the cursors use, so that expected values can be
// written as dates.
double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

class AmiBrokerFixture : public TextFileFixture
{
protected:
    // Shared because the cursors receive it too; a test can set it up beforehand and look at what
    // it recorded afterwards.
    std::shared_ptr<StandInBroker> broker = std::make_shared<StandInBroker>();

    // DataDir in the registry stand-in; the grouping files go in the folder above it.
    QString setDataDir(const QString &value)
    {
        QSettings store(Registry::standInFilePath(), QSettings::IniFormat);
        store.setValue(u"HKEY_CURRENT_USER/Software/AmiBroker/Defaults/DataDir"_qs, value);
        // Writes the value out at once, so that code opening the same file for itself reads the
        // new setting.
        store.sync();
        return value;
    }
    void writeGrouping(const QString &name, const QStringList &lines) { writeFile(name, lines); }
    // Answers 0 when there is no such row, because an empty result converts to 0; the tests use
    // that to mean "not mirrored".
    int32_t portfolioOf(const QString &name)
    {
        return t.scalar(u"SELECT nPortfolioID FROM Portfolio WHERE nDirectDataSourceID = 3 AND sName = ?"_qs, {name})
            .toInt();
    }
    // A column name cannot be bound as a parameter, so it is put into the text, while the
    // portfolio name is bound.
    QVariant column(const QString &name, const QString &col)
    {
        return t.scalar(u"SELECT %1 FROM Portfolio WHERE nDirectDataSourceID = 3 AND sName = ?"_qs.arg(col), {name});
    }
};

// --- price data ---

TEST_F(AmiBrokerFixture, PriceCursorWalksOldestFirstWithinTheRange)
{
    auto stock = broker->add(u"BHP"_qs);
    // The same list mixes real dates with yyyymmdd numbers, so the range has to work on converted
    // dates.
    stock->quotations->bars = {{QDate(2004, 1, 14), 1}, {20040115, 2}, {QDate(2004, 1, 19), 3}, {20040120, 4}};
    // Both ends are inclusive. From 15 January the closes are 2, 3, 4; from 16 to 19 January just
    // the bar of the 19th is left. An empty bound or an end of 0.0 sets no limit, and a start
    // after the last bar gives an empty cursor.
    const struct
    {
        Variant start, end;
        std::vector<double> closes;
    } cases[] = {{{}, {}, {1, 2, 3, 4}},
                 {Variant::date(day(2004, 1, 15)), {}, {2, 3, 4}},
                 {Variant::date(day(2004, 1, 16)), Variant::date(day(2004, 1, 19)), {3}},
                 {{}, Variant::date(0.0), {1, 2, 3, 4}},
                 {Variant::date(day(2005, 1, 1)), {}, {}}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.closes.size());
        ABRSChartData data;
        data.Initialise(t.db(), broker, u"BHP"_qs, row.start, row.end);
        std::vector<double> closes;
        for (; !data.IsEOF(); data.MoveNext())
            closes.push_back(data.GetData(5).toDouble());
        EXPECT_EQ(closes, row.closes);
        // The count covers the stock's whole history and ignores the range, so it must not be used
        // as the number of steps to expect.
        EXPECT_EQ(data.RecordCount(), 4);
    }
    EXPECT_EQ(stock->quotations->lastCount, -1);

    ABRSChartData data;
    data.Initialise(t.db(), broker, u"BHP"_qs);
    // One step leads to the bar of 15 January. Fields 6 and 9 both carry its date, fields 1 and 8
    // are a plain zero, and fields 0 and 10 answer an empty value.
    data.MoveNext();
    EXPECT_EQ(data.GetData(6).toDouble(), day(2004, 1, 15));
    EXPECT_EQ(data.GetData(9).toDouble(), day(2004, 1, 15));
    EXPECT_EQ(data.GetData(1).toInt32(), 0);
    EXPECT_EQ(data.GetData(8).toInt32(), 0);
    EXPECT_TRUE(data.GetData(0).isEmpty());
    EXPECT_TRUE(data.GetData(10).isEmpty());
    EXPECT_FALSE(data.IsIntradayData());
    // Goes back to the oldest bar, whose close is 1.
    data.MoveFirstDailyClose();
    EXPECT_EQ(data.GetData(5).toDouble(), 1.0);
}

TEST_F(AmiBrokerFixture, PriceCursorWithoutStockOrBars)
{
    ABRSChartData unknown;
    // A ticker the broker does not know gives an empty cursor, not an error.
    unknown.Initialise(t.db(), broker, u"NONE"_qs);
    EXPECT_TRUE(unknown.IsEOF());
    EXPECT_EQ(unknown.RecordCount(), 0);
    EXPECT_TRUE(unknown.GetData(5).isEmpty());

    auto stock = broker->add(u"FAIL"_qs);
    stock->quotations->bars = {{20040115, 2}};
    // The bar still counts, but it cannot be fetched, so the cursor is at its end while
    // RecordCount answers 1.
    stock->quotations->failRetrieve = true;
    ABRSChartData failing;
    failing.Initialise(t.db(), broker, u"FAIL"_qs);
    EXPECT_TRUE(failing.IsEOF());
    EXPECT_EQ(failing.RecordCount(), 1);
}

TEST_F(AmiBrokerFixture, DatesComeAsDatesOrAsNumbers)
{
    // A number is read by its digits as year, month and day: 20040115 is 15 January 2004. Parts
    // that run over are carried, so 32 January becomes 1 February. A negative number or one of
    // nine digits gives 0.0.
    const struct
    {
        QVariant element;
        double expected;
    } cases[] = {{20040115, day(2004, 1, 15)},
                 {QDate(2004, 1, 15), day(2004, 1, 15)},
                 {123456789, 0.0},
                 {-5, 0.0},
                 {20041301, day(2005, 1, 1)},   // month 13 carries into the next year
                 {20040132, day(2004, 2, 1)}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.element.toString().toStdString());
        EXPECT_EQ(ABRSChartData::ConvertABDate(row.element), row.expected);
    }
    // The way back yields the yyyymmdd number, and the empty date 0.0 becomes 0.
    EXPECT_EQ(ABRSChartData::ConvertToABDate(day(2004, 1, 15)), 20040115);
    EXPECT_EQ(ABRSChartData::ConvertToABDate(0.0), 0);
}

// --- portfolio mirror ---

TEST_F(AmiBrokerFixture, MirrorsGroupingsAndLinksIndustriesUnderSectors)
{
    setDataDir(root.filePath(u"Data/"_qs));
    // A sector's number is its position among the lines that are not blank, and names are trimmed:
    // Energy is 0, Materials 1, Finance 2.
    writeGrouping(u"broker.sectors"_qs, {u"Energy"_qs, u""_qs, u"  Materials  "_qs, u"Finance"_qs});
    // An industry line starts with its sector's number, then a comma or a blank, then the name.
    // Just the first separator splits, so "0,Oil, Gas" is the industry "Oil, Gas" in sector 0.
    writeGrouping(u"broker.industries"_qs, {u"0,Oil, Gas"_qs, u"1 Mining"_qs, u"nothing"_qs, u"2,Banks"_qs,
                                            u"7,Orphans"_qs});
    broker->markets = {u"ASX"_qs, u"NYSE"_qs, u"Market 2"_qs, u"Later"_qs};
    AB::UpdatePortfolioList(t.db(), *broker);
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();

    EXPECT_EQ(column(u"Materials"_qs, u"nABPortfolioID"_qs).toInt(), 1);   // blank lines are not counted
    EXPECT_EQ(column(u"Finance"_qs, u"nABTypeID"_qs).toInt(), 1);
    EXPECT_EQ(column(u"Oil, Gas"_qs, u"nABTypeID"_qs).toInt(), 2);
    EXPECT_EQ(column(u"Mining"_qs, u"nABPortfolioID"_qs).toInt(), 1);
    EXPECT_EQ(column(u"Banks"_qs, u"nABPortfolioID"_qs).toInt(), 3);    // "nothing" used up number 2
    EXPECT_EQ(portfolioOf(u"nothing"_qs), 0);
    // Returns the count, not a yes or no, so a link stored twice would fail the checks for 1 as
    // well.
    const auto linked = [&](const QString &sector, const QString &industry) {
        return t.scalar(u"SELECT COUNT(*) FROM LinkedPortfolios WHERE nPortfolioID = ? AND nLinkedPortfolioID = ?"_qs,
                        {portfolioOf(sector), portfolioOf(industry)})
            .toInt();
    };
    EXPECT_EQ(linked(u"Energy"_qs, u"Oil, Gas"_qs), 1);
    EXPECT_EQ(linked(u"Materials"_qs, u"Mining"_qs), 1);
    EXPECT_EQ(linked(u"Finance"_qs, u"Banks"_qs), 1);
    // There is no sector 7, so the industry still gets its portfolio but no link.
    EXPECT_NE(portfolioOf(u"Orphans"_qs), 0);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM LinkedPortfolios WHERE nLinkedPortfolioID = ?"_qs, {portfolioOf(u"Orphans"_qs)})
                  .toInt(),
              0);

    // The market walk ends at the market named with a blank and its own number.
    EXPECT_EQ(column(u"NYSE"_qs, u"nABPortfolioID"_qs).toInt(), 1);
    EXPECT_EQ(portfolioOf(u"Market 2"_qs), 0);
    EXPECT_EQ(portfolioOf(u"Later"_qs), 0);
    // One watch list for each bit of a stock's 32-bit watch mask, whether or not a stock uses it.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 3 AND nABTypeID = 4"_qs).toInt(), 32);
    EXPECT_EQ(column(u"Indices (AmiBroker)"_qs, u"nABTypeID"_qs).toInt(), 5);
    EXPECT_TRUE(column(u"Favourites"_qs, u"nABPortfolioID"_qs).isNull());

    // A renamed sector keeps its old row, hidden; everything else keeps its id.
    const int32_t energy = portfolioOf(u"Energy"_qs);
    const int32_t mining = portfolioOf(u"Mining"_qs);
    // Power takes over position 0 from Energy. Rows are matched by name, not by position, so Power
    // gets a row of its own and Energy's id is not reused for it.
    writeGrouping(u"broker.sectors"_qs, {u"Power"_qs, u"Materials"_qs, u"Finance"_qs});
    AB::UpdatePortfolioList(t.db(), *broker);
    EXPECT_EQ(portfolioOf(u"Energy"_qs), energy);
    EXPECT_EQ(column(u"Energy"_qs, u"bInvisible"_qs).toInt(), 1);
    EXPECT_EQ(column(u"Power"_qs, u"bInvisible"_qs).toInt(), 0);
    EXPECT_EQ(portfolioOf(u"Mining"_qs), mining);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM LinkedPortfolios WHERE nPortfolioID = ? AND nLinkedPortfolioID = ?"_qs,
                       {energy, portfolioOf(u"Oil, Gas"_qs)})
                  .toInt(),
              1);   // links are only ever added
}

TEST_F(AmiBrokerFixture, MirrorWithoutGroupingFilesStillKeepsTheOtherKinds)
{
    // The first two values lead to no grouping folder; the third does, but no grouping files have
    // been written there.
    for (const QString &dataDir : {QString(), u"NoSeparator"_qs, root.filePath(u"Data"_qs)}) {
        SCOPED_TRACE(dataDir.toStdString());
        setDataDir(dataDir);
        AB::UpdatePortfolioList(t.db(), *broker);
        EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 3 AND nABTypeID IN (1, 2)"_qs)
                      .toInt(),
                  0);
        // 32 watch lists plus the rows for indices and favourites make 34. The number holds on all
        // three passes, so running the mirror again adds no duplicates.
        EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 3"_qs).toInt(), 34);
    }
    // The folder above DataDir is found with or without a final backslash.
    EXPECT_EQ(AB::GroupingFolder(u"C:\\AmiBroker\\Data\\"_qs), u"C:\\AmiBroker\\"_qs);
    EXPECT_EQ(AB::GroupingFolder(u"C:\\AmiBroker\\Data"_qs), u"C:\\AmiBroker\\"_qs);
    EXPECT_TRUE(presenter.locations.isEmpty());
}

// --- chart list ---

class ABChartListTest : public AmiBrokerFixture
{
protected:
    // Five stocks are spread so that the kinds of portfolio select different subsets. CCC has
    // industry 5, which no file defines, so no sector or industry may show it. BBB's mask sets the
    // top bit, which as a signed int is negative, and that has to read as watch list 31.
    void SetUp() override
    {
        setDataDir(root.filePath(u"Data/"_qs));
        writeGrouping(u"broker.sectors"_qs, {u"Energy"_qs, u"Empty"_qs});
        writeGrouping(u"broker.industries"_qs, {u"0,Oil"_qs, u"0,Gas"_qs});
        broker->markets = {u"ASX"_qs, u"NYSE"_qs};
        const struct
        {
            const char16_t *ticker;
            int industry, market, watch;
            bool favourite, index;
        } rows[] = {{u"AAA", 0, 0, 0, false, false},
                    {u"BBB", 1, 1, int(0x80000000u), true, false},
                    {u"CCC", 5, 0, 2, false, true},
                    {u"DDD", 1, 1, 0, false, false},
                    {u"EEE", 0, 1, 0, true, true}};
        for (const auto &row : rows) {
            auto stock = broker->add(QString::fromUtf16(row.ticker));
            stock->industry = row.industry;
            stock->market = row.market;
            stock->watchLists = row.watch;
            stock->favourite = row.favourite;
            stock->index = row.index;
        }
        // Runs last because the tests look up portfolio ids in the rows it writes.
        AB::UpdatePortfolioList(t.db(), *broker);
    }
    // A value returned by Initialise is an error, so the list must open without one. An empty
    // portfolio means no filter, and a code narrows the list to one ticker.
    std::unique_ptr<ABRSChartList> list(const Variant &portfolio, const QString &code = {})
    {
        auto l = std::make_unique<ABRSChartList>();
        EXPECT_FALSE(l->Initialise(t.db(), broker, u"AMIBroker"_qs, portfolio, code).has_value());
        return l;
    }
    static QStringList tickers(IRSChart &l)
    {
        QStringList values;
        // Rewinds first, so the result does not depend on where the list stood.
        for (l.MoveFirst(); !l.IsEOF(); l.MoveNext())
            values << l.GetData(3).toString();
        return values;
    }
    int32_t watchList(int n)
    {
        return t.scalar(u"SELECT nPortfolioID FROM Portfolio WHERE nDirectDataSourceID = 3 AND nABTypeID = 4 AND "
                        u"nABPortfolioID = ?"_qs,
                        {n})
            .toInt();
    }
};

TEST_F(ABChartListTest, PortfoliosFilterTheStocksWhileWalking)
{
    // No portfolio, 0 and 1 show the whole collection, 2 shows the indices, and ids that match no
    // portfolio show nothing. A sector gathers the stocks of its industries: Energy holds Oil
    // (AAA, EEE) and Gas (BBB, DDD), which leaves CCC out.
    const struct
    {
        Variant portfolio;
        QStringList tickers;
    } cases[] = {{{}, {u"AAA"_qs, u"BBB"_qs, u"CCC"_qs, u"DDD"_qs, u"EEE"_qs}},
                 {Variant(int32_t(0)), {u"AAA"_qs, u"BBB"_qs, u"CCC"_qs, u"DDD"_qs, u"EEE"_qs}},
                 {Variant(int32_t(1)), {u"AAA"_qs, u"BBB"_qs, u"CCC"_qs, u"DDD"_qs, u"EEE"_qs}},
                 {Variant(int32_t(2)), {u"CCC"_qs, u"EEE"_qs}},
                 {Variant(int32_t(1000000)), {}},
                 {Variant(int32_t(987654)), {}},
                 {Variant(portfolioOf(u"Energy"_qs)), {u"AAA"_qs, u"BBB"_qs, u"DDD"_qs, u"EEE"_qs}},
                 {Variant(portfolioOf(u"Empty"_qs)), {}},
                 {Variant(portfolioOf(u"Gas"_qs)), {u"BBB"_qs, u"DDD"_qs}},
                 {Variant(portfolioOf(u"NYSE"_qs)), {u"BBB"_qs, u"DDD"_qs, u"EEE"_qs}},
                 {Variant(watchList(31)), {u"BBB"_qs}},
                 {Variant(watchList(1)), {u"CCC"_qs}},
                 {Variant(portfolioOf(u"Indices (AmiBroker)"_qs)), {u"CCC"_qs, u"EEE"_qs}},
                 {Variant(portfolioOf(u"Favourites"_qs)), {u"BBB"_qs, u"EEE"_qs}}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.portfolio.toString().toStdString());
        auto l = list(row.portfolio);
        EXPECT_EQ(tickers(*l), row.tickers);
        // The count is that of the broker's collection, even for a portfolio that shows no stock.
        EXPECT_EQ(l->RecordCount(), 5);
    }
    // Field 1 is the position in the server's collection, gaps and all.
    auto gas = list(Variant(portfolioOf(u"Gas"_qs)));
    // Gas skips AAA and starts at BBB, position 1. The next match is DDD at position 3, because
    // CCC is passed over.
    gas->MoveNext();
    EXPECT_EQ(gas->GetData(1).toInt32(), 3);
    EXPECT_EQ(chartRows(), 0);   // listing codes writes nothing
}

TEST_F(ABChartListTest, HardRecordsAreAddedWhenFirstNeeded)
{
    auto l = list({});
    // Standing on the first of five stocks is 1/5 = 0.2.
    EXPECT_FLOAT_EQ(l->GetStatus(), 0.2f);
    EXPECT_EQ(l->GetData(2).toString(), u"AAA Ltd"_qs);
    EXPECT_EQ(l->GetData(6).toString(), u"AMIBroker"_qs);
    EXPECT_FALSE(l->IsHardRecord());
    EXPECT_TRUE(l->GetData(7).isNull());
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 3"_qs).toInt(), 0);
    // Reading field 0 is what writes the chart row, since an id is needed now. The fields read
    // before it left the table without a row for this source.
    const int32_t id = l->GetData(0).toInt32();
    EXPECT_GT(id, 0);
    EXPECT_TRUE(l->IsHardRecord());
    EXPECT_EQ(t.scalar(u"SELECT sABCode FROM Charts WHERE nChartID = ?"_qs, {id}).toString(), u"AAA"_qs);
    // The ticker is kept in sABCode, while sCode takes the new id as text.
    EXPECT_EQ(t.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {id}).toString(), QString::number(id));
    EXPECT_FALSE(l->GetData(7).isNull() && !l->IsHardRecord());

    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET bValid = 0"_qs));
    ASSERT_TRUE(l->IsHardRecord());
    l->SetValid();
    EXPECT_EQ(t.scalar(u"SELECT bValid FROM Charts WHERE nChartID = ?"_qs, {id}).toInt(), 1);

    // A second list must find the stored row through its ticker and not add another.
    auto again = list({});
    EXPECT_EQ(again->GetData(0).toInt32(), id);
    // Ten steps run past the end of five rows; the progress value must still not go above 1.
    for (int i = 0; i < 10; ++i)
        again->MoveNext();
    EXPECT_LE(again->GetStatus(), 1.0f);
}

TEST_F(ABChartListTest, OneChartCode)
{
    auto one = list(Variant(int32_t(0)), u"CCC"_qs);
    EXPECT_EQ(one->RecordCount(), 1);
    // CCC is at position 2 in the collection, yet a list opened for a single code reports 1 here.
    EXPECT_EQ(one->GetData(1).toInt32(), 1);
    EXPECT_EQ(one->GetData(3).toString(), u"CCC"_qs);
    // A list for a single code does not search, so Find answers false even for the ticker it
    // holds.
    EXPECT_FALSE(one->Find(u"="_qs, Variant(int32_t(1)), Variant(u"CCC"_qs)));
    one->MoveNext();
    EXPECT_TRUE(one->IsEOF());

    auto none = list(Variant(int32_t(0)), u"ZZZ"_qs);
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->RecordCount(), 0);

    auto all = list({});
    // 99 is not the position of DDD, so the match comes from the code alone.
    EXPECT_TRUE(all->Find(u"="_qs, Variant(int32_t(99)), Variant(u"DDD"_qs)));
    EXPECT_EQ(all->GetData(3).toString(), u"DDD"_qs);
    EXPECT_FALSE(all->Find(u"="_qs, Variant(int32_t(99)), Variant(u"ZZZ"_qs)));
}

// --- source ---

TEST_F(AmiBrokerFixture, OpeningTheSourceLoadsTheWorkspaceWhenItDiffers)
{
    // ABData is given no broker, just the database; it gets this factory's one when it asks for
    // the application.
    StandInFactory factory;
    factory.broker->openPath = u"d:/charts"_qs;
    // The stored path is reduced to its folder and compared with the open one regardless of case
    // and slash direction, so "D:\Charts\broker.workspace" equals "d:/charts" and nothing is
    // loaded. Another folder is loaded first, and the broker's answer decides whether the source
    // opens. With no path stored, the broker is not even asked for its own.
    const struct
    {
        QVariant path;
        bool answer;
        QStringList loaded;
        int pathCalls;
        bool ok;
    } cases[] = {{QVariant(), true, {}, 0, true},
                 {u"D:/Charts/Broker.Workspace"_qs, true, {}, 1, true},
                 {u"D:\\Charts\\broker.workspace"_qs, true, {}, 1, true},
                 {u"D:/Charts"_qs, true, {}, 1, true},
                 {u"D:/Other/broker.workspace"_qs, false, {u"D:/Other"_qs}, 1, false},
                 {u"D:/Other/broker.workspace"_qs, true, {u"D:/Other"_qs}, 1, true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.path.toString().toStdString());
        factory.broker->openPath = u"d:/charts"_qs;
        factory.broker->loaded.clear();
        factory.broker->pathCalls = 0;
        factory.broker->loadAnswer = row.answer;
        prompts.shown.clear();
        ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET sAmiBrokerPath = ?"_qs, {row.path}));
        ABData source;
        EXPECT_EQ(source.Initialise(t.db()), row.ok);
        EXPECT_EQ(factory.broker->loaded, row.loaded);
        EXPECT_EQ(factory.broker->pathCalls, row.pathCalls);
        EXPECT_EQ(prompts.shown.size(), row.ok ? 0 : 1);
        // The mirror runs only when the source opened.
        EXPECT_EQ(t.scalar(u"SELECT COUNT(*) > 0 FROM Portfolio WHERE nDirectDataSourceID = 3 AND bValid <> 0"_qs).toBool(),
                  row.ok);
        // Mirrored rows stay in the table between passes. Unless their flags are cleared, the
        // failing case, which follows four good ones, would find valid rows left by them.
        ASSERT_FALSE(t.db()->execute(u"UPDATE Portfolio SET bValid = 0"_qs));
    }
    EXPECT_EQ(factory.asked.value(0), u"Broker.Application"_qs);
}

TEST_F(AmiBrokerFixture, WithoutAmiBrokerTheSourceShowsItsMessage)
{
    StandInFactory factory;
    factory.installed = false;
    ABData source;
    EXPECT_FALSE(source.Initialise(t.db()));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].startsWith(u"Error Loading AMIBroker|An error has occurred while trying to access AMIBroker"_qs));
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 3"_qs).toInt(), 0);
    // The failure reaches the user through the source's own message and does not also go to the
    // error presenter.
    EXPECT_TRUE(presenter.locations.isEmpty());
}

TEST_F(AmiBrokerFixture, TheCompositeRoutesOutsideIdsToAmiBroker)
{
    StandInFactory factory;
    auto stock = factory.broker->add(u"BHP"_qs);
    stock->quotations->bars = {{20040115, 2}, {20040116, 3}};
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET nDirectDataSourceID = 3"_qs));
    OutsideServices services;
    DataSourceServices::install(&services);
    {
        CVNDatabase facade;
        ASSERT_TRUE(facade.Initialise(t.path(), u"CorvaneApp"_qs, u"CorvaneAppV40"_qs, env.programDir(), QString()));
        auto list = facade.GetChartList();
        // Stays 0 if BHP is not in the list, which cannot equal the offset checked below.
        int32_t shown = 0;
        for (; !list->IsEOF(); list->MoveNext())
            if (list->GetData(3).toString() == u"BHP"_qs)
                shown = list->GetData(1).toInt32();
        EXPECT_EQ(shown, DataSourceIds::CompositeOffset);   // position 0 plus the offset
        // The id holds a list position, not a stored chart id, so the ticker goes along to name
        // the stock.
        auto bars = facade.GetChartData(shown, u"BHP"_qs);
        ASSERT_NE(bars, nullptr);
        PriceBars read;
        bars->ReadAllBars(read);
        EXPECT_EQ(read.size(), 2u);
        auto portfolios = facade.GetPortfolioList();
        ASSERT_NE(portfolios, nullptr);
        // The 34 built-in AmiBroker rows are the minimum here; other portfolios may come on top.
        EXPECT_GE(portfolios->RecordCount(), 34);
    }
    // The facade has been destroyed by now, so nothing uses the local services when they are
    // withdrawn.
    DataSourceServices::install(nullptr);
}

} // namespace
