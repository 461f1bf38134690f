/*
 * Checks the chart details window against a real database file: what it loads, what it writes when
 * a row is left and what it refuses. SetUp() puts two charts into one portfolio and opens the
 * facade on the same file; open() then builds a window and loads that portfolio. Tests type and
 * click as a user does and read the result back through their own connection. The grid's text()
 * counts rows and columns from 1, with the headings in row 0, while Qt's own item and width calls
 * count from 0.
 */
#include "charting/windows/frmChartDetails.h"

#include "charting/windows/ShellHooks.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/StatusDisplay.h"
#include "charting/database/DBUpdates.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/GridInput.h"
#include "tests/support/WholeText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/WhenModal.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QMap>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Col = frmChartDetails::ChartDetailsColumn;

class frmChartDetailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = QDir(env.programDir()).filePath(u"CVN.mdb"_qs);
        ASSERT_TRUE(DBUpdates::CreateDatabase(path));
        // open() gives back an error, so false means that the file is open.
        ASSERT_FALSE(db.open(path));
        db.execute(u"INSERT INTO Portfolio (sName) VALUES ('Shown')"_qs);
        portfolio = int32_t(db.lastInsertId());
        // BBB goes in before AAA, so that AAA in row 1 shows a sorted load and not just the order
        // of insertion.
        for (const char16_t *code : {u"BBB", u"AAA"}) {
            db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"_qs,
                       {QString::fromUtf16(code), QString::fromUtf16(code) + u" Name"_qs});
            // The id is still that of the chart: it is read before this insert runs and makes a
            // newer one.
            db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)"_qs,
                       {portfolio, QVariant::fromValue(db.lastInsertId())});
        }
        ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
        // The question is set for the class and not for one window. Answering it here keeps a box
        // from waiting for a user, and TearDown() clears it for the tests that follow.
        frmChartDetails::setDeleteQuestion([](QWidget *, int32_t count) {
            asked = count;
            return true;
        });
    }
    void TearDown() override { frmChartDetails::setDeleteQuestion({}); }

    // The window with the test portfolio chosen and loaded.
    std::unique_ptr<frmChartDetails> open()
    {
        auto window = std::make_unique<frmChartDetails>(facade, path);
        SearchableCombo *list = window->scboCategory();
        // The entry carries the portfolio's id and has to be the current one before LoadGrid()
        // runs.
        list->setCurrentIndex(list->addEntry(u"Shown"_qs, portfolio));
        window->LoadGrid();
        return window;
    }
    // The window on the screen, for the user's clicks and keys.
    static void show(frmChartDetails *window)
    {
        window->resize(900, 400);
        window->show();
        // A failed assert leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // The user moves from row 1 to row 2 by clicking it, which stores row 1 when it was edited.
    static void leaveRowOne(frmChartDetails *window)
    {
        clickCell(window->ssCharts(), Col::colName, 2);
    }
    QVariant chartValue(const QString &sql, const QVariantList &values)
    {
        JetStatement st(db, sql);
        st.bindAll(values);
        return st.next() ? st.column(0) : QVariant(u"<none>"_qs);
    }

    // Declared first, so destroyed last: the facade and the connection are gone before the
    // environment that holds the database's folder.
    TestEnvironment env;
    QString path;
    JetDatabase db;
    CVNDatabase facade;
    int32_t portfolio = 0;
    static inline int32_t asked = 0;
};

TEST_F(frmChartDetailsTest, LoadsSortedRowsAndSavesAnEditedRow)
{
    auto window = open();
    SpreadGrid *grid = window->ssCharts();
    ASSERT_EQ(grid->MaxRows(), 2);
    EXPECT_EQ(grid->text(Col::colCode, 1), u"AAA"_qs);
    EXPECT_EQ(grid->text(Col::colName, 2), u"BBB Name"_qs);
    EXPECT_EQ(grid->text(Col::colReversalBoxes, 1), u"(Default)"_qs);
    EXPECT_EQ(grid->text(Col::colSoftChartID, 0), u"Chart ID"_qs);
    EXPECT_FALSE(grid->isLocked(Col::colCode, 1));
    EXPECT_TRUE(grid->isLocked(Col::colSource, 1));

    const QString id = grid->text(Col::colSoftChartID, 1);
    show(window.get());
    typeInto(grid, Col::colRSRatioMultiplier, 1, u"5"_qs);
    typeInto(grid, Col::colReversalBoxes, 1, u"Wyckoff"_qs);
    // Typing alone writes nothing; the row is stored when the user leaves it.
    EXPECT_NE(chartValue(u"SELECT nRSRatioMultiplier FROM Charts WHERE nChartID = ?"_qs, {id.toInt()}).toInt(), 5);
    leaveRowOne(window.get());
    EXPECT_FALSE(window->rowRefused(1));
    EXPECT_EQ(chartValue(u"SELECT nRSRatioMultiplier FROM Charts WHERE nChartID = ?"_qs, {id.toInt()}).toInt(), 5);
    // Wyckoff is stored as 0.
    EXPECT_EQ(chartValue(u"SELECT nReversalBoxes FROM Charts WHERE nChartID = ?"_qs, {id.toInt()}).toInt(), 0);

    // Another chart's code: the row turns dark red and nothing is written.
    QString title;
    // Has to be set up before the typing, because the message box opens within typeInto() and
    // holds it there until the box is closed.
    whenModal([&title](QWidget *w) {
        title = w->windowTitle();
        static_cast<QMessageBox *>(w)->accept();
    });
    typeInto(grid, Col::colCode, 1, u"BBB"_qs);
    EXPECT_EQ(title, u"Invalid Chart Code"_qs);
    // A good value in a refused row is held back too: 9 is not written, and the database keeps the
    // 5 of the first edit.
    typeInto(grid, Col::colRSRatioMultiplier, 1, u"9"_qs);
    leaveRowOne(window.get());
    EXPECT_TRUE(window->rowRefused(1));
    EXPECT_EQ(chartValue(u"SELECT nRSRatioMultiplier FROM Charts WHERE nChartID = ?"_qs, {id.toInt()}).toInt(), 5);
}

