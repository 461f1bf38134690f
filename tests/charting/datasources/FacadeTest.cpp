#include "charting/datasources/COMPData.h"
#include "charting/datasources/CVNData.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/CVNRSChartLIst.h"
#include "charting/datasources/CVNRSForeignChartList.h"
#include "charting/datasources/IChartInfo.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/datasources/MEMRSChartData.h"

#include "charting/core/General.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/StandInSources.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/charting/datasources/VariantPrinter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "platform/runtime/OleDate.h"

#include <gtest/gtest.h>

namespace {

double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

// Outside sources as the later subsystems will install them: a stand-in per id.
class StandInServices : public DataSourceServices
{
public:
    // The services are found through a global registration, so creating this object is enough to
    // bring the facade's calls here. The destructor takes it off again, so that no pointer to a
    // dead object stays behind.
    StandInServices() { install(this); }
    ~StandInServices() override { install(nullptr); }

    std::shared_ptr<IDirectDataSource> createOutsideSource(int32_t id, const std::shared_ptr<JetDatabase> &,
                                                           bool &ok) override
    {
        ++created;
        // The value has to be read at this moment: the facade sets it before this call and resets
        // it afterwards.
        guardWhileOpening = General::ReadIni(QStringLiteral("DDS"), QStringLiteral("Initialising"));
        // The source is returned even when opens is false, so ok is what tells the caller whether
        // it may be used.
        ok = opens;
        auto source = std::make_shared<standin::Source>(id, QStringLiteral("TC2000"));
        source->idField = QStringLiteral("nTCNo");
        // Id 17 is also the key of the fixture's mirror row, which ties that own row to this
        // chart.
        source->portfolioCharts[1] = {{17, QStringLiteral("TCX"), QStringLiteral("tc x")},
                                      {18, QStringLiteral("TCY"), QStringLiteral("tc y")}};
        source->portfolios = {{1, QStringLiteral("global")}};
        last = source;
        return source;
    }
    // Each call makes a new object and logs its chart id, so a test can tell a kept object from a
    // fresh one.
    std::shared_ptr<IChartInfo> createMetaStockChartInfo(const MetaStockChartKey &key) override
    {
        infoKeys.push_back(key.chartId);
        return std::make_shared<Info>();
    }
    bool askRetryLoadingSource(const QString &, const QString &title) override
    {
        asked << title;
        return retry;
    }

    struct Info : IChartInfo
    {
        double LastModified() override { return 1.0; }
    };
    std::vector<int32_t> infoKeys;
    bool opens = true;
    // False plays the user's cancel. A test that wants the source opened after a crash must set
    // this to true.
    bool retry = false;
    int created = 0;
    QString guardWhileOpening;
    QStringList asked;
    // Shared with the facade, so that tests can read its log; each further open replaces it.
    std::shared_ptr<standin::Source> last;
};

struct FacadeFixture : ::testing::Test
{
    FacadeFixture()
    {
        // own is a chart of the own database; mirror lies in the same table but belongs to source
        // 2 under key 17. The three bars fall on a Monday, a Friday and the next Monday, which
        // makes one complete week closing at 12.
        own = t.addChart(QStringLiteral("OWN"));
        mirror = t.addChart(QStringLiteral("TCX"), {}, 2, 17);
        t.addBar(own, day(2004, 3, 1), 10);
        t.addBar(own, day(2004, 3, 5), 12);
        t.addBar(own, day(2004, 3, 8), 13);
    }

    // The options must be written before Initialise, which takes the source from them. A fatal
    // ASSERT cannot be used in a function that returns a value, so after a failed Initialise the
    // facade is still handed back.
    std::unique_ptr<CVNDatabase> open(int32_t source)
    {
        t.setOptions(1000000, source);
        auto facade = std::make_unique<CVNDatabase>();
        EXPECT_TRUE(facade->Initialise(t.path(), QStringLiteral("CorvaneApp"), QStringLiteral("CorvaneAppV40"),
                                       env.programDir(), QStringLiteral("")));
        return facade;
    }

