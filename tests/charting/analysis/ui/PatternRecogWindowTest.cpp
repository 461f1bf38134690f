/*
 * Drives the pattern search window from outside, through its widgets and buttons, against a small
 * database built anew for each test. The fixture holds the clock, database, data facade and lists
 * that record refresh messages and opened reports; each window gets a hook that feeds those lists.
 * A test opens a window, sets its choices, then either asks for validation alone or clicks Run and
 * looks at the message box, portfolio table, status window or report sheet. Saved choices and the
 * status window outlast a single form, so tests that depend on a clean start remove the settings
 * section or unload the status window themselves.
 */
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/app/DataFacadeAdapters.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/WholeText.h"
#include "tests/support/FixedClock.h"
#include "tests/charting/analysis/AnalysisDatabase.h"
#include "tests/charting/analysis/ui/KeptReportWindows.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QDate>
#include <QLocale>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the array, so comparisons with a literal list test sequence as well as
// content. A null entry becomes 0 and shows up as a mismatch instead of crashing the test.
QList<int32_t> ids(const PatternArray &patterns)
{
    QList<int32_t> list;
    for (const PatternPtr &p : patterns)
        list << (p ? p->PatternID() : 0);
    return list;
}

// Gives pattern ids in row order, read from each item's user data and not from its row or text.
// Whether the list is enabled plays no part, so ticks in a disabled list count too.
QList<int32_t> checked(const QListWidget *list)
{
    QList<int32_t> result;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            result << list->item(i)->data(Qt::UserRole).toInt();
    return result;
}

// Adds ticks and never removes one, so repeated calls build up a selection. An id that the list
// does not hold is passed over silently: 17 given to the price pattern list ticks nothing.
void check(QListWidget *list, std::initializer_list<int32_t> patternIds)
{
    for (int i = 0; i < list->count(); ++i)
        if (std::find(patternIds.begin(), patternIds.end(), list->item(i)->data(Qt::UserRole).toInt()) != patternIds.end())
            list->item(i)->setCheckState(Qt::Checked);
}

// The day the prices end, taken as today.
const QDate scanDay(2024, 5, 15);

// Rises to 20, falls back to 16 and rises through the top to 22: a double top.
class PatternRecogWindowTest : public testing::Test
{
protected:
    // The order matters: charts come first because the portfolios are built from their ids, and
    // the facade link last because it wraps the finished database.
    void SetUp() override
    {
        loadEnglishTexts();
        // This flag is global to the process, so it is reset here to keep one test's state out of
        // the next.
        CorvaneGen::gbAbort = false;
        // The double top falls inside "Last Month".
        const double day0 = OleDate::fromDate(scanDay) - 25;
        top = data.addChart(QStringLiteral("TOP"), AnalysisDatabase::zigzag({10, 20, 16, 22}), day0);
        flat = data.addChart(QStringLiteral("FLAT"), AnalysisDatabase::zigzag({10, 12}), day0);
        // TOP is deliberately listed before FLAT, so a report that shows FLAT first must have
        // sorted its rows.
        search = data.addPortfolio(QStringLiteral("Search"), {top, flat});
        other = data.addPortfolio(QStringLiteral("Other"), {flat});
        link = std::make_unique<DataFacadeOver<CVNDatabase, Variant>>(data.facade());
        // The current facade is a plain pointer to an object the fixture owns. TearDown sets it
        // back to null before the members are destroyed, so it never points at a dead link.
        DataFacade::setCurrent(link.get());
    }
    void TearDown() override { DataFacade::setCurrent(nullptr); }

    // The caller owns the window and must let it go before the fixture ends, because the hook
    // captures the fixture by address.
    std::unique_ptr<frmPatternRecog> open()
    {
        frmPatternRecog::Hooks hooks;
        // Called by the window to make the windows of a run. The object it returns writes to the
        // fixture's lists, so the results can still be read after the run has destroyed it.
        hooks.makeRunWindows = [this] {
            return std::make_unique<KeptReportWindows>(reports, [this](int32_t message) { refreshes << message; });
        };
        auto window = std::make_unique<frmPatternRecog>(data.facade(), hooks);
        window->show();
        return window;
    }

