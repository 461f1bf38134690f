/*
 * Tests how TC2000 data becomes charts, portfolios and price bars, from the single cursors up to
 * the database facade. The fixture scripts three securities and the members of two chart lists;
 * the cursor tests pass that server straight to Initialise, while the tests of opening the source
 * go through an installed factory. Much of the checking concerns ids: a security's number, a
 * list's position plus one, and the database row that is added only when its id is first asked
 * for.
 */
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/OutsideServices.h"
#include "charting/datasources/outside/TC2000.h"
#include "charting/datasources/outside/TCData.h"
#include "charting/datasources/outside/TCRSChartData.h"
#include "charting/datasources/outside/TCRSChartList.h"
#include "charting/datasources/outside/TCRSPortfolioList.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/datasources/outside/StandInTC2000.h"
#include "tests/charting/datasources/outside/TextFileFixture.h"

#include <QDir>
#include <QFile>

namespace {

// OLE dates count days, with the time as the fraction, so day(2008, 1, 3) + 0.625 is 15:00 on that
// day.
double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

class TC2000Fixture : public TextFileFixture
{
protected:
    std::shared_ptr<StandInTC2000> server = std::make_shared<StandInTC2000>();

    void SetUp() override
    {
        server->securities = {{101, u"BHP"_qs, u"BHP Group"_qs}, {202, u"RIO"_qs, u"Rio Tinto"_qs},
                              {303, u"CBA"_qs, u"Commonwealth Bank"_qs}};
        // Only positions 1 and 3 have members, each a different single security, so a position off
        // by one shows up as a wrong or empty list.
        server->listMembers[1] = {{202, u"RIO"_qs, u"Rio Tinto"_qs}};
        server->listMembers[3] = {{303, u"CBA"_qs, u"Commonwealth Bank"_qs}};
    }
    // A missing chart lists the whole portfolio; a chart number narrows the list to that one
    // security.
    std::unique_ptr<TCRSChartList> list(const Variant &portfolio, const Variant &chart = {})
    {
        auto l = std::make_unique<TCRSChartList>();
        l->Initialise(t.db(), server, u"TC2000"_qs, portfolio, chart);
        return l;
    }
    // Walks the whole list and leaves the cursor at its end, so a caller that reads on must move
    // it first. Column 3 holds the symbol.
    static QStringList codes(IRSChart &l)
    {
        QStringList values;
        for (l.MoveFirst(); !l.IsEOF(); l.MoveNext())
            values << l.GetData(3).toString();
        return values;
    }
};

TEST_F(TC2000Fixture, PriceCursorWalksOldestFirstWithinTheRange)
{
    // Newest first, as the server gives them. The oldest bar has a close of 0 and the next a
    // volume of 0, which the cursor must report as null.
    server->bars[101] = {{20080104, 4}, {20080103, 3}, {20080102, 2, 0}, {20080101, 0}};
    // Both limits are inclusive, and a missing one leaves that side open. The third case ends at
    // 15:00 on 3 January and still includes that day's bar; the last starts after all the bars and
    // walks none.
    const struct
    {
        Variant start, end;
        std::vector<double> closes;
    } cases[] = {{{}, {}, {0, 2, 3, 4}},
                 {Variant::date(day(2008, 1, 2)), {}, {2, 3, 4}},
                 {Variant::date(day(2008, 1, 2)), Variant::date(day(2008, 1, 3) + 0.625), {2, 3}},
                 {Variant::date(day(2009, 1, 1)), {}, {}}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.closes.size());
        TCRSChartData data;
        data.Initialise(t.db(), server, 101, row.start, row.end);
        std::vector<double> closes;
        // A null close is put down as 0, so the bar without a price keeps its place in the
        // comparison.
        for (; !data.IsEOF(); data.MoveNext())
            closes.push_back(data.GetData(5).isNull() ? 0.0 : data.GetData(5).toDouble());
        EXPECT_EQ(closes, row.closes);
        // The count covers all the bars the server gave, not those within the range: it is 4 even
        // where the walk yields none.
        EXPECT_EQ(data.RecordCount(), 4);
    }
    TCRSChartData data;
    data.Initialise(t.db(), server, 101);
    EXPECT_TRUE(data.GetData(5).isNull());   // a close of 0
    data.MoveNext();
    EXPECT_TRUE(data.GetData(7).isNull());   // a volume of 0
    // Columns 6 and 9 both give the bar's date.
    EXPECT_EQ(data.GetData(6).toDouble(), day(2008, 1, 2));
    EXPECT_EQ(data.GetData(9).toDouble(), day(2008, 1, 2));
    EXPECT_EQ(data.GetData(1).toInt32(), 0);
    EXPECT_EQ(data.GetData(8).toInt32(), 0);