    // Members are destroyed in reverse order, so the environment, built first, goes last, after
    // the database and the services.
    TestEnvironment env;
    ScriptedPresenter presenter;
    StandInServices services;
    TestDatabase t;
    int32_t own = 0, mirror = 0;
};

TEST(CVNDatabaseTest, LinkedIdsAndSourceNames)
{
    // The sign does not matter and the offset itself is not linked yet: 10000000 gives false,
    // 10000001 and -10000001 give true. GetChartData draws its line one lower and sends 10000000
    // to the outside source.
    const std::pair<int32_t, bool> linked[] = {
        {10000000, false}, {10000001, true}, {-10000000, false}, {-10000001, true}, {0, false}};
    for (auto [id, expected] : linked) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CVNDatabase::IsLinkedData(id), expected);
    }
    CVNDatabase facade;
    // Names can be asked for before Initialise. The ids -1 and 6, just beyond 0 to 5, answer an
    // empty name.
    EXPECT_EQ(facade.GetDataSourceName(5), QStringLiteral("Online"));
    EXPECT_EQ(facade.GetDataSourceName(0), QStringLiteral("(None)"));
    EXPECT_EQ(facade.GetDataSourceName(6), QString());
    EXPECT_EQ(facade.GetDataSourceName(-1), QString());
    EXPECT_EQ(CVNDatabase::TotalDataSources(), 5);
    EXPECT_EQ(facade.GetPortfolioList(), nullptr) << "no source before Initialise";
}

TEST(CVNDatabaseTest, MissingDatabaseFailsAndLogs)
{
    TestEnvironment env;
    ScriptedPresenter presenter;
    CVNDatabase facade;
    EXPECT_FALSE(facade.Initialise(env.path() + QStringLiteral("/none/CVN.mdb"), {}, {}, env.programDir(), {}));
    // After a failed Initialise there is no source object, so a caller must look at the result
    // before using it.
    EXPECT_EQ(facade.DirectDataSourceObject(), nullptr);
}

TEST_F(FacadeFixture, OwnDatabaseServesListsSeriesAndWeeklyBars)
{
    auto facade = open(0);
    ASSERT_NE(facade->DirectDataSourceObject(), nullptr);
    EXPECT_EQ(facade->DirectDataSourceObject()->SourceID(), 0);
    EXPECT_EQ(services.created, 0);
    EXPECT_EQ(facade->GetChartList()->RecordCount(), 1) << "the mirror row is not an own chart";
    // The week of 5 March is complete and that of 8 March is not, so the weekly series has one bar
    // with Friday's close of 12, while the daily one has all three.
    auto weekly = facade->GetChartDataNew(own, QString(), {}, {}, true, true);
    ASSERT_NE(dynamic_cast<MEMRSChartData *>(weekly.get()), nullptr);
    EXPECT_EQ(weekly->RecordCount(), 1);
    EXPECT_EQ(weekly->GetData(5), Variant(12.0));
    auto daily = facade->GetChartDataNew(own, QString());
    EXPECT_EQ(daily->RecordCount(), 3);
    EXPECT_TRUE(daily->IsEditable());
    auto rs = facade->GetRSChartDataNew(own, QString(), own, QString(), 1000);
    EXPECT_EQ(rs->GetData(5), Variant(1000.0));

    EXPECT_EQ(facade->GetChartListFromHardChartID(own)->GetData(1), Variant(own));
    // An unknown hard id gives an empty list and not a null pointer, and so does a row whose
    // source is not open.
    EXPECT_EQ(facade->GetChartListFromHardChartID(999)->RecordCount(), 0);
    EXPECT_EQ(facade->GetChartListFromHardChartID(mirror)->RecordCount(), 0) << "a source not in use";
    EXPECT_NE(facade->GetEditableChartData(), nullptr);
    EXPECT_EQ(presenter.locations, QStringList());
}