// Every heading reads whole, and so does every code, the widest capitals included, and every
// source name.
TEST_F(frmChartDetailsTest, HeadingsAndCodesReadWhole)
{
    for (const char16_t *code : {u"WWWWWW", u"SP500", u"MSFT"}) {
        db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"_qs, {QString::fromUtf16(code), u"A name"_qs});
        db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)"_qs,
                   {portfolio, QVariant::fromValue(db.lastInsertId())});
    }
    auto window = open();
    SpreadGrid *grid = window->ssCharts();
    ASSERT_EQ(grid->MaxRows(), 5);
    // QTableView makes sizeHintForColumn() protected while QAbstractItemView has it public, so the
    // call goes through the base class; being virtual, it still runs the table's version.
    const QAbstractItemView &view = *grid;
    for (int col : {Col::colCode, Col::colSource})
        EXPECT_GE(grid->columnWidth(col - 1), view.sizeHintForColumn(col - 1)) << grid->text(col, 0).toStdString();
    for (int col = 0; col < grid->columnCount(); ++col) {
        if (grid->isColumnHidden(col))
            continue;
        // Here col counts from 0 as Qt does, so text() needs col + 1.
        SCOPED_TRACE(grid->text(col + 1, 0).toStdString());
        EXPECT_TRUE(showsWholeHeading(grid, col));
    }
}

TEST_F(frmChartDetailsTest, SpaceInTheNameColumnSelectsTheRow)
{
    auto window = open();
    SpreadGrid *grid = window->ssCharts();
    grid->setActiveCell(Col::colName, 2);
    EXPECT_TRUE(window->SelectRow(u" "_qs));
    ASSERT_EQ(grid->selectedRanges().size(), 1);
    EXPECT_EQ(grid->selectedRanges().first().rowCount(), 1);
    EXPECT_EQ(grid->selectedRanges().first().columnCount(), grid->columnCount());
    // The same key on a selected row takes the selection away again.
    EXPECT_TRUE(window->SelectRow(u" "_qs));
    EXPECT_TRUE(grid->selectedRanges().isEmpty());
    grid->setActiveCell(Col::colCode, 2);
    // False says that the key was not used: outside the name column a space does not select the
    // row.
    EXPECT_FALSE(window->SelectRow(u" "_qs));
}

// While the window loads, the main window says so.
TEST_F(frmChartDetailsTest, LoadingIsShownInTheStatusArea)
{
    // Must exist before open(), since the text is shown while the grid loads.
    RecordingStatus status;
    auto window = open();
    EXPECT_TRUE(status.texts.contains(u"Loading Chart Details..."_qs)) << status.texts.join(u'|').toStdString();
}

TEST_F(frmChartDetailsTest, ReversalsBeyondSevenSurviveAnEditedNote)
{
    // A stored amount the list does not offer (8) is shown as its number and kept as well.
    for (const int32_t reversal : {10, 250, 8}) {
        SCOPED_TRACE(reversal);
        // Written before the window opens, so that the grid loads this amount.
        db.execute(u"UPDATE Charts SET nReversalBoxes = ? WHERE sCode = 'AAA'"_qs, {reversal});
        auto window = open();
        SpreadGrid *grid = window->ssCharts();
        EXPECT_EQ(grid->text(Col::colReversalBoxes, 1), QString::number(reversal));
        show(window.get());
        typeInto(grid, Col::colNotes, 1, u"note"_qs);
        leaveRowOne(window.get());
        // Storing the edited note must bring the amount back unchanged: the 8 that is missing from
        // the list stays 8 and does not fall back to a listed amount or the default.
        EXPECT_EQ(chartValue(u"SELECT nReversalBoxes FROM Charts WHERE sCode = 'AAA'"_qs, {}).toInt(), reversal);
        EXPECT_EQ(chartValue(u"SELECT sNotes FROM Charts WHERE sCode = 'AAA'"_qs, {}).toString(), u"note"_qs);
    }
    // The list offers the amounts of the other windows, picked only.
    const CellKind kind = open()->ssCharts()->columnKind(Col::colReversalBoxes);
    EXPECT_FALSE(kind.typing);
    EXPECT_EQ(kind.items.mid(0, 2), (QStringList{u"(Default)"_qs, u"Wyckoff"_qs}));
    EXPECT_EQ(kind.items.last(), u"250"_qs);
}

TEST_F(frmChartDetailsTest, TheCodeEditorRefusesSpacesAndCommas)
{
    auto window = open();
    window->show();
    SpreadGrid *grid = window->ssCharts();
    grid->setActiveCell(Col::colCode, 1);
    // Row 1 of the grid is row 0 for Qt, and the column shifts by one in the same way.
    grid->editItem(grid->item(0, Col::colCode - 1));
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Emptied first, so that the code already in the cell cannot mix with the typed keys.
    editor->clear();
    // Five keys are typed and three arrive: the space and the comma are dropped one by one, and
    // the letters after them still go in.
    QTest::keyClicks(editor, u"A B,C"_qs);
    EXPECT_EQ(editor->text(), u"ABC"_qs);
}

} // namespace
