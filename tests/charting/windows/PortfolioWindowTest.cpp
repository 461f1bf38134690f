/*
 * Drives the portfolio window through simulated clicks and keystrokes and checks the outcome in
 * three places: the grid's cells, the test database and the calls that reach the window's hooks. A
 * fixture builds a small database and opens a window on it for each test, with recorders in place
 * of the other forms, the menu and most message boxes. A typical test types into a row, leaves the
 * row so that it is stored, then queries the database. Tests on the setup tab pick a portfolio by
 * making its grid row active before they switch tabs. Grid cells are addressed as column then row,
 * both counted from 1.
 */
#include "charting/windows/frmPortfolios.h"

#include "charting/datasources/CVNRSChartLIst.h"
#include "charting/datasources/CVNRSPortfolioList.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/searchable/SearchableList.h"
#include "tests/charting/portfolios/PortfolioTestSupport.h"
#include "tests/support/GridInput.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <QHeaderView>

#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace {

// One message box the window asked for, kept in place of being displayed.
struct Shown
{
    QString title;
    QString text;
};

// Tech holds AAA; BBB is a chart of no portfolio.
class PortfolioWindowTest : public ::testing::Test
{
protected:
    // The charts and the portfolio go into the database before the window is made, so its first
    // load already finds them.
    PortfolioWindowTest()
    {
        aaa = data.addChart(u"AAA"_qs);
        bbb = data.addChart(u"BBB"_qs);
        tech = data.addPortfolio(u"Tech"_qs);
        data.addMember(tech, aaa);
        listDb = std::make_shared<JetDatabase>();
        // The result of open holds a value only when opening fails, so an empty one is the good
        // case.
        EXPECT_FALSE(listDb->open(data.path()).has_value());
        frmPortfolios::Hooks hooks;
        // Builds a new list on each call, so a reload queries the database again and sees rows
        // added since the window opened.
        hooks.portfolioList = [this] {
            auto list = std::make_unique<CVNRSPortfolioList>();
            list->Initialise(listDb, u"CorvaneApp"_qs, 0, true);
            return std::unique_ptr<IRSPortfolio>(std::move(list));
        };
        hooks.chartList = [this](const Variant &portfolio, const Variant &topLevelOnly) {
            auto list = std::make_unique<CVNRSChartLIst>();
            list->Initialise(listDb, 0, u"CorvaneApp"_qs, portfolio, {}, topLevelOnly);
            return std::unique_ptr<IRSChart>(std::move(list));
        };
        // Refresh messages meant for other forms are only noted, in order of arrival, so a test
        // can check which were sent.
        hooks.refreshForms = [this](int message) { refreshes << message; };
        hooks.enableMenuItem = [this](int item, bool enabled) { menu[item] = enabled; };
        window = std::make_unique<frmPortfolios>(data.path(), hooks);
        // Stands in for the modal box and returns at once. The answer is read when the box is
        // asked for, so a test sets it before the action that leads to the question.
        window->setMessageBox([this](QMessageBox::Icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons) {
            shown.push_back({title, text});
            return answer;
        });
        window->resize(640, 420);
    }

    // The user's click on one of the window's buttons: the window is on the screen by then.
    void click(QPushButton *button)
    {
        // A failed ASSERT here leaves only this helper: the click is skipped, the failure is
        // recorded and the calling test carries on.
        if (!window->isVisible()) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        userClick(button);
    }

    QPushButton *button(const QString &caption) const
    {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        auto *found = qobject_cast<QPushButton *>(buttonOf(window.get(), caption));
        EXPECT_NE(found, nullptr) << caption.toStdString();
        return found;
    }

    // The user moves from the row to another by clicking it, which stores the row when it was edited.
    void leaveRow(int row)
    {
        // Clicks the name cell of row 1, or of row 2 when row 1 itself is being left: row 5 leads
        // to 1, row 1 to 2. The grid therefore needs at least two rows.
        clickCell(window->grid(), 1, row == 1 ? 2 : 1);
    }

    // The first row with exactly this name, case included, or 0 when there is none; 0 is free for
    // this because rows count from 1.
    int rowOf(const QString &name) const
    {
        for (int row = 1; row <= window->grid()->MaxRows(); ++row)
            if (window->grid()->text(1, row) == name)
                return row;
        return 0;
    }

    // Declared first, so the environment is set up before the database and the window and outlives
    // them both.
    TestEnvironment env;
    PortfolioTestDatabase data;
    RecordingPresenter presenter;
    std::shared_ptr<JetDatabase> listDb;
    std::unique_ptr<frmPortfolios> window;
    std::vector<Shown> shown;
    QList<int> refreshes;
    int answer = QMessageBox::Yes;
    std::map<int, bool> menu;
    int32_t aaa = 0, bbb = 0, tech = 0;
};

