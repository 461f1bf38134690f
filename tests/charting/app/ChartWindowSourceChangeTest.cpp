#include "charting/chart/clsChart.h"
#include "charting/core/General.h"
#include "charting/dataio/SampleCharts.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/Variant.h"
#include "charting/setup/frmDDSSetup.h"
#include "charting/setup/frmWizard.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmViewCharts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kOwnDatabase = 0;
constexpr int32_t kMetastock = 1;

// How the user changes the data source.
enum class Route { SetupWindow, DataWizard };

// The chart window open with a chart drawn while the user changes the data source: afterwards the
// window shows the new source's portfolios and charts, and draws one of them, or none, saying why,
// when the new source has no charts; never a chart of the source it showed before.
class ChartWindowSourceChangeTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The main chart alone: no market average is asked for.
        General::WriteIni(QStringLiteral("frmViewCharts"), QStringLiteral("RelStrength"), QStringLiteral("False"));
        General::WriteIni(QStringLiteral("frmViewCharts"), QStringLiteral("RelStrength2"), QStringLiteral("False"));
        // A MetaStock folder of two securities whose codes the own database does not hold, each
        // of years of swings: a chart of it is larger than its pane.
        const QString folder = metastockRoot() + QStringLiteral("Stocks");
        QDir().mkpath(folder);
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        for (const auto &[code, base] : {std::pair{"XYZ", 20.0f}, std::pair{"ABC", 40.0f}}) {
            ASSERT_EQ(writer.CreateSecurity(QString::fromLatin1(code), QString::fromLatin1(code) + QStringLiteral(" Ltd"), 1), 0);
            float close = base;
            for (int day = 0; day < 1500; ++day) {
                close += (day / 6) % 2 == 0 ? 1.0f : -0.6f;
                const QDate date = QDate(2019, 1, 2).addDays(day);
                ASSERT_EQ(writer.AppendRecord(date.year() * 10000 + date.month() * 100 + date.day(), 0, close, close,
                                              close, close, 1000, 0),
                          0);
            }
        }
        writer.CloseDirectory();
    }

    QString metastockRoot() const { return env.path() + QStringLiteral("/metastock/"); }
    void addSampleCharts()
    {
        QString error;
        ASSERT_TRUE(SampleCharts::addSampleCharts(databasePath(), QStringLiteral(CORVANE_SOURCE_DIR "/resources/samples"),
                                                  &error))
            << error.toStdString();
    }

    void openChartWindow()
    {
        ASSERT_TRUE(userChooseMenu(window.get(), {QStringLiteral("&View"), QStringLiteral("&Charts...")}));
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        settle();
    }
    void pick(const QString &code)
    {
        userChoose(charts->scboCode(), code);
        settle();
        ASSERT_NE(shownChart(), nullptr);
        ASSERT_EQ(shownChart()->GetChartCode(), code);
    }
    // Lets the displays asked for run, also one that waited for a closed window's end.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitWhileTicking(charts->tmrDisplayChart()));
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitWhileTicking(charts->tmrDisplayChart()));
    }
    clsChart *shownChart() const { return charts->ctlChart(0)->Chart(); }

    // Data > Direct Data Source Setup: the source chosen in its list (with the MetaStock root
    // typed on its MetaStock page), then OK; every box on the way answered.
    void changeInSetupWindow(int32_t source)
    {
        whenModalOf<frmDDSSetup>([this, source](frmDDSSetup *setup) {
            QListWidget *list = setup->sourceList();
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole).toInt() == source)
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            if (source == kMetastock) {
                QTabBar *tabs = setup->tabs()->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                QLineEdit *box = setup->folderBox();
                box->setFocus(Qt::MouseFocusReason);
                box->selectAll();
                QTest::keyClicks(box, metastockRoot());
            }
            userClick(setup->okButton());
        });
        answeringMessageBoxes([this] {
            ASSERT_TRUE(userChooseMenu(window.get(), {QStringLiteral("&Data"), QStringLiteral("&Direct Data Source Setup...")}));
        });
    }
    // Data > Data Wizard: "other software", which keeps to the own database.
    void changeInDataWizard()
    {
        whenModalOf<frmWizard>([](frmWizard *wizard) {
            userClick(wizard->button(frmWizard::kNext));
            userClick(wizard->option(5));
            userClick(wizard->button(frmWizard::kNext));
            userClick(wizard->button(frmWizard::kFinish));
        });
        answeringMessageBoxes([this] { ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(47))); });
    }
    void change(Route route, int32_t source)
    {
        if (route == Route::DataWizard && source == kOwnDatabase)
            changeInDataWizard();
        else
            changeInSetupWindow(source);
        ASSERT_EQ(window->database()->DirectDataSource(), source);
        settle();
    }
    // The MetaStock folder set as the source, and one of its charts picked in its own portfolio.
    void showAChartOfTheFolder()
    {
        ASSERT_NO_FATAL_FAILURE(change(Route::SetupWindow, kMetastock));
        userChoose(charts->scboCategory(), QStringLiteral("Stocks"));
        settle();
        ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("XYZ")));
    }

    // The window's pickers hold the source's portfolios, the first of them picked, and its charts,
    // the first of them picked and drawn.
    void expectShowsTheFirstChartOfTheSource()
    {
        QStringList portfolios;
        for (auto list = window->database()->GetPortfolioList(); list && !list->IsEOF(); list->MoveNext())
            portfolios << list->GetData(PortfolioField::Name).toString();
        EXPECT_EQ(entries(charts->scboCategory()), sorted(portfolios));
        ASSERT_EQ(charts->scboCategory()->currentIndex(), 0);
        QStringList codes;
        for (auto list = window->database()->GetChartList(Variant(charts->scboCategory()->entryData(0)));
             list && !list->IsEOF(); list->MoveNext())
            codes << list->GetData(ChartField::Code).toString();
        ASSERT_FALSE(codes.isEmpty());
        EXPECT_EQ(entries(charts->scboCode()), sorted(codes));
        EXPECT_EQ(charts->scboCode()->currentIndex(), 0);
        const QString first = sorted(codes).first();
        EXPECT_EQ(charts->scboCode()->currentText(), first);
        EXPECT_EQ(charts->pageText(), QStringLiteral("Chart 1 of %1").arg(codes.size()));
        ASSERT_NE(shownChart(), nullptr);
        EXPECT_EQ(shownChart()->GetChartCode(), first);
        EXPECT_FALSE(shownChart()->noPoints());
        EXPECT_TRUE(charts->ctlChart(0)->lblErrorControl()->isHidden())
            << charts->ctlChart(0)->lblErrorControl()->text().toStdString();
    }
    static QStringList entries(const SearchableCombo *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return sorted(texts);
    }
    static QStringList sorted(QStringList texts)
    {
        texts.sort(Qt::CaseInsensitive);
        return texts;
    }

    frmViewCharts *charts = nullptr;
};