    TCRSChartData none;
    // The server leaves its arrays unallocated for an unknown number, which must read as an empty
    // cursor.
    none.Initialise(t.db(), server, 999);
    EXPECT_TRUE(none.IsEOF());
    EXPECT_EQ(none.RecordCount(), 0);

    // Parts out of range roll over: month 13 of 2008 is January 2009, and its day 32 is 1
    // February. A number that has not eight digits gives 0.
    EXPECT_EQ(TCRSChartData::ConvertDate(20081332), day(2009, 2, 1));
    EXPECT_EQ(TCRSChartData::ConvertDate(2008011), 0.0);
}

TEST_F(TC2000Fixture, ChartListShapes)
{
    EXPECT_EQ(codes(*list({})), (QStringList{u"BHP"_qs, u"RIO"_qs, u"CBA"_qs}));
    EXPECT_EQ(codes(*list(Variant(int32_t(1)))), (QStringList{u"BHP"_qs, u"RIO"_qs, u"CBA"_qs}));
    EXPECT_TRUE(server->askedLists.isEmpty());   // 1 is all charts, never list 1
    // A list's id is its position + 1: the first list is id 2 and gives its members.
    EXPECT_EQ(codes(*list(Variant(int32_t(2)))), (QStringList{u"RIO"_qs}));
    EXPECT_EQ(codes(*list(Variant(int32_t(4)))), (QStringList{u"CBA"_qs}));
    EXPECT_EQ(server->askedLists, (QList<int32_t>{1, 3}));

    // Portfolio 0 with a chart number gives a list of one, found by the security's number.
    auto one = list(Variant(int32_t(0)), Variant(int32_t(202)));
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_EQ(one->GetData(1).toInt32(), 202);
    EXPECT_EQ(one->GetData(2).toString(), u"Rio Tinto"_qs);

    auto missing = list(Variant(int32_t(0)), Variant(int32_t(999)));
    EXPECT_EQ(missing->RecordCount(), 0);
    EXPECT_TRUE(missing->IsEOF());
    EXPECT_EQ(missing->GetStatus(), 0.0f);

    auto all = list({});
    // Find looks for the security's number. 303 is the last of three rows, so the status is
    // already 1 there and stays 1 past the end.
    EXPECT_TRUE(all->Find(u"="_qs, Variant(int32_t(303))));
    EXPECT_EQ(all->GetData(3).toString(), u"CBA"_qs);
    EXPECT_EQ(all->GetStatus(), 1.0f);
    all->MoveNext();
    EXPECT_EQ(all->GetStatus(), 1.0f);
    all->MoveFirst();
    // A failed Find leaves the cursor where it was, here on the first row.
    EXPECT_FALSE(all->Find(u"="_qs, Variant(int32_t(404))));
    EXPECT_EQ(all->GetData(3).toString(), u"BHP"_qs);
}

TEST_F(TC2000Fixture, HardRecordsAreAddedWhenFirstNeeded)
{
    // Reading column 7 or asking IsHardRecord must not write to the database. Reading column 0,
    // the chart's id, is what adds the row; a second read gives the same id and adds nothing.
    auto l = list({});
    EXPECT_TRUE(l->GetData(7).isNull());
    EXPECT_FALSE(l->IsHardRecord());
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 2"_qs).toInt(), 0);
    const int32_t id = l->GetData(0).toInt32();
    EXPECT_EQ(l->GetData(0).toInt32(), id);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = 2"_qs).toInt(), 1);
    EXPECT_EQ(t.scalar(u"SELECT nTCNo FROM Charts WHERE nChartID = ?"_qs, {id}).toInt(), 101);
    // The row's code is its own id as text, not the TC2000 symbol; the security is tied to the row
    // by nTCNo.
    EXPECT_EQ(t.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {id}).toString(), QString::number(id));
    // Clears the flag first, so the 1 read below can only come from SetValid. ASSERT_FALSE is
    // right here because execute answers with an error when it fails.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET bValid = 0"_qs));
    ASSERT_TRUE(l->IsHardRecord());
    l->SetValid();
    EXPECT_EQ(t.scalar(u"SELECT bValid FROM Charts WHERE nChartID = ?"_qs, {id}).toInt(), 1);
}