// Tech has no bullish percent chart, so column 3 reads No, the chart id in column 7 is 0 and the
// code cell in column 4 is locked.
TEST_F(PortfolioWindowTest, GridListsPortfoliosSortedWithTheirBullishChoices)
{
    SpreadGrid *grid = window->grid();
    const int row = rowOf(u"Tech"_qs);
    ASSERT_GT(row, 0);
    EXPECT_EQ(grid->text(3, row), u"No"_qs);
    EXPECT_EQ(grid->text(7, row), u"0"_qs);
    EXPECT_TRUE(grid->isLocked(4, row));
    QStringList names;
    for (int r = 1; r <= grid->MaxRows(); ++r)
        names << grid->text(1, r);
    QStringList sorted = names;
    // The sort ignores case, as the grid's order must: a plain sort would put every capital before
    // the small letters.
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
}

TEST_F(PortfolioWindowTest, ButtonsAndColumnsShowTheirWholeTexts)
{
    // The move buttons fit their captions, at the design size and at the smallest.
    for (const QSize size : {QSize(640, 420), QSize(460, 345)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        for (QPushButton *button : window->findChildren<QPushButton *>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    // Every column of the grid is as wide as its heading and its entries ask.
    SpreadGrid *grid = window->grid();
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, hence the call
    // through the base class.
    const QAbstractItemView &view = *grid;
    for (int col = 0; col < grid->columnCount(); ++col) {
        if (grid->isColumnHidden(col))
            continue;
        // Qt's column numbers start at 0 and the grid's own text() at 1, with row 0 as the
        // heading: Qt column 2 has its heading at text(3, 0).
        SCOPED_TRACE(grid->text(col + 1, 0).toStdString());
        EXPECT_GE(grid->columnWidth(col), view.sizeHintForColumn(col));
        EXPECT_GE(grid->columnWidth(col), grid->horizontalHeader()->sectionSizeHint(col));
    }
}

TEST_F(PortfolioWindowTest, InsertedRowIsSavedAndDuplicateNameRefused)
{
    SpreadGrid *grid = window->grid();
    click(window->newButton());
    const int row = grid->MaxRows();
    EXPECT_EQ(grid->text(2, row), u"CorvaneApp"_qs);
    typeInto(grid, 1, row, u"Growth"_qs);
    // Typing alone stores nothing; the row is written once the cursor leaves it.
    EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Growth'"_qs).toInt(), 0);
    leaveRow(row);
    EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Growth'"_qs).toInt(), 1);
    EXPECT_TRUE(refreshes.contains(2));
    EXPECT_TRUE(shown.empty());

    click(window->newButton());
    const int second = grid->MaxRows();
    typeInto(grid, 1, second, u"TECH"_qs);   // the user's edit: checked at once
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, u"Invalid Portfolio Name"_qs);
    EXPECT_EQ(shown[0].text,
              u"The portfolio name you have entered already exists. You must specify a unique portfolio name."_qs);
    EXPECT_EQ(grid->text(1, second), QString());   // the text the cell had before
    grid->setText(1, second, u"TECH"_qs);
    {
        // With the grid's signals blocked, the duplicate gets into the cell without the check made
        // on an edit. That leaves the check on saving as the one to refuse it.
        const QSignalBlocker block(grid);
        grid->setText(1, second, u"tech"_qs);
    }
    leaveRow(second);   // refused on save: kept, dark red, nothing stored
    // item() takes Qt's row and column counted from 0, so this is column 1 of the second new row.
    EXPECT_EQ(grid->item(second - 1, 0)->foreground().color(), QColor(128, 0, 0));
    // The comparison ignores case, so the one row counted is Tech itself; a stored duplicate would
    // make it 2.
    EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'tech'"_qs).toInt(), 1);
}

// Answers No first, which must leave the row in place, then Yes, which must remove the grid row,
// the stored portfolio and its chart memberships.
TEST_F(PortfolioWindowTest, DeleteRemovesTheRowAndItsPortfolioAfterTheQuestion)
{
    SpreadGrid *grid = window->grid();
    const int row = rowOf(u"Tech"_qs);
    // The delete button works on the row of the active cell.
    grid->setActiveCell(1, row);
    answer = QMessageBox::No;
    click(window->deleteButton());
    EXPECT_GT(rowOf(u"Tech"_qs), 0);
    answer = QMessageBox::Yes;
    click(window->deleteButton());
    EXPECT_EQ(rowOf(u"Tech"_qs), 0);
    EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {tech}).toInt(), 0);
    EXPECT_TRUE(data.charts(tech).isEmpty());
}

