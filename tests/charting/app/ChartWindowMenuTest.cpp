#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/chart/clsChart.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString shippedLanguageTable()
{
    const QString named = TestEnvironment::resourceFile(QStringLiteral("Language.txt"));
    if (!qEnvironmentVariableIsEmpty("CORVANE_RESOURCES") && QFile::exists(named))
        return named;
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt");
}

// The main window on a program folder whose portfolio holds two charts, with the chart window
// opened from View > Charts and a chart picked; commands are chosen from the main window's menu.
class ChartWindowMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = frmMDI::hooks();
        frmMDI::hooks().fatalMessage = [](const QString &, const QString &text) { ADD_FAILURE() << text.toStdString(); };
        frmMDI::hooks().endProcess = [](int) {};
        QDir().mkpath(env.programDir());
        ASSERT_TRUE(QFile::copy(shippedLanguageTable(), QDir(env.programDir()).filePath(QStringLiteral("Language.txt"))));
        const QString path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(path, &error)) << error.toStdString();
        {
            JetDatabase db;
            ASSERT_FALSE(db.open(path).has_value());
            const double first = OleDate::fromDate(QDate(2024, 1, 2));
            QList<int32_t> charts;
            for (const QString &code : {QStringLiteral("AAA"), QStringLiteral("BBB")}) {
                ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                                        u"VALUES (?, ?, 0, 10000, 3)",
                                        {code, code + QStringLiteral(" Ltd")})
                                 .has_value());
                charts << int32_t(db.lastInsertId());
                double close = 10;
                for (int day = 0; day < 60; ++day) {
                    close += (day / 6) % 2 == 0 ? 1 : -0.6;
                    ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, "
                                            u"sngVolume) VALUES (?, ?, ?, ?, ?, 1000)",
                                            {charts.last(), first + day, close, close, close})
                                     .has_value());
                }
            }
            ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Mine', 0, 0)")
                             .has_value());
            const int32_t portfolio = int32_t(db.lastInsertId());
            for (int32_t chart : charts)
                ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                        {portfolio, chart})
                                 .has_value());
            General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"), QString::number(portfolio));
        }
        main = std::make_unique<frmMDI>();
        ASSERT_TRUE(main->Load(env.programDir(), QString()));
        ASSERT_TRUE(main->FirstActivation());
        main->resize(1300, 900);
        main->show();
        choose(25);
        charts = qobject_cast<frmViewCharts *>(main->mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(charts, nullptr);
        settle();
        // The chart window fills the window area, as a user would have it.
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (sub->widget() != charts)
                sub->close();
        qobject_cast<QMdiSubWindow *>(charts->parentWidget())->showMaximized();
        QCoreApplication::processEvents();
        settle();
        SearchableCombo *codes = charts->scboCode();
        codes->setCurrentIndex(codes->findText(QStringLiteral("AAA")));
        Q_EMIT codes->activated(codes->currentIndex());
        settle();
    }
    void TearDown() override
    {
        if (main)
            main->ExitApplication();
        main.reset();
        frmMDI::hooks() = m_saved;
        AppStart::reset();
        Language::unload();
    }

    // A command chosen from the main window's menu.
    void choose(int32_t item)
    {
        QAction *action = main->GetMenu(item);
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
        QCoreApplication::processEvents();
    }
    void settle()
    {
        for (int i = 0; i < 5 && charts->tmrDisplayChart()->isActive(); ++i) {
            charts->tmrDisplayChart_Timer();
            QCoreApplication::processEvents();
        }
    }
    QAction *item(int32_t number) const { return main->GetMenu(number); }

    TestEnvironment env;
    std::unique_ptr<frmMDI> main;
    frmViewCharts *charts = nullptr;

private:
    frmMDI::Hooks m_saved;
};