TEST_F(TC2000Fixture, PortfolioListNamesFiltersAndMirrorsTheChartLists)
{
    // Positions 1 to 5 become ids 2 to 6. The third list repeats the first in name, letter case
    // aside, and in type, so it is dropped; the fourth shares only the name and stays. Type 42 has
    // no text, so that name gets no suffix.
    server->lists = {{u"Mine"_qs, 7}, {u"Scan"_qs, 1}, {u"mine"_qs, 7}, {u"Mine"_qs, 5}, {u"Odd"_qs, 42}};
    // Excludes type 1 alone, which hides the second list from the walk.
    ASSERT_FALSE(t.db()->execute(u"UPDATE TC2000PortfolioTypes SET bInclude = CASE nTC2000TypeID WHEN 1 THEN 0 ELSE 1 END"_qs));
    TCRSPortfolioList l;
    l.Initialise(t.db(), u"TC2000"_qs, server);
    // Counts all the server's lists, the hidden and the repeated one included, though the walk
    // shows three.
    EXPECT_EQ(l.RecordCount(), 5);
    QStringList names;
    QList<int32_t> positions;
    for (l.MoveFirst(); !l.IsEOF(); l.MoveNext()) {
        names << l.GetData(0).toString();
        positions << l.GetData(2).toInt32();
    }
    EXPECT_EQ(names, (QStringList{u"Mine (manual)"_qs, u"Mine (main)"_qs, u"Odd"_qs}));
    EXPECT_EQ(positions, (QList<int32_t>{2, 5, 6}));   // position + 1: id 1 means every chart
    // Walking the names and positions adds no rows.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 2"_qs).toInt(), 0);

    // A filtered list is still found by its id.
    EXPECT_TRUE(l.Find(u"="_qs, Variant(int32_t(3))));
    EXPECT_EQ(l.GetData(0).toString(), u"Scan (scans)"_qs);
    EXPECT_EQ(l.GetData(2).toInt32(), 3);
    // Five lists end at id 6, so 7 is unknown, and 1 stands for all charts and is no list. Both
    // failures leave the cursor on the list found before.
    EXPECT_FALSE(l.Find(u"="_qs, Variant(int32_t(7))));
    EXPECT_FALSE(l.Find(u"="_qs, Variant(int32_t(1))));
    EXPECT_EQ(l.GetData(0).toString(), u"Scan (scans)"_qs);

    EXPECT_TRUE(l.GetData(3).isNull());
    EXPECT_FALSE(l.IsHardRecord());
    // Without a row there is nothing to mark, and SetValid must not add one.
    l.SetValid();
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nDirectDataSourceID = 2"_qs).toInt(), 0);
    // Reading column 1, the portfolio's id, adds the row.
    const int32_t id = l.GetData(1).toInt32();
    EXPECT_TRUE(l.IsHardRecord());
    l.Edit();
    l.SetData(3, Variant(int32_t(55)));
    // The name comes from the server, so this change is not kept: the stored name is still the one
    // with its type. The value set in column 3 is kept.
    l.SetData(0, Variant(u"renamed"_qs));
    l.Update();
    // A new list has to find the row through the database, which shows that the id and the edit
    // were stored and not just held by the first object.
    TCRSPortfolioList again;
    again.Initialise(t.db(), u"TC2000"_qs, server);
    ASSERT_TRUE(again.Find(u"="_qs, Variant(int32_t(3))));
    EXPECT_TRUE(again.IsHardRecord());
    EXPECT_EQ(again.GetData(1).toInt32(), id);
    EXPECT_EQ(again.GetData(3).toInt32(), 55);
    EXPECT_EQ(t.scalar(u"SELECT sName FROM Portfolio WHERE nPortfolioID = ?"_qs, {id}).toString(), u"Scan (scans)"_qs);
    EXPECT_FALSE(again.IsPortfolio(1));

    // The server now leaves the arrays unallocated, and the list must come out empty.
    server->listsAllocated = false;
    TCRSPortfolioList empty;
    empty.Initialise(t.db(), u"TC2000"_qs, server);
    EXPECT_TRUE(empty.IsEOF());
    EXPECT_EQ(empty.RecordCount(), 0);
}

TEST_F(TC2000Fixture, TypeTexts)
{
    // 0 and 8 are the ends of the known range; a type just outside either end gives an empty text.
    EXPECT_EQ(TC2000::GetTC2000TypeString(0), u"global"_qs);
    EXPECT_EQ(TC2000::GetTC2000TypeString(8), u"worden list"_qs);
    EXPECT_TRUE(TC2000::GetTC2000TypeString(9).isEmpty());
    EXPECT_TRUE(TC2000::GetTC2000TypeString(-1).isEmpty());
}