    // Runs validation; the text of the message box it shows, answered with the button given.
    static QString validate(frmPatternRecog &window, bool &valid, QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        // The date is worked out inside the call, so a message box raised at that point would be
        // answered as well. The text comes back empty when no box appears; the verdict travels
        // separately through the reference.
        return answeringMessageBox([&] { valid = window.CriteriaValid(Data::DetermineDate(window.scbodteFrom)); },
                                   answer);
    }

    // Declared first, so it is constructed before the database and destroyed after it. The time is
    // ten in the morning of the scan day.
    FixedClock clock{QDateTime(scanDay, QTime(10, 0))};
    ScriptedPresenter presenter{ErrorAction::Abort};
    AnalysisDatabase data;
    // Must stay below the database: members are destroyed in reverse order, so the link goes
    // before the facade it was made from.
    std::unique_ptr<DataFacadeLink> link;
    int32_t top = 0, flat = 0, search = 0, other = 0;
    // Refresh messages in the order the runs sent them.
    QList<int32_t> refreshes;
    // Replaced as a whole whenever a run shows a report, so it holds the reports of the latest
    // such run. The pointers are not owned here; tests close the reports themselves.
    QList<frmReport *> reports;
};

TEST_F(PatternRecogWindowTest, FirstOpeningShowsTheDefaultsAndChoicesSurviveAReopen)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pattern Recognizer"));
    EXPECT_EQ(window->tabPatternRecog->currentIndex(), 0);
    EXPECT_EQ(window->scboPortfolio->currentData().toInt(), 1);
    EXPECT_EQ(window->scbodteFrom->currentText(), QStringLiteral("Last Month"));
    EXPECT_TRUE(window->optSaveNew->isChecked());
    // Index -1 means no portfolio is preselected for overwriting.
    EXPECT_EQ(window->scboExistingPortfolio->currentIndex(), -1);
    EXPECT_EQ(window->cboReversalBoxes->currentText(), QStringLiteral("(Chart's Own Default)"));
    EXPECT_TRUE(window->optAnd->isChecked());
    EXPECT_TRUE(window->lstPatterns->isEnabled() && window->lstRSPatterns->isEnabled());
    EXPECT_EQ(window->scboPRSort->currentText(), QStringLiteral("Chart"));
    EXPECT_EQ(window->scboPRInclude->currentText(), QStringLiteral("All Charts"));
    // Catalogue order, relative-strength patterns apart, the two reversals in neither list.
    ASSERT_EQ(window->lstPatterns->count(), 16);
    // Together the lists offer ids 1 to 16 and 17 to 20, which the tests below rely on when they
    // tick patterns by id.
    ASSERT_EQ(window->lstRSPatterns->count(), 4);
    EXPECT_EQ(window->lstPatterns->item(0)->text(), QStringLiteral("Double Top"));
    EXPECT_EQ(window->lstPatterns->item(15)->text(), QStringLiteral("Low Pole Warning"));
    EXPECT_EQ(window->lstRSPatterns->item(3)->text(), QStringLiteral("Last Entry is a O"));
    EXPECT_TRUE(checked(window->lstPatterns).isEmpty());

    // From here every setting is moved off its default, so a second window that merely showed
    // defaults would fail.
    window->tabPatternRecog->setCurrentIndex(1);
    // Ticked before RS Only disables this list. The reopened window must show both the ticks and
    // the disabled state, so disabling may not discard a selection.
    check(window->lstPatterns, {1, 16});
    window->optRSOnly->setChecked(true);
    window->cboReversalBoxes->setCurrentIndex(window->cboReversalBoxes->findText(QStringLiteral("Wyckoff")));
    // The outer blanks and the apostrophe are intended: the text must come back exactly, neither
    // trimmed nor cut short at the quote.
    window->txtNewPortfolio->setText(QStringLiteral(" Bob's picks "));
    window->scboPRSort->setCurrentIndex(1);
    window->close();
    window.reset();

    // A second object, so whatever it shows beyond the defaults was restored from outside the
    // first window.
    window = open();
    EXPECT_EQ(window->tabPatternRecog->currentIndex(), 1);
    EXPECT_EQ(checked(window->lstPatterns), (QList<int32_t>{1, 16}));
    EXPECT_TRUE(window->optRSOnly->isChecked());
    EXPECT_FALSE(window->lstPatterns->isEnabled());
    EXPECT_EQ(window->cboReversalBoxes->currentText(), QStringLiteral("Wyckoff"));
    EXPECT_EQ(window->txtNewPortfolio->text(), QStringLiteral(" Bob's picks "));
    EXPECT_EQ(window->scboPRSort->currentText(), QStringLiteral("Pattern"));
}

