// Walks every numbered menu command as a user would: with no child window and with each kind of
// window that keeps its own menus active, every visible, enabled item is chosen and must show an
// observable effect; an item may stay disabled only on the pending list, naming the issue that
// will wire it, and a listed item that is enabled fails too, so the list can only shrink.
#include "charting/app/IChildForm.h"
#include "charting/app/MenuItems.h"
#include "charting/app/frmMDI.h"
#include "charting/dataio/SampleCharts.h"
#include "charting/windows/frmPortfolios.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/MenuChoice.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

enum class Context { None, Chart, ChartDetails, PriceData, GridPaper, Portfolios, Report };

const char *contextName(Context context)
{
    switch (context) {
    case Context::None: return "no child";
    case Context::Chart: return "chart";
    case Context::ChartDetails: return "chart details";
    case Context::PriceData: return "price data";
    case Context::GridPaper: return "grid paper";
    case Context::Portfolios: return "portfolios";
    case Context::Report: return "report";
    }
    return "";
}

// Items waiting for their windows, with the issue that wires them. Chart-only entries apply
// where the chart window is active.
struct Pending
{
    int32_t number;
    bool chartOnly;
    int issue;
};
// Every numbered item is wired: nothing waits any more. (The chart window's Export, Print and
// Preview follow the chart shown, below.)
const std::vector<Pending> kPending = {};

const Pending *pendingEntry(Context context, int32_t number)
{
    for (const Pending &pending : kPending)
        if (pending.number == number && (!pending.chartOnly || context == Context::Chart))
            return &pending;
    return nullptr;
}

// Commands whose availability follows the active window's content or class: these may be
// disabled without waiting for anything.
bool followsContent(int32_t number)
{
    static const std::set<int32_t> items{4, 8, 10, 12, 15, 16, 17, 18, 19, 20, 22, 33, 36, 37, 38, 39};
    return items.count(number) > 0;
}

bool opensContextWindow(Context context, int32_t number)
{
    switch (context) {
    case Context::Chart: return number == 25;
    case Context::PriceData: return number == 26;
    case Context::ChartDetails: return number == 27;
    case Context::Portfolios: return number == 28;
    case Context::GridPaper: return number == 63;
    default: return false;
    }
}

// A window outside the window area that records the refresh messages it is sent.
class RefreshProbe : public QWidget, public IChildForm
{
public:
    int calls = 0;
    bool RefreshForm(int32_t, bool) override
    {
        ++calls;
        return false;
    }
};

// What a user can see of the program, to compare before and after a command.
struct Snapshot
{
    QList<QWidget *> children;
    QString states;
    QWidget *current = nullptr;
    QSet<QWidget *> windows;
    QString checks;
    bool toolbar = false;
    QString clipboard;
    QString content;
    int refreshes = 0;
    bool chartRefreshPending = false;
    int notices = 0;
    int modals = 0;

    bool operator==(const Snapshot &) const = default;
};

QString contentOf(QWidget *window)
{
    QString text;
    if (!window)
        return text;
    for (SpreadGrid *grid : window->findChildren<SpreadGrid *>()) {
        text += QStringLiteral("[%1x%2@%3,%4]").arg(grid->rowCount()).arg(grid->columnCount())
                    .arg(grid->currentRow()).arg(grid->currentColumn());
        for (int row = 0; row < std::min(grid->rowCount(), 60); ++row)
            for (int col = 0; col < grid->columnCount(); ++col)
                if (const QTableWidgetItem *item = grid->item(row, col))
                    text += item->text() + u'|';
    }
    for (QComboBox *combo : window->findChildren<QComboBox *>())
        text += combo->currentText() + u'|';
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        text += button->isChecked() ? u'1' : u'0';
    return text;
}

class CommandWalkTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frmMDI::hooks().notice = [this](const QString &, const QString &) { ++notices; };
        // Every modal window that opens is counted and sent away, as a user would cancel it.
        m_closer = new QTimer(qApp);
        m_closer->setInterval(10);
        QObject::connect(m_closer, &QTimer::timeout, qApp, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                ++modals;
                dialog->reject();
            }
        });
        m_closer->start();
    }
    void TearDown() override
    {
        delete m_closer;
        ShellFixture::TearDown();
    }

    Snapshot snapshot(frmMDI &window) const
    {
        Snapshot s;
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            s.children.append(sub->widget());
            s.states += QString::number(int(sub->windowState()));
        }
        s.current = window.activeChild();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &window && top != probe)
                s.windows.insert(top);
        for (QAction *action : window.findChildren<QAction *>())
            s.checks += action->isChecked() ? u'1' : u'0';
        s.toolbar = window.toolbar()->isVisible();
        s.clipboard = QGuiApplication::clipboard()->text();
        s.content = contentOf(s.current);
        s.refreshes = probe ? probe->calls : 0;
        if (auto *charts = qobject_cast<frmViewCharts *>(s.current))
            s.chartRefreshPending = charts->tmrRefresh()->isActive();
        s.notices = notices;
        s.modals = modals;
        return s;
    }

    // Opens the context's window and answers it; nullptr for no child.
    QWidget *open(frmMDI &window, Context context)
    {
        const std::map<Context, int32_t> commands{
            {Context::Chart, 25}, {Context::ChartDetails, 27}, {Context::PriceData, 26},
            {Context::GridPaper, 63}, {Context::Portfolios, 28},
        };
        if (context == Context::None)
            return nullptr;
        if (context == Context::Report) {
            auto *report = new frmReport(&window);
            report->setWindowTitle(QStringLiteral("Walk report"));
            report->ssReport()->setText(1, 1, QStringLiteral("cell"));
            report->show();
            return report;
        }
        if (!userChooseItem(&window, window.GetMenu(commands.at(context)))) {
            ADD_FAILURE() << "the window's command is out of the user's reach";
            return nullptr;
        }
        return window.activeChild();
    }

    // Brings the context back before each command: its window active and holding a cell with
    // content, stray windows closed, the clipboard holding a known text.
    void restore(frmMDI &window, QWidget *contextWindow)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &window && top != probe && !qobject_cast<QMenu *>(top))
                top->close();
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            if (sub->widget() != contextWindow)
                sub->close();
        settle();
        if (contextWindow) {
            window.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(contextWindow->parentWidget()));
            if (auto *charts = qobject_cast<frmViewCharts *>(contextWindow))
                charts->tmrRefresh()->start();
            for (SpreadGrid *grid : contextWindow->findChildren<SpreadGrid *>())
                if (grid->rowCount() > 1 && grid->columnCount() > 1)
                    // The portfolio's name: its other cells are looked up or locked.
                    grid->setCurrentCell(1, qobject_cast<frmPortfolios *>(contextWindow) ? 0 : 1);
        }
        settle();
        QGuiApplication::clipboard()->setText(QStringLiteral("walk"));
    }

    RefreshProbe *probe = nullptr;
    int notices = 0;
    int modals = 0;

private:
    QTimer *m_closer = nullptr;
};

} // namespace

TEST_F(CommandWalkTest, EveryEnabledCommandDoesSomething)
{
    layProgramFolder();
    QString error;
    ASSERT_TRUE(SampleCharts::addSampleCharts(databasePath(), sampleFolder(), &error))
        << error.toStdString();
    RefreshProbe refreshProbe;
    refreshProbe.show();
    probe = &refreshProbe;

    for (Context context : {Context::None, Context::Chart, Context::ChartDetails, Context::PriceData,
                            Context::GridPaper, Context::Portfolios, Context::Report}) {
        SCOPED_TRACE(contextName(context));
        refreshProbe.show();   // the last context's Exit closed it
        frmMDI window;
        ASSERT_TRUE(window.Load(env.programDir(), QString()));
        window.resize(1100, 760);
        ASSERT_TRUE(showAndStart(window));
        closeChildren(window);
        QPointer<QWidget> contextWindow = open(window, context);
        ASSERT_EQ(contextWindow.isNull(), context == Context::None);

        for (const MenuItems::Definition &definition : MenuItems::table()) {
            const int32_t number = definition.number;
            // Menu titles, separators, the e-mail submenu's title and the chart pop-up (reached
            // from the chart itself) are no commands of the bar; Exit ends the walk.
            if (number == 0 || definition.parent == 0 || definition.parent == MenuItems::kChartPopup
                || MenuItems::isSeparator(definition) || number == 13)
                continue;
            restore(window, contextWindow);
            ASSERT_EQ(window.activeChild(), contextWindow.data());
            // The user drops the menu down first: its title lets the window set its items.
            ASSERT_TRUE(userOpenMenu(&window, window.topMenu(definition.parent == 57 ? 56 : definition.parent)));
            QAction *item = window.GetMenu(number);
            SCOPED_TRACE(testing::Message() << "item " << number << ' ' << definition.name);
            const bool shown = item->isVisible() && (definition.parent != 57 || window.GetMenu(57)->isVisible());
            const Pending *pending = pendingEntry(context, number);
            if (!shown)
                continue;
            if (!item->isEnabled()) {
                EXPECT_TRUE(pending || followsContent(number)) << "disabled, on no pending list";
                continue;
            }
            EXPECT_EQ(pending, nullptr) << "enabled, still on the pending list for issue " << pending->issue;
            if (number == 57)
                continue;   // a submenu title
            // The command of the context's own window brings it back from an icon.
            if (contextWindow && opensContextWindow(context, number))
                contextWindow->parentWidget()->showMinimized();
            const Snapshot before = snapshot(window);
            EXPECT_TRUE(userChooseItem(&window, item)) << "out of the user's reach";
            EXPECT_TRUE(QTest::qWaitFor([&] {
                settle();
                return !(snapshot(window) == before);
            }, 10000)) << "the command did nothing";
        }

        // Exit, last: the program ends.
        restore(window, contextWindow);
        ends.clear();
        ASSERT_TRUE(userChooseItem(&window, window.GetMenu(13)));
        EXPECT_EQ(ends, QList<int>{0});
        AppStart::reset();
        Language::unload();
    }
}