TEST_F(FacadeFixture, OutsideSourceOpensBehindTheCompositeUnderTheGuard)
{
    auto facade = open(2);
    EXPECT_EQ(services.created, 1);
    // The value is 1 while the source opens and 0 once that is over. A crash in between would
    // leave the 1 behind, which is how the next start can tell.
    EXPECT_EQ(services.guardWhileOpening, QStringLiteral("1"));
    EXPECT_EQ(General::ReadIni(QStringLiteral("DDS"), QStringLiteral("Initialising")), QStringLiteral("0"));
    EXPECT_EQ(facade->DirectDataSource(), 2);
    EXPECT_EQ(DBGeneral::directDataSourceInUse(), 2);
    auto source = facade->DirectDataSourceObject();
    EXPECT_EQ(source->SourceID(), 2);
    EXPECT_EQ(source->ChartIDFieldName(), QStringLiteral("nTCNo"));

    auto all = facade->GetChartList(Variant(int32_t(1)));
    std::vector<int32_t> ids;
    // No MoveFirst is needed, as a new list already stands on its first row. The own chart comes
    // first, then 17 and 18 with 10,000,000 added.
    for (; !all->IsEOF(); all->MoveNext())
        ids.push_back(all->GetData(1).toInt32());
    EXPECT_EQ(ids, (std::vector<int32_t>{own, 10000017, 10000018}));

    // The hard id names the own row; its key 17 leads to the outside chart, which is listed as
    // 10000017.
    auto hard = facade->GetChartListFromHardChartID(mirror);
    ASSERT_FALSE(hard->IsEOF());
    EXPECT_EQ(hard->GetData(1), Variant(int32_t(10000017)));

    // 10000123 - 10000000 = 123 goes outside together with its code. The filter on "data" below
    // leaves out the list requests, which the same log holds.
    facade->GetChartData(10000123, QStringLiteral("X"));
    facade->GetChartData(10000000, QString());
    facade->GetChartData(9999999, QString());
    facade->GetChartData(-5, QString());
    EXPECT_EQ(services.last->asked.filter(QStringLiteral("data")),
              (QStringList{QStringLiteral("data 123 X"), QStringLiteral("data 0 ")}))
        << "10,000,000 is the outside id 0; ids below the offset go to the own database";

    auto portfolios = facade->GetPortfolioList();
    EXPECT_EQ(portfolios->RecordCount(), 4) << "the three shipped portfolios and TC2000's one";
    EXPECT_EQ(facade->GetEditableChartData() != nullptr, true);
    EXPECT_EQ(presenter.locations, QStringList());
}

TEST_F(FacadeFixture, CrashGuardAsksAndCancelRunsOnTheOwnDatabase)
{
    // This is the state a crash during opening leaves. With retry false the question is answered
    // by cancel, so no source is created and the value is reset.
    General::WriteIni(QStringLiteral("DDS"), QStringLiteral("Initialising"), QStringLiteral("1"));
    auto facade = open(2);
    EXPECT_EQ(services.asked, QStringList{QStringLiteral("Load Direct Data Source")});
    EXPECT_EQ(services.created, 0);
    EXPECT_EQ(facade->DirectDataSource(), 0);
    EXPECT_EQ(facade->DirectDataSourceObject()->SourceID(), 0);
    EXPECT_EQ(General::ReadIni(QStringLiteral("DDS"), QStringLiteral("Initialising")), QStringLiteral("0"));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT nDirectDataSourceID FROM Options")).toInt(), 2)
        << "the stored choice stays for the next start";

    // The first start has reset the value, so it must be set again before the retry can be tested.
    General::WriteIni(QStringLiteral("DDS"), QStringLiteral("Initialising"), QStringLiteral("1"));
    services.retry = true;
    auto retried = open(2);
    EXPECT_EQ(services.created, 1);
    EXPECT_EQ(retried->DirectDataSource(), 2);
}