TEST_F(TC2000Fixture, TheOptionsAndTheConfigFileChooseTheServer)
{
    // Types 1 and 2 in the options each name a server and win over the config file. With a null
    // type or 3 the config file's ObjectString decides, and without that entry the same server as
    // for type 1 is used.
    const struct
    {
        QString ini;
        QVariant type;
        QString progId;
    } cases[] = {{u"Other.Server"_qs, 2, u"TC2000DevFunds.cTC2000"_qs},
                 {u"Other.Server"_qs, 1, u"TC2000Dev.cTC2000"_qs},
                 {u"Other.Server"_qs, QVariant(), u"Other.Server"_qs},
                 {u"Other.Server"_qs, 3, u"Other.Server"_qs},
                 {QString(), 3, u"TC2000Dev.cTC2000"_qs}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.progId.toStdString());
        // A new factory for each row, so asked holds that row's prog id alone and the comparison
        // also proves that the server was created once.
        StandInTCFactory factory;
        QFile cfg(env.programDir() + u"/CorvaneApp.cfg"_qs);
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        // With no entry to write, the file is left empty, which also clears what the row before
        // wrote.
        if (!row.ini.isEmpty())
            cfg.write((u"[TC2000]\r\nObjectString="_qs + row.ini + u"\r\n"_qs).toUtf8());
        cfg.close();
        ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET nTC2000Type = ?"_qs, {row.type}));
        TCData source;
        EXPECT_TRUE(source.Initialise(t.db()));
        EXPECT_EQ(factory.asked, QStringList{row.progId});
    }
}

// Opening can fail in two ways, each with a prompt of its own: the server cannot be created, or it
// is created but reports itself as not enabled.
TEST_F(TC2000Fixture, OpeningFailsWithTheRightMessage)
{
    StandInTCFactory factory;
    factory.installed = false;
    TCData missing;
    EXPECT_FALSE(missing.Initialise(t.db()));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].startsWith(u"Error Loading TC2000|An error has occurred while trying to access TC2000"_qs));

    factory.installed = true;
    factory.server->enabled = false;
    // Emptied so that the count below covers the second failure alone.
    prompts.shown.clear();
    TCData disabled;
    EXPECT_FALSE(disabled.Initialise(t.db()));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains(u"trying to open TC2000"_qs));
    // Neither failure is reported through the presenter; the prompt is all the user gets.
    EXPECT_TRUE(presenter.locations.isEmpty());
}

TEST_F(TC2000Fixture, TheCompositeRoutesOutsideIdsToTC2000)
{
    StandInTCFactory factory;
    // Replaces the factory's empty server with the fixture's, which has the securities and list
    // members.
    factory.server = server;
    server->bars[202] = {{20080103, 3}, {20080102, 2}};
    server->lists = {{u"Mine"_qs, 7}};
    // Makes TC2000 the outside source, and must be stored before the facade opens the database.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET nDirectDataSourceID = 2"_qs));
    OutsideServices services;
    DataSourceServices::install(&services);
    {
        // The facade and its lists live in an inner block, so they are gone before the services
        // they may use are taken away.
        CVNDatabase facade;
        ASSERT_TRUE(facade.Initialise(t.path(), u"CorvaneApp"_qs, u"CorvaneAppV40"_qs, env.programDir(), QString()));
        auto list = facade.GetChartList();
        int32_t shown = 0;
        for (; !list->IsEOF(); list->MoveNext())
            if (list->GetData(3).toString() == u"RIO"_qs)
                shown = list->GetData(1).toInt32();
        // The facade shifts a TC2000 number by the composite offset, which keeps it apart from the
        // database's own chart ids. The calls below pass the shifted id and must be led back to
        // security 202.
        EXPECT_EQ(shown, 202 + DataSourceIds::CompositeOffset);
        auto bars = facade.GetChartData(shown, QString());
        ASSERT_NE(bars, nullptr);
        PriceBars read;
        bars->ReadAllBars(read);
        EXPECT_EQ(read.size(), 2u);
        auto one = facade.GetChartListFromChartID(shown, QString());
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->GetData(3).toString(), u"RIO"_qs);
        EXPECT_EQ(facade.GetTC2000TypeString(5), u"main"_qs);

        // The first chart list, picked from the portfolio list, gives its own members.
        auto portfolios = facade.GetPortfolioList();
        Variant first;
        // A new Variant counts as missing, so the loop stops once a matching portfolio has been
        // taken.
        for (; !portfolios->IsEOF() && first.isMissing(); portfolios->MoveNext())
            if (portfolios->GetData(0).toString().startsWith(u"Mine"_qs))
                first = portfolios->GetData(2);
        ASSERT_FALSE(first.isMissing());
        // "Mine" is at position 1, whose only scripted member is RIO. Getting all three symbols
        // here would mean its id had been taken for the one that stands for all charts.
        EXPECT_EQ(codes(*facade.GetChartList(first)), QStringList{u"RIO"_qs});
    }
    // The services object is local to this test, so the pointer to it is withdrawn before it goes
    // out of scope.
    DataSourceServices::install(nullptr);
}

} // namespace