TEST_F(ChartWindowMenuTest, MenusFollowTheChartWindowAndComeBackToIt)
{
    EXPECT_EQ(charts->ctlChart(0)->Chart()->GetChartCode(), QStringLiteral("AAA"));
    EXPECT_EQ(item(10)->text(), Language::GetString(775, QStringLiteral("&Print Chart...")));
    for (int32_t hidden : {19, 20, 21})
        EXPECT_FALSE(item(hidden)->isVisible()) << hidden;
    for (int32_t disabled : {8, 15, 17, 18, 22, 67, 68, 69})
        EXPECT_FALSE(item(disabled)->isEnabled()) << disabled;
    for (int32_t enabled : {9, 30, 32, 34, 43, 77})
        EXPECT_TRUE(item(enabled)->isEnabled()) << enabled;

    // View > Relative Strength Chart: its check mark and the additional chart's item follow.
    EXPECT_TRUE(item(32)->isChecked());
    choose(32);
    EXPECT_FALSE(item(32)->isChecked());
    EXPECT_FALSE(item(33)->isEnabled());
    EXPECT_FALSE(charts->ctlChart(1)->isVisibleTo(charts));
    EXPECT_FALSE(charts->toolButton(QStringLiteral("RelStrength"))->isChecked());
    settle();

    // Another child window shows the main window's menus; coming back restores the chart's.
    choose(27);
    EXPECT_FALSE(item(32)->isEnabled());
    EXPECT_EQ(item(10)->text(), Language::GetString(12, QStringLiteral("&Print...")));
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
        if (sub->widget() == charts)
            main->mdiArea()->setActiveSubWindow(sub);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item(32)->isEnabled());
    EXPECT_FALSE(item(32)->isChecked());
    choose(32);
    EXPECT_TRUE(item(32)->isChecked());
    EXPECT_TRUE(item(33)->isEnabled());

    // View > Volume Histogram and the toolbar button show one state.
    const bool volume = item(34)->isChecked();
    choose(34);
    EXPECT_EQ(item(34)->isChecked(), !volume);
    EXPECT_EQ(charts->toolButton(QStringLiteral("Volume"))->isChecked(), !volume);
    charts->toolButton(QStringLiteral("Volume"))->trigger();
    EXPECT_EQ(item(34)->isChecked(), volume);
}

TEST_F(ChartWindowMenuTest, BoxDetailsAndBoxValue)
{
    // Box Details and the pop-up's Always Show Box Details are one switch, stored.
    EXPECT_TRUE(item(43)->isChecked());
    EXPECT_TRUE(item(78)->isChecked());
    EXPECT_TRUE(charts->AlwaysShowBoxInfo());
    choose(43);
    EXPECT_FALSE(item(43)->isChecked());
    EXPECT_FALSE(item(78)->isChecked());
    EXPECT_FALSE(charts->AlwaysShowBoxInfo());
    EXPECT_EQ(General::ReadIni(QStringLiteral("frmViewCharts"), QStringLiteral("ShowBoxDetails")), QStringLiteral("False"));
    choose(78);
    EXPECT_TRUE(item(43)->isChecked());

    // The value of the box row under the mouse shows in the status bar while over a chart.
    auto *boxValue = main->findChild<QLabel *>(QStringLiteral("lblBoxValue"));
    ASSERT_NE(boxValue, nullptr);
    ChartSurfaceWidget *surface = charts->ctlChart(0)->vsdChartControl();
    QApplication::setActiveWindow(main.get());
    QTest::mouseMove(charts->ctlChart(0)->picCornerControl(), QPoint(2, 2));
    QWidget *view = charts->ctlChart(0)->vsvChartControl()->viewport();
    QTest::mouseMove(surface, surface->mapFrom(view, view->rect().center()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxValue->isVisibleTo(main.get()));
    EXPECT_TRUE(boxValue->text().startsWith(Language::GetString(1190, QString())));
    EXPECT_TRUE(charts->ctlChart(0)->HasMouseOverFocus());
    EXPECT_FALSE(charts->ctlChart(1)->HasMouseOverFocus());
    // Leaving the charts for the window's own background hides it.
    QTest::mouseMove(charts, QPoint(2, charts->height() - 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxValue->isVisibleTo(main.get()));
}

} // namespace
