/*
 * Creates a database file through DBUpdates, seeds a chart in a portfolio with plain SQL, then
 * opens the same file through CVNDatabase. The portfolio is found by name, its id leads to the
 * chart, and that chart receives five daily rows. These are read back as one weekly bar and as a
 * range of two days. The presenter must have collected no error by the end.
 */
#include "charting/database/DBUpdates.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/datasources/IRSPortfolio.h"

#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/VariantPrinter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"

#include <gtest/gtest.h>

namespace {

// The facade over a database laid out by the upgrade chain, as the program ships it.
TEST(RealSchemaTest, FacadeReadsAndWritesTheShippedSchema)
{
    TestEnvironment env;
    ScriptedPresenter presenter;
    const QString path = env.programDir() + QStringLiteral("/CVN.mdb");
    QString error;
    ASSERT_TRUE(DBUpdates::CreateDatabase(path, &error)) << error.toStdString();
    {
        // The block ends the life of this connection before the facade opens the file.
        JetDatabase db;
        ASSERT_FALSE(db.open(path).has_value());
        ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted) VALUES ('ZZZ', 'Zed', 0)").has_value());
        // Taken at once, because the next insert replaces the last id.
        const int64_t chart = db.lastInsertId();
        ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Mine', 0, 0)")
                         .has_value());
        const int64_t portfolio = db.lastInsertId();
        ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                {QVariant::fromValue(portfolio), QVariant::fromValue(chart)})
                         .has_value());
    }

    CVNDatabase facade;
    ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
    EXPECT_EQ(facade.DirectDataSource(), 0);

    auto portfolios = facade.GetPortfolioList();
    QStringList names;
    int32_t mine = 0;
    for (; !portfolios->IsEOF(); portfolios->MoveNext()) {
        names << portfolios->GetData(PortfolioField::Name).toString();
        if (names.last() == u"Mine")
            mine = portfolios->GetData(PortfolioField::SoftId).toInt32();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("All Charts")));
    // mine keeps its 0 if the loop never meets the name, which stops the test before the id is
    // used.
    ASSERT_NE(mine, 0);

    auto charts = facade.GetChartList(Variant(mine));
    ASSERT_EQ(charts->RecordCount(), 1);
    const int32_t chart = charts->GetData(ChartField::HardId).toInt32();
    EXPECT_EQ(charts->GetData(ChartField::Name), Variant(QStringLiteral("Zed")));
    // No bullish chart was set up here, so the check asks only that the query runs on this schema.
    EXPECT_GE(facade.GetChartList(Variant(int32_t(1000000)))->RecordCount(), 0);

    auto rows = facade.GetEditableChartData();
    rows->SetIndex(QStringLiteral("nDataDailyID"));
    // 1 March 2004 is a Monday, so the five days run to Friday and fall in one week.
    const double monday = OleDate::fromDate(QDate(2004, 3, 1));
    for (int d = 0; d < 5; ++d) {
        rows->AddNew();
        rows->SetData(ChartDataField::ChartId, Variant(chart));
        rows->SetData(ChartDataField::Date, Variant::date(monday + d));
        rows->SetData(ChartDataField::Close, Variant(10.0 + d));
        // Above 2,147,483,647, so a volume kept in a signed 32-bit integer would not survive.
        rows->SetData(ChartDataField::Volume, Variant(3000000000.0));
        rows->Update();
    }
    auto weekly = facade.GetChartDataNew(chart, QString(), {}, {}, true);
    ASSERT_EQ(weekly->RecordCount(), 1);
    // The week closes with Friday's 10 + 4 = 14, and its volume is the sum, 5 times 3,000,000,000.
    EXPECT_EQ(weekly->GetData(ChartDataField::Close), Variant(14.0));
    EXPECT_EQ(weekly->GetData(ChartDataField::Volume), Variant(15000000000.0));
    // Both bounds count, so Tuesday to Wednesday gives two bars.
    auto bars = facade.GetChartData(chart, QString(), Variant::date(monday + 1), Variant::date(monday + 2));
    EXPECT_EQ(bars->RecordCount(), 2);
    EXPECT_EQ(presenter.locations, QStringList());
}

} // namespace