class ChartWindowSourceChangeRouteTest : public ChartWindowSourceChangeTest,
                                         public ::testing::WithParamInterface<Route>
{
};

// The chart shown is of a MetaStock folder; the own database, which the user turns to, holds
// neither it nor its portfolio.
TEST_P(ChartWindowSourceChangeRouteTest, ShowsTheFirstChartOfTheNewSourceWhereTheOneShownIsGone)
{
    addSampleCharts();
    start();
    openChartWindow();
    ASSERT_NO_FATAL_FAILURE(showAChartOfTheFolder());

    ASSERT_NO_FATAL_FAILURE(change(GetParam(), kOwnDatabase));
    expectShowsTheFirstChartOfTheSource();
}

INSTANTIATE_TEST_SUITE_P(Routes, ChartWindowSourceChangeRouteTest,
                         ::testing::Values(Route::SetupWindow, Route::DataWizard),
                         [](const ::testing::TestParamInfo<Route> &info) {
                             return info.param == Route::SetupWindow ? "SetupWindow" : "DataWizard";
                         });

// A source without charts leaves the pane empty and says why; nothing of the chart shown before
// can be printed, exported or mailed.
TEST_F(ChartWindowSourceChangeTest, ASourceWithoutChartsLeavesThePaneEmptyWithTheReason)
{
    start();
    openChartWindow();
    ASSERT_NO_FATAL_FAILURE(showAChartOfTheFolder());

    ASSERT_NO_FATAL_FAILURE(change(Route::SetupWindow, kOwnDatabase));
    EXPECT_EQ(charts->scboCode()->count(), 0);
    EXPECT_EQ(charts->scboCode()->currentIndex(), -1);
    EXPECT_EQ(charts->pageText(), QStringLiteral("Chart 0 of 0"));
    ASSERT_NE(shownChart(), nullptr);
    EXPECT_TRUE(shownChart()->GetChartCode().isEmpty()) << shownChart()->GetChartCode().toStdString();
    QLabel *reason = charts->ctlChart(0)->lblErrorControl();
    const QString said = reason->text();
    EXPECT_TRUE(reason->isVisible());
    // Its first line in sight, although the chart shown before stood scrolled.
    const QPoint firstLine(reason->width() / 2, 2);
    EXPECT_TRUE(reason->visibleRegion().contains(firstLine));
    EXPECT_TRUE(said.contains(charts->scboCategory()->currentText())) << said.toStdString();
    // The user makes the window larger: the reason stays.
    window->resize(window->size() + QSize(120, 80));
    settle();
    EXPECT_TRUE(reason->isVisible());
    EXPECT_TRUE(reason->visibleRegion().contains(firstLine));
    EXPECT_EQ(reason->text(), said);
    for (const int32_t item : {4, 10, 12, 16, 57})
        EXPECT_FALSE(window->GetMenu(item)->isEnabled()) << item;
}