TEST_F(PortfolioWindowTest, SetupTabAddsAChartToThePortfolio)
{
    SpreadGrid *grid = window->grid();
    grid->setActiveCell(1, rowOf(u"Tech"_qs));
    window->tabs()->setCurrentIndex(1);
    SearchableList *available = window->availableList();
    // A position in the list, or a negative number when the chart is not in it.
    const int position = available->findEntryData(bbb);
    ASSERT_GE(position, 0);
    EXPECT_EQ(window->selectedList()->count(), 1);
    available->view()->selectionModel()->select(available->view()->model()->index(position, 0),
                                                 QItemSelectionModel::Select);
    // Drops the messages sent so far, so the check below sees exactly what Add sends: a single 3.
    refreshes.clear();
    click(button(u">  &Add"_qs));
    EXPECT_EQ(data.charts(tech), (QList<int32_t>{aaa, bbb}));
    EXPECT_EQ(window->selectedList()->count(), 2);
    EXPECT_LT(window->availableList()->findEntryData(bbb), 0);
    EXPECT_EQ(refreshes, QList<int>{3});
    EXPECT_FALSE(window->selectedLabel()->text().isEmpty());

    window->show();
    // When the variable is set, it is a path prefix for pictures of both tabs: /tmp/w gives
    // /tmp/w-setup.png and /tmp/w-grid.png. Unset or empty, nothing is written.
    const QString png = qEnvironmentVariable("PORTWIN_PNG");
    if (!png.isEmpty()) {
        window->grab().save(png + u"-setup.png"_qs);
        window->tabs()->setCurrentIndex(0);
        window->grab().save(png + u"-grid.png"_qs);
    }
}

// A chart typed into a list's search box and entered moves as its button would; a text that
// names no chart of that list is told and moves nothing.
TEST_F(PortfolioWindowTest, TypedChartIsAddedOrRemovedByEnter)
{
    window->show();
    window->grid()->setActiveCell(1, rowOf(u"Tech"_qs));
    window->tabs()->setCurrentIndex(1);
    SearchableList *available = window->availableList();
    SearchableList *selected = window->selectedList();
    // Both texts are read before anything moves, since an added or removed chart leaves the list
    // its text is looked up in.
    const QString bbbText = available->entryText(available->findEntryData(bbb));
    const QString aaaText = selected->entryText(selected->findEntryData(aaa));
    ASSERT_FALSE(bbbText.isEmpty());

    const auto enter = [](SearchableList *list, const QString &typed) {
        list->searchBox()->setFocus();
        list->searchBox()->clear();
        QTest::keyClicks(list->searchBox(), typed);
        QTest::keyClick(list->searchBox(), Qt::Key_Return);
    };
    // Typed in lower case to show that the search matches a chart whatever the case.
    enter(available, bbbText.toLower());
    EXPECT_EQ(data.charts(tech), (QList<int32_t>{aaa, bbb}));
    EXPECT_LT(available->findEntryData(bbb), 0);

    struct Refusal { SearchableList *list; QString typed; const char *text; };
    // By now the portfolio holds AAA and BBB. The available list gives the same message for an
    // unknown chart as for one already added, so both are tried there.
    const Refusal refusals[] = {
        {available, u"ZZZ"_qs, "already in the current portfolio"},
        {available, aaaText, "already in the current portfolio"},
        {selected, u"ZZZ"_qs, "is not in the current portfolio"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.typed.toStdString());
        QString title, text;
        // Must be set up before Enter is pressed: these refusals open a real QMessageBox, which
        // holds up the key press until accept() closes it.
        whenModalOf<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        enter(r.list, r.typed);
        EXPECT_EQ(title, u"Invalid Chart"_qs);
        EXPECT_TRUE(text.contains(QString::fromLatin1(r.text))) << text.toStdString();
        EXPECT_EQ(data.charts(tech), (QList<int32_t>{aaa, bbb}));
    }

    enter(selected, aaaText);
    EXPECT_EQ(data.charts(tech), QList<int32_t>{bbb});
}