TEST_F(FacadeFixture, MetaStockRootFoldersBySource)
{
    // execute answers an optional error, so no value means success. MSRootDir and
    // setDirectDataSource answer in the same way.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET sMSRootDir = 'C:\\MS', sTKHRootDir = Null").has_value());
    auto facade = open(0);
    // Source 5 takes its folder from sTKHRootDir, which is Null here; 1 and 2 take theirs from
    // sMSRootDir.
    const std::pair<int32_t, QString> roots[] = {
        {1, QStringLiteral("C:\\MS")}, {5, QString()}, {2, QStringLiteral("C:\\MS")}};
    for (const auto &[source, expected] : roots) {
        SCOPED_TRACE(source);
        // The old text shows that the folder is overwritten even when the column is Null, so a
        // caller does not go on with a leftover path.
        QString folder = QStringLiteral("stale");
        EXPECT_FALSE(facade->MSRootDir(source, folder).has_value());
        EXPECT_EQ(folder, expected);
    }
}

TEST_F(FacadeFixture, SourceThatFailsToOpenLeavesTheOwnDatabase)
{
    services.opens = false;
    auto facade = open(3);
    EXPECT_EQ(facade->DirectDataSource(), 0);
    EXPECT_EQ(facade->DirectDataSourceObject()->SourceID(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT nDirectDataSourceID FROM Options")).toInt(), 3);
}

TEST_F(FacadeFixture, ChoosingASourceStoresItAndReopens)
{
    auto facade = open(0);
    // Choosing the own database while it is in use succeeds without opening anything.
    EXPECT_FALSE(facade->setDirectDataSource(0).has_value());
    EXPECT_EQ(services.created, 0);
    facade->RefreshDirectDataSoure();
    EXPECT_EQ(services.created, 0) << "refreshing the own database does nothing";

    EXPECT_FALSE(facade->setDirectDataSource(2).has_value());
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT nDirectDataSourceID FROM Options")).toInt(), 2);
    EXPECT_EQ(facade->DirectDataSourceObject()->SourceID(), 2);
    auto list = facade->GetChartList();   // kept across the refresh
    // The second creation comes from this refresh, the first from the choice above. The list taken
    // before must survive the change of source, and it still counts one own and two outside
    // charts.
    facade->RefreshDirectDataSoure();
    EXPECT_EQ(services.created, 2);
    EXPECT_EQ(facade->DirectDataSource(), 2);
    EXPECT_EQ(list->RecordCount(), 3);
}

TEST_F(FacadeFixture, AChoiceThatCannotBeStoredIsNotSwitchedTo)
{
    auto facade = open(2);
    ASSERT_EQ(facade->DirectDataSource(), 2);
    // The refresh writes nothing: with the Options row gone it still reopens the same source.
    ASSERT_FALSE(t.db()->execute(QStringLiteral("DROP TABLE Options")));
    facade->RefreshDirectDataSoure();
    EXPECT_EQ(facade->DirectDataSource(), 2);
    // The switch depends on the choice being stored. With the table gone the store fails, the
    // caller gets the error and source 2 stays open.
    EXPECT_TRUE(facade->setDirectDataSource(3).has_value());
    EXPECT_EQ(facade->DirectDataSource(), 2);
    EXPECT_EQ(facade->DirectDataSourceObject()->SourceID(), 2);
}

TEST_F(FacadeFixture, ForeignListPairsTheOwnRowsOfTheOutsideSource)
{
    // A portfolio of own rows of TC2000: the second has no nTCNo, the third one TC2000 has not.
    const int32_t noKey = t.addChart(QStringLiteral("TCN"), {}, 2);
    const int32_t gone = t.addChart(QStringLiteral("TCZ"), {}, 2, 99);
    const int32_t second = t.addChart(QStringLiteral("TCY"), {}, 2, 18);
    const int32_t p = t.addPortfolio(QStringLiteral("Mixed"));
    // Of these five, mirror (17) and second (18) have a partner in the source, noKey and gone (99)
    // have none, and own belongs to the own side.
    for (int32_t c : {mirror, noKey, gone, second, own})
        t.addMember(p, c);
    auto facade = open(2);
    auto list = facade->GetChartList(Variant(p));
    std::vector<int32_t> soft, hard;
    std::vector<float> status;
    // The walk passes over the two unpaired rows and gives three rows, although RecordCount is 5.
    // Loops have to end on IsEOF and not on the count.
    for (; !list->IsEOF(); list->MoveNext()) {
        soft.push_back(list->GetData(1).toInt32());
        hard.push_back(list->GetData(0).toInt32());
        status.push_back(list->GetStatus());
        EXPECT_TRUE(list->IsHardRecord());
    }
    EXPECT_EQ(soft, (std::vector<int32_t>{own, 10000017, 10000018}));
    EXPECT_EQ(hard, (std::vector<int32_t>{own, mirror, second}));
    EXPECT_EQ(list->RecordCount(), 5) << "one own row and four TC2000 rows, paired or not";

    // Used without the composite around it, the foreign list works with the source's plain ids, so
    // Find takes 17 and not 10000017.
    CVNRSForeignChartList foreign;
    foreign.Initialise(facade->Database(), services.last, Variant(p));
    EXPECT_EQ(foreign.RecordCount(), 4);
    foreign.MoveNext();
    // One step reaches the second and last paired row. The status divides by all four rows, paired
    // or not, so it is 0.5 here and need not reach 1 in a walk.
    EXPECT_FLOAT_EQ(foreign.GetStatus(), 2.0f / 4.0f);
    EXPECT_EQ(foreign.GetData(2), Variant(QStringLiteral("tc y")));
    EXPECT_EQ(foreign.DirectDataSource(), 2);
    EXPECT_TRUE(foreign.Find(QStringLiteral("="), Variant(int32_t(17))));
    EXPECT_EQ(foreign.GetData(0), Variant(mirror));
    EXPECT_FALSE(foreign.Find(QStringLiteral("="), Variant(int32_t(99)))) << "a row the source no longer has";
    // MoveFirst brings the cursor back to the mirror row after the failed search. SetValid then
    // writes to the own Charts table and marks that one row.
    foreign.MoveFirst();
    foreign.SetValid();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM Charts WHERE bValid <> 0")).toInt(), 1);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT bValid FROM Charts WHERE nChartID = ?"), {mirror}).toInt(), 1);
    EXPECT_EQ(presenter.locations, QStringList());
}