TEST_F(PatternRecogWindowTest, SelectAllAddsClearAllEmptiesAndRunsTakePatternsByType)
{
    auto window = open();
    window->optNoRS->setChecked(true); // a disabled list is selected and cleared all the same
    window->cmdBearish->click();
    EXPECT_EQ(checked(window->lstRSPatterns), (QList<int32_t>{18, 20}));
    // Follows the bearish button without clearing in between. The full counts of 16 and 4 hold
    // only if this click adds to the earlier ticks; replacing them would lose 18 and 20.
    window->cmdBullish->click();
    EXPECT_EQ(checked(window->lstPatterns).size(), 16);
    EXPECT_EQ(checked(window->lstRSPatterns).size(), 4);
    // Ticking through the buttons must leave no row highlighted.
    EXPECT_EQ(window->lstPatterns->currentRow(), -1);

    // All sixteen are ticked, so this checks the order alone. A run takes patterns in its own
    // sequence, starting with 11 and 12, and not in the row order of the list.
    EXPECT_EQ(ids(window->SetPatternArray(window->lstPatterns, false)),
              (QList<int32_t>{11, 12, 3, 4, 7, 8, 9, 10, 1, 2, 5, 6, 13, 14, 15, 16}));
    EXPECT_EQ(ids(window->SetPatternArray(window->lstRSPatterns, false)), (QList<int32_t>{17, 18, 19, 20}));
    // With no list to read ticks from, the second argument alone yields the four relative-strength
    // patterns.
    EXPECT_EQ(ids(window->SetPatternArray(nullptr, true)), (QList<int32_t>{17, 18, 19, 20}));

    window->cmdClear->click();
    EXPECT_TRUE(checked(window->lstPatterns).isEmpty());
    EXPECT_TRUE(checked(window->lstRSPatterns).isEmpty());
    // Nothing ticked gives an empty array, not one with null entries.
    EXPECT_TRUE(window->SetPatternArray(window->lstPatterns, false).empty());
}

