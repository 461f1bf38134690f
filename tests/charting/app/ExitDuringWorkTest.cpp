/*
 * Starts a price-data load over a two-chart portfolio and, while that load is still running,
 * leaves the program by one of four routes. The fixture fills the database and replaces the hook
 * that ends the process, so an exit is recorded instead of stopping the test run. The test body
 * starts the load with a click, and a watcher calls the exit route from inside that click as soon
 * as the grid has rows. It then checks two moments: right after the click, when the load has
 * stopped but nothing has ended, and later, once the event loop has let the program end.
 */
#include "charting/app/frmMDI.h"
#include "charting/app/frmMainMenu.h"
#include "charting/core/Errors.h"
#include "charting/core/ui/frmError.h"
#include "charting/windows/frmData.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A new value also needs a name in pathName, a branch in leave and an entry in the suite's value
// list.
enum class ExitPath { FileExit, MainMenuScreen, ErrorWindow, CloseBox };

std::string pathName(const testing::TestParamInfo<ExitPath> &info)
{
    switch (info.param) {
    case ExitPath::FileExit: return "FileExit";
    case ExitPath::MainMenuScreen: return "MainMenuScreen";
    case ExitPath::ErrorWindow: return "ErrorWindow";
    case ExitPath::CloseBox: return "CloseBox";
    }
    return {};
}

// The price-data window loads a portfolio of two charts; the user leaves the program by one of
// its ways out while the first chart's rows are in.
class ExitDuringWorkTest : public MainWindowTest, public testing::WithParamInterface<ExitPath>
{
protected:
    void SetUp() override
    {
        // Must come first: the base class saves the original hooks here and installs its own,
        // which would overwrite those set below. Its TearDown puts the originals back, so the
        // lambda capturing this does not outlive the fixture.
        MainWindowTest::SetUp();
        frmMDI::hooks().endProcess = [this](int code) {
            ends << code;
            busyAtEnd = BusyScope::isBusy();
        };
        // The program's own error window, whose Exit is one of the ways out.
        if (GetParam() == ExitPath::ErrorWindow)
            frmMDI::hooks().presenter = nullptr;
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        QList<int32_t> charts;
        for (const QString &code : {u"AAA"_qs, u"BBB"_qs}) {
            db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"_qs, {code, code});
            // Read before the price rows go in, because those inserts change the last insert ID.
            charts << int32_t(db.lastInsertId());
            // Three days per chart make the grid count telling: 3 rows mean one chart was loaded,
            // 6 would mean both.
            for (int day = 8; day <= 10; ++day)
                db.execute(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose) VALUES"
                           u" ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, ?, 10)"_qs,
                           {charts.last(), OleDate::fromDate(QDate(2024, 1, day))});
        }
        db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Both', 0, 0)"_qs);
        portfolio = int32_t(db.lastInsertId());
        for (int32_t chart : charts)
            db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)"_qs, {portfolio, chart});
    }

    void choose(const char *name)
    {
        QAction *action = window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(userChooseItem(window.get(), action)) << name;
    }

    // A failed assertion in here returns only from this function, so the test body carries on and
    // its own checks still run.
    void leave(frmMainMenu *mainMenu)
    {
        switch (GetParam()) {
        case ExitPath::FileExit:
            choose("mnuFileExit");
            break;
        case ExitPath::MainMenuScreen: {
            // The button beside the heading "Exit".
            QPushButton *exit = nullptr;
            for (int entry = 0; entry < frmMainMenu::kEntries; ++entry)
                if (mainMenu->lblMenuHeading[size_t(entry)]->text().remove(u'&') == u"Exit"_qs)
                    exit = mainMenu->cmdMenu[size_t(entry)];
            ASSERT_NE(exit, nullptr);
            userClick(exit);
            break;
        }
        case ExitPath::ErrorWindow:
            // An error that a message run inside the work meets: the user answers Exit.
            whenModalOf<frmError>([](frmError *error) {
                for (QPushButton *button : error->findChildren<QPushButton *>())
                    if (button->text().remove(u'&') == u"Exit"_qs)
                        userClick(button);
            });
            // The handler above has to be registered first, since this call shows the modal window
            // and returns only after it is answered.
            Errors::HandleError(5, u"Invalid procedure call"_qs, 10, u"ExitDuringWorkTest"_qs);
            break;
        case ExitPath::CloseBox:
            window->close();
            break;
        }
    }

    QList<int> ends;
    // Means something only once ends has an entry; until then it is just the initial false.
    bool busyAtEnd = false;
    int32_t portfolio = 0;
};

TEST_P(ExitDuringWorkTest, StopsTheWorkAtItsNextStepThenEndsTheProgram)
{
    start();
    choose("mnuViewMainMenu");
    frmMainMenu *mainMenu = child<frmMainMenu>();
    ASSERT_NE(mainMenu, nullptr);
    choose("mnuViewData");
    auto *data = child<frmData>();
    ASSERT_NE(data, nullptr);
    // Portfolios are looked up in the chart list by their negated ID, so portfolio 1 is entry -1.
    data->scboChart()->setCurrentIndex(data->scboChart()->findEntryData(-portfolio));
    data->scbodteFrom()->setCurrentIndex(0);
    data->scbodteTo()->setCurrentIndex(0);
    SpreadGrid *grid = data->ssData();
    // Turns null if the window is deleted during the load, which is checked before the grid
    // pointer is used again.
    QPointer<QWidget> dataWindow = data;

    bool ran = false;
    // The ran flag keeps the exit from firing after the click has returned, when it would no
    // longer interrupt any work.
    WhileWorking leaving([&] { return !ran && grid->MaxRows() > 0; }, [&] { leave(mainMenu); });
    QTest::mouseClick(data->findChild<QPushButton *>(), Qt::LeftButton);
    ran = true;
    ASSERT_TRUE(leaving.done());
    ASSERT_TRUE(dataWindow) << "the window stays while its work runs";
    EXPECT_EQ(grid->MaxRows(), 3) << "the load stopped after the chart it was working on";
    EXPECT_TRUE(ends.isEmpty()) << "the program ends after the work, not under it";

    // Waiting here runs the event loop, which the postponed exit needs in order to happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 5000)) << "the program ends once the work has";
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_FALSE(busyAtEnd);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitDuringWorkTest,
                         testing::Values(ExitPath::FileExit, ExitPath::MainMenuScreen, ExitPath::ErrorWindow,
                                         ExitPath::CloseBox),
                         pathName);

} // namespace