TEST_F(FacadeFixture, ForeignListOfACodeSourceFindsByCode)
{
    // A source that knows its charts by code alone.
    struct CodeSource : standin::Source
    {
        using standin::Source::Source;
        // The id is ignored and case does not matter, so the stored "abx" finds "ABX".
        std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t, const QString &code) override
        {
            std::vector<standin::Chart> found;
            if (code.compare(QStringLiteral("ABX"), Qt::CaseInsensitive) == 0)
                found.push_back({1, QStringLiteral("ABX"), QStringLiteral("ab x")});
            return std::make_unique<standin::ChartList>(found, 3, QStringLiteral("AMIBroker"));
        }
    };
    auto codeSource = std::make_shared<CodeSource>(3, QStringLiteral("AMIBroker"));
    // With no id field and a code field instead, the rows are paired by sABCode.
    codeSource->idField.clear();
    codeSource->codeField = QStringLiteral("sABCode");
    const int32_t known = t.addChart(QStringLiteral("ABX"), {}, 3, {}, QStringLiteral("abx"));
    const int32_t unknown = t.addChart(QStringLiteral("ABQ"), {}, 3, {}, QStringLiteral("ABQ"));
    const int32_t p = t.addPortfolio(QStringLiteral("AB members"));
    t.addMember(p, known);
    t.addMember(p, unknown);
    auto db = std::make_shared<JetDatabase>();
    ASSERT_FALSE(db->open(t.path()).has_value());
    CVNRSForeignChartList list;
    list.Initialise(db, codeSource, Variant(p));
    // Both members count, but the source does not know ABQ, so the walk shows one row.
    EXPECT_EQ(list.RecordCount(), 2);
    ASSERT_FALSE(list.IsEOF());
    EXPECT_EQ(list.GetData(1), Variant(known)) << "a code source answers the own row's id";
    list.MoveNext();
    EXPECT_TRUE(list.IsEOF());
    // With a code source the first key is the own row's id and the second the code, and both are
    // needed. Below, the quotes are part of the code that is looked for, so that search finds no
    // row.
    EXPECT_TRUE(list.Find(QStringLiteral("="), Variant(known), Variant(QStringLiteral("ABX"))));
    EXPECT_FALSE(list.Find(QStringLiteral("="), Variant(unknown), Variant(QStringLiteral("ABQ"))));
    EXPECT_FALSE(list.Find(QStringLiteral("="), Variant(known))) << "no code given";
    EXPECT_FALSE(list.Find(QStringLiteral("="), Variant(known), Variant(QStringLiteral("x' Or 'a'='a"))));
}