// Text files as the source, one of them shared by two securities as Tickhaul's file of a list
// holds them: its chart is drawn as none, and the pane says that the file holds several
// securities' lines, as the message shown when it was read did.
TEST_F(ChartWindowSourceChangeTest, AFileOfSeveralSecuritiesIsDrawnAsNoneAndThePaneSaysWhy)
{
    const QString root = env.path() + QStringLiteral("/text/");
    QDir().mkpath(root);
    QFile shared(root + QStringLiteral("all.txt"));
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    for (int day = 0; day < 60; ++day) {
        const QString date = QDate(2024, 1, 2).addDays(day).toString(QStringLiteral("dd/MM/yyyy"));
        for (const auto &[code, close] : {std::pair{"AAA", 10 + day % 7}, std::pair{"BBB", 500 + day % 9}})
            shared.write(QStringLiteral("%1,%1 Ltd,%2,%3,%3,%3,%3,100\r\n").arg(QString::fromLatin1(code), date).arg(close).toUtf8());
    }
    shared.close();
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        ASSERT_FALSE(db.execute(u"UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = 'CorvaneApp', nDirectDataSourceID = 4",
                                {root}));
    }
    start();
    QStringList told;
    told << answeringMessageBoxes([this] { openChartWindow(); });
    told << answeringMessageBoxes([this] { pick(QStringLiteral("all")); });
    EXPECT_TRUE(shownChart()->noPoints());
    QLabel *reason = charts->ctlChart(0)->lblErrorControl();
    EXPECT_TRUE(reason->isVisible());
    EXPECT_TRUE(reason->text().contains(QStringLiteral("holds the lines of several securities"))) << reason->text().toStdString();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().contains(QStringLiteral("holds the lines of several securities"))) << told.join(u'\n').toStdString();
}

} // namespace
