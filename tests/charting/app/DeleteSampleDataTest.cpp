#include "charting/app/frmMDI.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/setup/frmDDSSetup.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/app/DatabaseFileChecks.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kOnline = 5;
constexpr int kOwnCharts = 6;

// Data > Direct Data Source Setup, then Delete Sample Data answered Yes: the clean-up runs with
// the set-up window as the modal window, and the main window's status bar shows its progress.
class DeleteSampleDataTest : public MainWindowTest
{
protected:
    // Own charts with a few prices each, deleted one by one with the messages running between.
    void addOwnCharts()
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(databasePath()));
        for (int chart = 1; chart <= kOwnCharts; ++chart) {
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"_qs,
                                    {u"S%1"_qs.arg(chart), u"Share %1 (Sample)"_qs.arg(chart)}));
            const int64_t id = db.lastInsertId();
            for (int day = 1; day <= 20; ++day)
                ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, ?, ?)"_qs,
                                        {QVariant::fromValue(id), OleDate::fromDate(QDate(2024, 1, day)), day}));
        }
    }
    int64_t ownCharts()
    {
        return DatabaseFileChecks::count(
            databasePath(), u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID IS NULL OR nDirectDataSourceID = 0"_qs);
    }
    ino_t databaseFile() const { return DatabaseFileChecks::fileOf(databasePath()); }
    bool deletingCharts() const
    {
        return BusyScope::isBusy() && window->statusLabel()->text().startsWith(u"Deleting chart"_qs);
    }
    static void clickEntry(QListWidget *list, int32_t source)
    {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toInt() == source)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        }
    }
};

// Escape to the focused widget of the window, or to the window itself.
void pressEscape(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, Qt::Key_Escape);
}

// What the user does in the set-up window while its clean-up runs.
struct DuringTheRun
{
    const char *name;
    std::function<void(frmDDSSetup &setup, QString &asked)> act;
};

void PrintTo(const DuringTheRun &run, std::ostream *out)
{
    *out << run.name;
}

class SetupWindowDuringTheRunTest : public DeleteSampleDataTest, public ::testing::WithParamInterface<DuringTheRun>
{
};

const DuringTheRun userActions[] = {
    {"Escape", [](frmDDSSetup &setup, QString &) { pressEscape(&setup); }},
    {"Cancel", [](frmDDSSetup &setup, QString &) { ASSERT_TRUE(userClick(&setup, u"Cancel"_qs)); }},
    {"close box", [](frmDDSSetup &setup, QString &) { userCloseBox(&setup); }},
    // Online is chosen in the list before the run: OK would store it and switch the source.
    {"OK", [](frmDDSSetup &setup, QString &) { userClick(setup.okButton()); }},
    // A second clean-up begun inside the first would fail its compaction under the first's
    // connection, and the first would then say it succeeded.
    {"Delete Sample Data again",
     [](frmDDSSetup &setup, QString &asked) {
         asked = answeringMessageBox([&setup] { userClick(setup.deleteSampleDataButton()); }, QMessageBox::Yes);
     }},
};

// The window refuses what would close it, store the set-up or begin another clean-up while the
// clean-up runs, and says why; the clean-up runs to its end and succeeds.
TEST_P(SetupWindowDuringTheRunTest, IsRefusedAndSaysWhy)
{
    addOwnCharts();
    start();
    ASSERT_EQ(ownCharts(), kOwnCharts);
    const ino_t before = databaseFile();
    QString question, secondQuestion, saidDuring, outcome;
    bool openAfterTheRun = false;
    bool saysNothingOnceDone = false;
    std::unique_ptr<WhileWorking> user;
    whenModalOf<frmDDSSetup>([&](frmDDSSetup *setup) {
        clickEntry(setup->sourceList(), kOnline);
        ASSERT_EQ(setup->selectedSource(), kOnline);
        const QPointer<frmDDSSetup> shown = setup;
        user = std::make_unique<WhileWorking>([this] { return deletingCharts(); },
                                              [&, shown] {
                                                  GetParam().act(*shown, secondQuestion);
                                                  if (shown)
                                                      saidDuring = shown->refusedLabel()->text();
                                              });
        question = answeringMessageBox([setup] { userClick(setup->deleteSampleDataButton()); }, QMessageBox::Yes);
        outcome = window->statusLabel()->text();
        openAfterTheRun = shown && shown->isVisible();
        if (!openAfterTheRun)
            return;
        saysNothingOnceDone = QTest::qWaitFor([shown] { return !shown || shown->refusedLabel()->text().isEmpty(); }, 5000);
        // Once the run has ended, Cancel closes the window and stores nothing.
        EXPECT_TRUE(userClick(shown.data(), u"Cancel"_qs));
    });
    ASSERT_TRUE(userChooseMenu(window.get(), {u"&Data"_qs, u"&Direct Data Source Setup..."_qs}));
    ASSERT_FALSE(question.isEmpty());
    ASSERT_TRUE(user && user->done());
    EXPECT_TRUE(openAfterTheRun) << "the window stays open while the clean-up runs";
    EXPECT_EQ(saidDuring, Language::LookupString(9975));
    EXPECT_TRUE(secondQuestion.isEmpty()) << "no second clean-up is offered inside the first";
    EXPECT_TRUE(saysNothingOnceDone) << "the window stops saying why once the run has ended";
    EXPECT_EQ(window->database()->DirectDataSource(), 0) << "the set-up was not stored";
    EXPECT_EQ(outcome, Language::LookupString(446));
    EXPECT_EQ(ownCharts(), 0);
    EXPECT_NE(databaseFile(), before) << "the database was compacted";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(UserActions, SetupWindowDuringTheRunTest, ::testing::ValuesIn(userActions), NamedCases());

// The combined clean-up has no Cancel: Escape in a window that is not modal, which asks other work
// to stop, leaves it running to its end.
TEST_F(DeleteSampleDataTest, EscapeInAnotherWindowDoesNotStopTheCombinedCleanUp)
{
    addOwnCharts();
    start();
    const ino_t before = databaseFile();
    QString outcome;
    std::unique_ptr<WhileWorking> user;
    whenModalOf<frmDDSSetup>([&](frmDDSSetup *setup) {
        user = std::make_unique<WhileWorking>([this] { return deletingCharts(); },
                                              [this] { pressEscape(window.get()); });
        answeringMessageBox([setup] { userClick(setup->deleteSampleDataButton()); }, QMessageBox::Yes);
        outcome = window->statusLabel()->text();
        EXPECT_TRUE(userClick(setup, u"Cancel"_qs));
    });
    ASSERT_TRUE(userChooseMenu(window.get(), {u"&Data"_qs, u"&Direct Data Source Setup..."_qs}));
    ASSERT_TRUE(user && user->done());
    EXPECT_EQ(outcome, Language::LookupString(446));
    EXPECT_EQ(ownCharts(), 0) << "every own chart was deleted";
    EXPECT_NE(databaseFile(), before) << "the database was compacted";
    EXPECT_FALSE(CorvaneGen::gbAbort);
}

} // namespace