TEST_F(FacadeFixture, InitialiseLeftThroughAbortAnswersOnlyWithAUsableSource)
{
    // Without the table Initialise runs into an error, and the presenter's answer decides how it
    // ends. Abort leaves the routine with the own database usable, so the result is true; Exit
    // gives false and no source.
    ASSERT_FALSE(t.db()->execute(u"DROP TABLE Options").has_value());
    presenter.setAnswer(ErrorAction::Abort);
    CVNDatabase aborted;
    EXPECT_TRUE(aborted.Initialise(t.path(), {}, {}, env.programDir(), {}));
    ASSERT_NE(aborted.DirectDataSourceObject(), nullptr) << "the own database stands in";
    EXPECT_EQ(aborted.DirectDataSource(), 0);
    EXPECT_EQ(aborted.GetChartList()->RecordCount(), 1);
    EXPECT_EQ(presenter.locations, QStringList{QStringLiteral("CVNDatabase.Initialise")});

    presenter.setAnswer(ErrorAction::Exit);
    CVNDatabase exited;
    EXPECT_FALSE(exited.Initialise(t.path(), {}, {}, env.programDir(), {}));
    EXPECT_EQ(exited.DirectDataSourceObject(), nullptr);
}

// The chart window finds each chart it shows in one list and watches that chart's data: the
// watcher is kept while the list stays on its row, and a move or a find of another row answers
// that row's.
TEST_F(FacadeFixture, MetaStockListsKeepOneChartInfoPerRow)
{
    const int32_t first = t.addChart(QStringLiteral("MS1"), {}, 1);
    const int32_t second = t.addChart(QStringLiteral("MS2"), {}, 1);
    CVNRSChartLIst metaStock;
    metaStock.Initialise(t.db(), 1, QStringLiteral("Metastock"));
    auto info = metaStock.GetChartInfoObject();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(metaStock.GetChartInfoObject(), info);
    EXPECT_TRUE(metaStock.Find(QStringLiteral("="), Variant(first)));
    EXPECT_EQ(metaStock.GetChartInfoObject(), info) << "a find of the same row keeps the object";
    EXPECT_TRUE(metaStock.Find(QStringLiteral("="), Variant(second)));
    const auto found = metaStock.GetChartInfoObject();
    EXPECT_NE(found, info) << "another row's data are watched by its own object";
    EXPECT_EQ(metaStock.GetChartInfoObject(), found);
    metaStock.MoveFirst();
    EXPECT_NE(metaStock.GetChartInfoObject(), found);
    // Six calls made three objects. One object is kept at a time, so going back to the first row
    // makes a new one for it.
    EXPECT_EQ(services.infoKeys, (std::vector<int32_t>{first, second, first}));

    CVNRSChartLIst online;
    online.Initialise(t.db(), 5, QStringLiteral("Online"));
    // The list of source 5 has no chart info, so callers must be ready for null.
    EXPECT_EQ(online.GetChartInfoObject(), nullptr);
}

} // namespace