// A portfolio name takes at most 80 characters as typed, a bullish % chart code 8.
TEST_F(PortfolioWindowTest, TypedNamesAndCodesStopAtTheirLength)
{
    window->show();
    // The editor is found below through the application's focus widget, which needs an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    SpreadGrid *grid = window->grid();
    const int row = rowOf(u"Tech"_qs);
    for (const auto &[col, length] : {std::pair{1, 80}, std::pair{4, 8}}) {
        SCOPED_TRACE(col);
        // The code cell of a portfolio without a bullish chart is locked, and F2 would open no
        // editor there.
        grid->setLocked(col, row, false);
        grid->setFocus();
        grid->setActiveCell(col, row);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // A hundred characters exceed both limits, so the editor has to cut the text to 80 for the
        // name and to 8 for the code.
        QTest::keyClicks(editor, QString(100, u'x'));
        EXPECT_EQ(editor->text().size(), length);
        // Escape discards the text, so the first pass leaves no edited name behind for the second.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// Follows column 3 from No to Yes and back: Yes fills in and unlocks a code, and leaving the row
// creates its chart. Going back to No asks first; Cancel restores Yes with the same code, while Ok
// clears the code and the id.
TEST_F(PortfolioWindowTest, BullishChoiceGivesADefaultCodeAndAskedBeforeItIsDropped)
{
    SpreadGrid *grid = window->grid();
    const int row = rowOf(u"Tech"_qs);
    window->show();
    typeInto(grid, 3, row, u"Yes"_qs);
    const QString code = grid->text(4, row);
    EXPECT_TRUE(code.startsWith(u"B%"_qs)) << code.toStdString();
    EXPECT_FALSE(grid->isLocked(4, row));
    leaveRow(row);
    // Read now because column 7 returns to 0 once the choice is dropped, and the last query needs
    // the id.
    const int32_t chart = grid->text(7, row).toInt();
    ASSERT_GT(chart, 0);
    EXPECT_EQ(data.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(), code);

    answer = QMessageBox::Cancel;
    typeInto(grid, 3, row, u"No"_qs);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, u"Delete Bullish Percent Data"_qs);
    EXPECT_EQ(grid->text(3, row), u"Yes"_qs);
    EXPECT_EQ(grid->text(4, row), code);

    answer = QMessageBox::Ok;
    typeInto(grid, 3, row, u"No"_qs);
    EXPECT_EQ(grid->text(4, row), QString());
    EXPECT_EQ(grid->text(7, row), u"0"_qs);
    EXPECT_TRUE(grid->isLocked(4, row));
    // The row is left before the query, so the chart's removal is checked after the row has been
    // stored.
    leaveRow(row);
    EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Charts WHERE nChartID = ?"_qs, {chart}).toInt(), 0);
}

TEST_F(PortfolioWindowTest, InsertOverWholeRowsAddsThatManyBlankRowsAbove)
{
    SpreadGrid *grid = window->grid();
    const int rows = grid->MaxRows();
    const QString second = grid->text(1, 2);
    // Column -1 stands for whole rows, so this selects rows 2 and 3 and the button inserts two
    // rows. The old row 2 ends up at row 4, below blank rows 2 and 3.
    grid->selectBlock({-1, 2, -1, 3}, false);
    click(window->newButton());
    EXPECT_EQ(grid->MaxRows(), rows + 2);
    EXPECT_EQ(grid->text(1, 2), QString());
    EXPECT_EQ(grid->text(5, 3), u"No"_qs);
    EXPECT_EQ(grid->text(1, 4), second);
}

TEST_F(PortfolioWindowTest, AddAllAsksWhenSeveralAreSelectedAndCancelKeepsEverything)
{
    window->choosePortfolio(-1);
    window->grid()->setActiveCell(1, rowOf(u"Tech"_qs));
    window->tabs()->setCurrentIndex(1);
    SearchableList *available = window->availableList();
    ASSERT_GE(available->count(), 2);
    // Two selected charts make Add All ambiguous between the selection and the whole list, which
    // is what brings up the question.
    for (int position : {0, 1})
        available->view()->selectionModel()->select(available->view()->model()->index(position, 0),
                                                     QItemSelectionModel::Select);
    answer = QMessageBox::Cancel;
    click(button(u"&>>  Add All"_qs));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, u"Add All Charts"_qs);
    EXPECT_EQ(data.charts(tech), QList<int32_t>{aaa});
    EXPECT_EQ(data.links(tech), QList<int32_t>{});
}

TEST_F(PortfolioWindowTest, RefreshMessagesArePostponedUnlessForced)
{
    // An unforced refresh returns true for messages 2 and 3, which the window puts off, and false
    // for 4. A forced one is carried out at once and returns false.
    EXPECT_TRUE(window->RefreshForm(2, false));
    EXPECT_TRUE(window->RefreshForm(3, false));
    EXPECT_FALSE(window->RefreshForm(4, false));
    // Written straight to the database, past the window, so the grid cannot show it until it
    // reloads.
    data.addPortfolio(u"Late"_qs);
    EXPECT_EQ(rowOf(u"Late"_qs), 0);
    EXPECT_FALSE(window->RefreshForm(2, true));
    EXPECT_GT(rowOf(u"Late"_qs), 0);
}

} // namespace
