#include "charting/app/MenuItems.h"
#include "charting/app/frmMDI.h"
#include "charting/windows/frmReport.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/MenuChoice.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One expectation on a numbered item: '+' shown, '-' hidden, 'e' enabled, 'd' disabled, 'c'
// the caption.
struct Expect
{
    int32_t number;
    char what;
    QString caption = {};
};

void check(frmMDI &window, const std::vector<Expect> &expectations)
{
    for (const Expect &expect : expectations) {
        QAction *item = window.GetMenu(expect.number);
        ASSERT_NE(item, nullptr) << expect.number;
        SCOPED_TRACE(testing::Message() << "item " << expect.number << " '" << expect.what << "'");
        switch (expect.what) {
        case '+': EXPECT_TRUE(item->isVisible()); break;
        case '-': EXPECT_FALSE(item->isVisible()); break;
        case 'e': EXPECT_TRUE(item->isEnabled()); break;
        case 'd': EXPECT_FALSE(item->isEnabled()); break;
        case 'c': EXPECT_EQ(item->text(), expect.caption); break;
        default: FAIL();
        }
    }
}

// The main class: no child, a report, any window without a state of its own.
const std::vector<Expect> kMainClass{
    {4, '-'}, {9, '-'}, {8, 'e'}, {10, 'c', QStringLiteral("&Print...")}, {10, 'd'}, {12, 'd'},
    {15, 'd'}, {16, 'd'}, {17, 'd'}, {18, 'd'}, {19, '-'}, {20, '-'}, {21, '-'}, {22, '-'}, {23, '-'},
    {29, '+'}, {30, '-'}, {32, '-'}, {34, '-'}, {36, '-'}, {39, '-'}, {40, '-'}, {41, '+'}, {42, '-'},
    {43, '-'}, {52, '-'}, {57, '-'}, {60, '-'}, {80, '+'}, {81, '+'}, {26, 'e'}, {28, 'e'},
};

class MenuProtocolTest : public ShellFixture
{
};

} // namespace

TEST_F(MenuProtocolTest, EachKindOfWindowShowsItsClassDefaults)
{
    frmMDI window;
    start(window);
    ASSERT_EQ(window.activeChild(), nullptr);
    check(window, kMainClass);

    struct Case
    {
        const char *name;
        QStringList command;
        std::vector<Expect> expect;
    };
    const std::vector<Case> cases{
        {"grid paper", {u"&Tools"_qs, u"&Setup Grid Paper..."_qs},
         {{19, '+'}, {19, 'c', QStringLiteral("&Insert Row(s)")}, {20, 'c', QStringLiteral("D&elete Row(s)")},
          {10, 'e'}, {12, 'e'}, {8, 'd'}, {4, '-'}, {30, '-'}}},
        {"portfolios", {u"&View"_qs, u"&Portfolios..."_qs},
         {{19, '+'}, {19, 'c', QStringLiteral("&Insert Portfolio(s)")},
          {20, 'c', QStringLiteral("D&elete Portfolio(s)")}, {10, 'e'}, {12, 'd'}, {8, 'd'}}},
        {"chart details", {u"&View"_qs, u"Chart D&etails..."_qs},
         {{19, '+'}, {19, 'c', QStringLiteral("&Insert Chart(s)")}, {20, 'c', QStringLiteral("D&elete Chart(s)")},
          {10, 'e'}, {12, 'e'}, {8, 'd'}}},
        {"price data", {u"&View"_qs, u"&Data..."_qs}, {{19, '-'}, {20, '-'}, {21, '-'}, {10, 'e'}, {12, 'e'}, {8, 'd'}, {22, '-'}}},
        {"chart", {u"&View"_qs, u"&Charts..."_qs},
         {{10, 'c', QStringLiteral("&Print Chart...")}, {4, '+'}, {9, '+'}, {8, 'd'}, {15, 'd'}, {18, 'd'},
          {19, '-'}, {22, '+'}, {30, '+'}, {30, 'e'}, {32, '+'}, {36, '+'}, {42, '+'}, {43, '+'}, {57, '+'}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(userChooseMenu(&window, c.command));
        ASSERT_NE(window.activeChild(), nullptr);
        check(window, c.expect);
        closeChildren(window);
        check(window, kMainClass);
    }
}

TEST_F(MenuProtocolTest, SwitchingAndClosingHandTheMenusOver)
{
    frmMDI window;
    start(window);
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));   // grid paper
    QWidget *gridPaper = window.activeChild();
    window.EnableMenuItem(20, false);
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Portfolios..."_qs}));   // portfolios: its own state, whatever the grid paper did
    QWidget *portfolios = window.activeChild();
    ASSERT_NE(gridPaper, portfolios);
    check(window, {{19, 'c', QStringLiteral("&Insert Portfolio(s)")}, {20, 'e'}, {12, 'd'}});
    window.EnableMenuItem(16, false);
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));   // back: the grid paper's item 20 disabled again
    EXPECT_EQ(window.activeChild(), gridPaper);
    check(window, {{19, 'c', QStringLiteral("&Insert Row(s)")}, {20, 'd'}, {16, 'e'}});
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Portfolios..."_qs}));
    check(window, {{16, 'd'}, {20, 'e'}});

    // A window without a state of its own shows the main window's.
    ASSERT_TRUE(userChooseMenu(&window, {u"&Data"_qs, u"&File Format Setup..."_qs}));
    check(window, kMainClass);

    // A report keeps the main class's defaults and offers Print, Preview and Copy.
    auto *report = new frmReport(&window);
    report->show();
    ASSERT_EQ(window.activeChild(), report);
    check(window, {{8, 'e'}, {10, 'e'}, {12, 'e'}, {16, 'e'}, {15, 'd'}, {19, '-'}});

    // Closing the active window hands the menus to the next one; the last gone, the main state.
    window.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(portfolios->parentWidget()));
    check(window, {{19, 'c', QStringLiteral("&Insert Portfolio(s)")}, {16, 'd'}});
    portfolios->parentWidget()->close();
    settle();
    ASSERT_NE(window.activeChild(), nullptr);
    EXPECT_NE(window.activeChild(), portfolios);
    closeChildren(window);
    check(window, kMainClass);
    // Again with nothing open and nothing remembered: the main state once more.
    window.GetMenu(8)->setEnabled(false);
    window.ActiveFormChange();
    check(window, {{8, 'e'}});
}

TEST_F(MenuProtocolTest, DefaultsOfEachClassFollowTheTable)
{
    // The debug switch shows the System Tester in every class; the chart pop-up never shows.
    for (MenuItems::Kind kind : {MenuItems::Kind::Main, MenuItems::Kind::Chart, MenuItems::Kind::PriceData}) {
        MenuItems::StateArray state;
        for (MenuItemState &item : state)
            item = {QStringLiteral("x"), true, true, true};
        MenuItems::SetFormMenuDefaults(kind, state, true);
        EXPECT_TRUE(state[52].Visible);
        EXPECT_FALSE(state[MenuItems::kChartPopup].Visible);
        EXPECT_TRUE(state[73].Enabled);   // Resize Comment starts enabled in every state
        EXPECT_TRUE(state[32].Checked);   // check marks are left alone
        MenuItems::SetFormMenuDefaults(kind, state, false);
        EXPECT_FALSE(state[52].Visible);
    }
}