TEST_F(PatternRecogWindowTest, ValidationStopsAtTheFirstFailingCheck)
{
    // One row of the table: how to prepare a fresh window, the message expected, and the widget
    // that should then have the focus. Valid rows leave the focus function empty, so it must be
    // tested before it is called.
    struct Case
    {
        const char *name;
        std::function<void(frmPatternRecog &)> setUp;
        QString message; // empty: valid
        std::function<QWidget *(frmPatternRecog &)> focus;
    };
    const auto marketAverage = [](frmPatternRecog &w) { w.scboRSMarketAverage->setCurrentIndex(1); };
    // Brings the Find tab to a state that passes validation. The cases below start from it and
    // change one thing, so the message they get can be traced to that change.
    const auto findReady = [this](frmPatternRecog &w) {
        w.scboPortfolio->setCurrentIndex(w.scboPortfolio->findData(search));
        w.scbodteFrom->setCurrentIndex(w.scbodteFrom->findText(QStringLiteral("Today")));
        check(w.lstPatterns, {1});
        w.txtNewPortfolio->setText(QStringLiteral("Found"));
    };
    // The cases share the fixture but each has its own window. The name "search" clashes with the
    // portfolio "Search", which shows that names are compared without regard to case.
    const std::vector<Case> cases = {
        {"report: no patterns, date or name needed",
         [&](frmPatternRecog &w) {
             w.tabPatternRecog->setCurrentIndex(1);
             // Unusable as a date, yet the report is still valid because it does not look at this
             // field.
             w.scbodteFrom->setEditText(QStringLiteral("rubbish"));
             marketAverage(w);
         },
         QString(), {}},
        {"report asks for a market average",
         [](frmPatternRecog &w) { w.tabPatternRecog->setCurrentIndex(1); },
         QStringLiteral("Your search criteria include relative strength pattern(s) however you have not"
                        " specified a Market Average."),
         [](frmPatternRecog &w) -> QWidget * { return w.scboRSMarketAverage; }},
        {"a report asks for one with No RS chosen too",
         [](frmPatternRecog &w) { w.optNoRS->setChecked(true), w.tabPatternRecog->setCurrentIndex(1); },
         QStringLiteral("Your search criteria include relative strength pattern(s) however you have not"
                        " specified a Market Average."),
         [](frmPatternRecog &w) -> QWidget * { return w.scboRSMarketAverage; }},
        {"find without relative strength needs no market average", findReady, QString(), {}},
        {"a relative-strength pattern asks for one",
         [&](frmPatternRecog &w) { findReady(w), check(w.lstRSPatterns, {17}); },
         QStringLiteral("Your search criteria include relative strength pattern(s) however you have not"
                        " specified a Market Average."),
         [](frmPatternRecog &w) -> QWidget * { return w.scboRSMarketAverage; }},
        {"No RS removes the need again",
         [&](frmPatternRecog &w) { findReady(w), check(w.lstRSPatterns, {17}), w.optNoRS->setChecked(true); },
         QString(), {}},
        {"RS Only with price patterns only",
         [&](frmPatternRecog &w) { findReady(w), w.optRSOnly->setChecked(true); },
         QStringLiteral("Please specify at least one Relative Strength pattern for the search when RS Only is chosen."),
         [](frmPatternRecog &w) -> QWidget * { return w.lstRSPatterns; }},
        {"And with relative-strength patterns only",
         [&](frmPatternRecog &w) {
             // Clearing removes pattern 1, which the preparation had ticked, and leaves 17 alone.
             // The market average has to be set, or its own message would come up instead of the
             // one about breakout patterns.
             findReady(w), w.cmdClear->click(), check(w.lstRSPatterns, {17}), marketAverage(w);
         },
         QStringLiteral("Please specify at least one Breakout pattern for the search."), [](frmPatternRecog &w) -> QWidget * { return w.lstPatterns; }},
        {"a new name equal to the search portfolio's",
         [&](frmPatternRecog &w) { findReady(w), w.txtNewPortfolio->setText(QStringLiteral("search")); },
         QStringLiteral("The portfolio name you have specified already exists. Please specify another name."),
         [](frmPatternRecog &w) -> QWidget * { return w.txtNewPortfolio; }},
        {"overwriting the searched portfolio",
         [&](frmPatternRecog &w) {
             // The new name "Found" stays in its box but no longer matters once saving to an
             // existing portfolio is chosen.
             findReady(w);
             w.scboExistingPortfolio->setCurrentIndex(w.scboExistingPortfolio->findData(search));
             w.optSaveExisting->setChecked(true);
         },
         QStringLiteral("The portfolio that you are overwriting is the same as the portfolio you are searching. This"
                        " operation is illegal. Please specify a different portfolio."),
         [](frmPatternRecog &w) -> QWidget * { return w.scboExistingPortfolio; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the choices stored by the previous case's window would be loaded into the
        // next and the cases would depend on their order.
        SettingsStore::corvane().removeSection(QStringLiteral("PatternRecog"));
        auto window = open();
        window->activateWindow();
        c.setUp(*window);
        bool valid = false;
        const QString shown = validate(*window, valid);
        EXPECT_EQ(shown, c.message);
        // Message and verdict must agree: a refusal always explains itself, and a valid form shows
        // no box.
        EXPECT_EQ(valid, c.message.isEmpty());
        if (c.focus) {
            // Asks the window for its own focus child, which Qt keeps even while the window is not
            // the active one.
            EXPECT_EQ(window->focusWidget(), c.focus(*window));
        }
        window->close();
    }
}

TEST_F(PatternRecogWindowTest, ATakenNameAsksToOverwriteThatPortfolio)
{
    // Cancel must leave the form as it was, while OK must change it. Each answer gets a new
    // window, so the second pass does not start from the first one's result.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        SettingsStore::corvane().removeSection(QStringLiteral("PatternRecog"));
        auto window = open();
        window->scboPortfolio->setCurrentIndex(window->scboPortfolio->findData(search));
        window->scbodteFrom->setCurrentIndex(window->scbodteFrom->findText(QStringLiteral("Today")));
        check(window->lstPatterns, {1});
        // Differs from the stored "Other" in case only. Since this portfolio is not the one being
        // searched, the clash leads to a question and not to a refusal.
        window->txtNewPortfolio->setText(QStringLiteral("OTHER"));
        bool valid = false;
        EXPECT_EQ(validate(*window, valid, answer),
                  QStringLiteral("The portfolio name you have specified already exists. Would you like to overwrite this"
                                 " existing portfolio."));
        EXPECT_EQ(valid, answer == QMessageBox::Ok);
        EXPECT_EQ(window->optSaveExisting->isChecked(), answer == QMessageBox::Ok);
        if (answer == QMessageBox::Ok) {
            // Agreeing turns the form into an overwrite of the portfolio that bears the name, so
            // validation changes the save option and the selection as well as returning a verdict.
            EXPECT_EQ(window->scboExistingPortfolio->currentData().toInt(), other);
        }
        window->close();
    }
}

TEST_F(PatternRecogWindowTest, FindFillsANewPortfolioAndReportShowsEveryChart)
{
    auto window = open();
    window->scboPortfolio->setCurrentIndex(window->scboPortfolio->findData(search));
    window->scbodteFrom->setCurrentIndex(window->scbodteFrom->findText(QStringLiteral("Last Month")));
    window->cboReversalBoxes->setCurrentIndex(window->cboReversalBoxes->findData(-2));
    check(window->lstPatterns, {1});
    window->txtNewPortfolio->setText(QStringLiteral("Bob's tops"));
    // An empty text means that the run finished without raising a message box.
    EXPECT_EQ(answeringMessageBox([&] { window->cmdRun->click(); }), QString());

    // The name is stored as typed; the new portfolio is offered at once.
    const QVariant found = [&] {
        // The doubled quote is SQL's way of writing one apostrophe inside a literal, so this looks
        // for Bob's tops. The lambda ends the statement before the database is used again.
        JetStatement q(data.db(), u"SELECT nPortfolioID FROM Portfolio WHERE sName = 'Bob''s tops'");
        return q.next() ? q.column(0) : QVariant();
    }();
    ASSERT_TRUE(found.isValid());
    // TOP reaches 20, dips to 16 and passes the old high at 22, so it matches. FLAT rises once
    // from 10 to 12 and has no earlier top to break, so it is left out.
    EXPECT_EQ(data.members(found.toInt()), QList<int32_t>{top});
    EXPECT_GE(window->scboExistingPortfolio->findData(found.toInt()), 0);
    // Offering the new portfolio must not disturb the one selected for searching.
    EXPECT_EQ(window->scboPortfolio->currentData().toInt(), search);
    EXPECT_EQ(refreshes, QList<int32_t>{PatternRecog::RefreshPortfolios});

    // The Find run's progress window stays until the user closes it; the report's closes itself.
    ASSERT_NE(frmStatus::instance(), nullptr);
    // The later check that no status window exists would fail if this one were still open when the
    // report runs.
    frmStatus::instance()->Unload();
    window->tabPatternRecog->setCurrentIndex(1);
    window->scboRSMarketAverage->setCurrentIndex(1);
    EXPECT_EQ(answeringMessageBox([&] { window->cmdRun->click(); }), QString());
    // Stops the test here if the count is wrong, since taking the first element of an empty list
    // is undefined. The errors the presenter recorded are printed as the likely cause.
    ASSERT_EQ(reports.size(), 1) << presenter.locations.join(u',').toStdString() << presenter.numbers.value(0);
    SpreadGrid *sheet = reports.first()->ssReport();
    // Two rows, because a report lists FLAT as well although no pattern was found in it. Cells are
    // addressed by column first, then row.
    EXPECT_EQ(sheet->MaxRows(), 2);
    EXPECT_EQ(sheet->text(1, 1), QStringLiteral("FLAT"));
    EXPECT_EQ(sheet->text(1, 2), QStringLiteral("TOP"));
    EXPECT_TRUE(reports.first()->windowTitle().startsWith(QStringLiteral("Chart Status Report, Search")));
    EXPECT_EQ(frmStatus::instance(), nullptr);
    reports.first()->close();
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

// Both charts' prices end days before today: a search for patterns from today finds nothing,
// and the run says why instead of only that nothing was found.
TEST_F(PatternRecogWindowTest, AnEmptyFindSaysHowManyChartsEndBeforeTheDate)
{
    auto window = open();
    window->scboPortfolio->setCurrentIndex(window->scboPortfolio->findData(search));
    window->scbodteFrom->setCurrentIndex(window->scbodteFrom->findText(QStringLiteral("Today")));
    check(window->lstPatterns, {1});
    window->txtNewPortfolio->setText(QStringLiteral("Recent"));
    EXPECT_EQ(answeringMessageBox([&] { QTest::mouseClick(window->cmdRun, Qt::LeftButton); }), QString());
    ASSERT_NE(frmStatus::instance(), nullptr);
    // The date is formatted with the default locale at run time, so the expected text follows the
    // machine's settings and is not tied to one date style.
    EXPECT_EQ(frmStatus::instance()->statusText(),
              QStringLiteral("Operation completed, but there were no matches found. 2 of 2 charts were left out as "
                             "inactive: their prices end before ")
                  + QLocale().toString(scanDay, QLocale::ShortFormat) + u'.');
    // The explanation reads whole: its lines push the bar and the buttons down.
    auto *status = frmStatus::instance()->findChild<QLabel *>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(showsWholeText(status));
    EXPECT_TRUE(standsClear(status));
    // The status window is shared through a static accessor and outlives the run, so it is removed
    // before another test can find it.
    frmStatus::instance()->Unload();
}

// The report always has its relative-strength columns: No RS, an operator of the Find tab, does
// not spare it a market average. With one chosen it runs.
TEST_F(PatternRecogWindowTest, AReportWithNoRSStillNeedsAMarketAverage)
{
    auto window = open();
    window->scboPortfolio->setCurrentIndex(window->scboPortfolio->findData(search));
    // A radio button reacts only over its indicator and label, which sit at the left. A click in
    // the middle of a wide button could miss them, so the point is 5 pixels in and halfway down;
    // at a height of 20 that is (5, 10).
    QTest::mouseClick(window->optNoRS, Qt::LeftButton, {}, QPoint(5, window->optNoRS->height() / 2));
    ASSERT_TRUE(window->optNoRS->isChecked());
    QTabBar *tabs = window->tabPatternRecog->tabBar();
    // The rectangle is in the tab bar's own coordinates, so the click has to be sent to the bar
    // and not to the tab widget around it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(window->tabPatternRecog->currentIndex(), 1);
    // Makes sure the refusal that follows comes from a missing market average and not from some
    // leftover choice.
    ASSERT_LT(window->scboRSMarketAverage->currentIndex(), 0);
    EXPECT_EQ(answeringMessageBox([&] { QTest::mouseClick(window->cmdRun, Qt::LeftButton); }),
              QStringLiteral("Your search criteria include relative strength pattern(s) however you have not"
                             " specified a Market Average."));
    // The refused run must stop before any report window is opened.
    EXPECT_TRUE(reports.isEmpty());

    window->scboRSMarketAverage->setCurrentIndex(1);
    EXPECT_EQ(answeringMessageBox([&] { QTest::mouseClick(window->cmdRun, Qt::LeftButton); }), QString());
    ASSERT_EQ(reports.size(), 1) << presenter.locations.join(u',').toStdString();
    SpreadGrid *sheet = reports.first()->ssReport();
    EXPECT_EQ(sheet->MaxRows(), 2);
    // Row 0 is the header, so this reads the title of column 8 and shows that the
    // relative-strength column is there despite No RS.
    EXPECT_EQ(sheet->text(8, 0), QStringLiteral("RS State"));
    reports.first()->close();
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

} // namespace
