#pragma once

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

// A user's choice from a window's menu bar by the captions on the way ("&File", "E&xit"; the "&"
// may be left out): each menu on the way drops down as it does for the user, so whatever the
// program sets up when it opens runs first, and the item acts only when it and every menu above
// it are visible and enabled at that moment.

// The item of that caption among the actions, the exact caption first.
inline QAction *menuItemNamed(const QList<QAction *> &actions, const QString &caption)
{
    for (QAction *action : actions)
        if (action->text() == caption)
            return action;
    const QString plain = QString(caption).remove(u'&');
    for (QAction *action : actions)
        if (!action->isSeparator() && QString(action->text()).remove(u'&') == plain)
            return action;
    return nullptr;
}

// The item at the end of the path, whatever its state; nullptr when the menus hold no such item.
inline QAction *menuItemAt(QMenuBar *bar, const QStringList &path)
{
    QList<QAction *> actions = bar->actions();
    QAction *found = nullptr;
    for (const QString &caption : path) {
        if (found) {
            if (!found->menu())
                return nullptr;
            actions = found->menu()->actions();
        }
        found = menuItemNamed(actions, caption);
        if (!found)
            return nullptr;
    }
    return found;
}

inline QAction *menuItemAt(QMainWindow *window, const QStringList &path)
{
    return menuItemAt(window->menuBar(), path);
}

// The chain of items from the menu bar down to the item (the item last); empty when no menu of the
// bar holds it.
inline QList<QAction *> menuChainTo(const QList<QAction *> &actions, const QAction *item)
{
    for (QAction *action : actions) {
        if (action == item)
            return {action};
        if (QMenu *menu = action->menu()) {
            QList<QAction *> below = menuChainTo(menu->actions(), item);
            if (!below.isEmpty()) {
                below.prepend(action);
                return below;
            }
        }
    }
    return {};
}

// Opens the menus step by step, `pick` naming each step's item among what its menu holds once it has
// dropped down, and chooses the last. False when the user cannot reach it (missing, hidden or
// disabled on the way); then nothing acts.
template<typename Pick>
[[nodiscard]] bool userChooseSteps(QMenuBar *bar, qsizetype steps, Pick pick)
{
    if (steps == 0 || !bar->isEnabled())
        return false;
    QWidget *window = bar->window();
    // A click on the menu bar makes its window the active one first.
    if (window->isVisible() && !window->isActiveWindow()) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
    }
    QList<QMenu *> opened;
    // Closed menus hand the activation back to their window, as a desktop does (the offscreen
    // platform leaves it with the last pop-up).
    const auto closeMenus = [&opened, window] {
        for (auto menu = opened.crbegin(); menu != opened.crend(); ++menu)
            (*menu)->hide();
        QCoreApplication::processEvents();
        if (!opened.isEmpty() && window->isVisible() && !window->isActiveWindow()) {
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window);
        }
    };
    QList<QAction *> actions = bar->actions();
    for (qsizetype step = 0; step < steps; ++step) {
        QAction *action = pick(step, actions);
        if (!action || !action->isVisible() || !action->isEnabled()) {
            closeMenus();
            return false;
        }
        if (step + 1 == steps) {
            closeMenus();
            action->trigger();
            QCoreApplication::processEvents();
            return true;
        }
        QMenu *menu = action->menu();
        if (!menu) {
            closeMenus();
            return false;
        }
        // Dropping down lets the program set the items up, as it does for the user.
        const QPoint at = opened.isEmpty() ? bar->mapToGlobal(bar->actionGeometry(action).bottomLeft())
                                           : opened.last()->mapToGlobal(opened.last()->actionGeometry(action).topRight());
        menu->popup(at);
        opened.append(menu);
        QCoreApplication::processEvents();
        actions = menu->actions();
    }
    closeMenus();
    return false;
}

// Opens the menus along the path and picks its last item. False when there is no such item or the
// user cannot reach it (hidden or disabled on the way); then nothing acts. A window that is no
// main window passes the menu bar it holds.
[[nodiscard]] inline bool userChooseMenu(QMenuBar *bar, const QStringList &path)
{
    return userChooseSteps(bar, path.size(), [&path](qsizetype step, const QList<QAction *> &actions) {
        return menuItemNamed(actions, path[step]);
    });
}

[[nodiscard]] inline bool userChooseMenu(QMainWindow *window, const QStringList &path)
{
    return userChooseMenu(window->menuBar(), path);
}

// Picks the item through the menus that hold it, as the user reaches it. False when the menu bar
// holds no such item or the user cannot reach it; then nothing acts.
[[nodiscard]] inline bool userChooseItem(QMenuBar *bar, const QAction *item)
{
    const QList<QAction *> chain = item ? menuChainTo(bar->actions(), item) : QList<QAction *>();
    return userChooseSteps(bar, chain.size(), [&chain](qsizetype step, const QList<QAction *> &actions) {
        return actions.contains(chain[step]) ? chain[step] : nullptr;
    });
}

[[nodiscard]] inline bool userChooseItem(QMainWindow *window, const QAction *item)
{
    return userChooseItem(window->menuBar(), item);
}

// Drops the menu down along the menus that hold it and closes it again, as a user who only looks
// at its items: whatever the program sets up when it opens has run. False when the user cannot
// open it (missing, hidden or disabled on the way).
[[nodiscard]] inline bool userOpenMenu(QMainWindow *window, const QMenu *menu)
{
    const QList<QAction *> chain = menu ? menuChainTo(window->menuBar()->actions(), menu->menuAction()) : QList<QAction *>();
    if (chain.isEmpty())
        return false;
    bool opened = false;
    (void)userChooseSteps(window->menuBar(), chain.size() + 1, [&chain, &opened](qsizetype step, const QList<QAction *> &actions) {
        if (step == chain.size()) {
            opened = true;
            return static_cast<QAction *>(nullptr);
        }
        return actions.contains(chain[step]) ? chain[step] : nullptr;
    });
    return opened;
}

// Picks the item in the menu that is open, with the keys as a user does: Down until it is the
// active item, then Enter. False when the menu does not hold it visible and enabled; then the menu
// is closed with Escape and nothing acts.
[[nodiscard]] inline bool userPickInOpenMenu(QMenu *menu, const QAction *item)
{
    const QList<QAction *> actions = menu->actions();
    const bool offered = item && actions.contains(item) && item->isVisible() && item->isEnabled();
    // Down wraps round the menu: one round is enough to reach any item it offers.
    qsizetype downs = 0;
    while (offered && menu->activeAction() != item && downs++ <= actions.size())
        QTest::keyClick(menu, Qt::Key_Down);
    if (!offered || menu->activeAction() != item) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return false;
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}

// Picks an item in the next pop-up menu that comes up, with the keys once it is up, however the
// user brings it up: a press that waits on the menu, a menu that comes up after it, a context-menu
// event. `pick` names the item among what the menu holds (nullptr: none, and the menu is closed).
class PopupMenuPick
{
public:
    explicit PopupMenuPick(std::function<const QAction *(QMenu *)> pick) : m_pick(std::move(pick))
    {
        m_watch.setInterval(0);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            m_watch.stop();
            m_outcome = userPickInOpenMenu(menu, m_pick(menu)) ? Outcome::Chosen : Outcome::Refused;
        });
        m_watch.start();
    }
    explicit PopupMenuPick(const QAction *item) : PopupMenuPick([item](QMenu *) { return item; }) {}

    bool settled() const { return m_outcome != Outcome::Waiting; }
    // Waits for the menu (a few seconds at most); whether the item was chosen in it.
    bool chosen()
    {
        const QDeadlineTimer deadline(5000);
        while (!settled() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_watch.stop();
        QCoreApplication::processEvents();
        return m_outcome == Outcome::Chosen;
    }

private:
    enum class Outcome { Waiting, Chosen, Refused };
    std::function<const QAction *(QMenu *)> m_pick;
    QTimer m_watch;
    Outcome m_outcome = Outcome::Waiting;
};

// A user's choice from the pop-up menu that a right click at the point of the widget opens: the
// program sets the menu up on the press as it does for the user, and the item is picked in the
// menu once it is up, whether the press waits on the menu or the menu comes up after it. False
// when no menu comes up or it does not offer the item visible and enabled; then nothing acts.
[[nodiscard]] inline bool userChoosePopupItem(QWidget *target, QPoint at, const QAction *item)
{
    PopupMenuPick pick(item);
    const QPointer<QWidget> pressed(target);
    QTest::mousePress(target, Qt::RightButton, {}, at);
    if (pressed)
        QTest::mouseRelease(target, Qt::RightButton, {}, at);
    return pick.chosen();
}

// The menu a drop-down button shows: its own, or that of the action it stands for.
inline QMenu *droppedMenuOf(const QToolButton *button)
{
    if (button->menu())
        return button->menu();
    return button->defaultAction() ? button->defaultAction()->menu() : nullptr;
}

// The point of a drop-down button's arrow, where a click drops its menu down.
inline QPoint dropDownArrowOf(const QToolButton *button)
{
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    return button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button).center();
}

// A user's choice from the menu of a drop-down button: the left button pressed on its arrow (anywhere
// on a button that only opens its menu) and held until the menu is up, as a button that opens its
// menu after a delay needs, and the item picked there with the keys. False when the button is
// hidden or disabled, no menu comes up, or it does not offer the item visible and enabled; then
// nothing acts.
[[nodiscard]] inline bool userChooseDropDownItem(QToolButton *button, const QAction *item)
{
    QMenu *menu = droppedMenuOf(button);
    if (!menu || !button->isVisible() || !button->isEnabled())
        return false;
    PopupMenuPick pick([menu, item](QMenu *up) { return up == menu ? item : nullptr; });
    const QPoint at = button->popupMode() == QToolButton::MenuButtonPopup ? dropDownArrowOf(button) : button->rect().center();
    const QPointer<QToolButton> pressed(button);
    QTest::mousePress(button, Qt::LeftButton, {}, at);
    const QDeadlineTimer deadline(5000);
    while (!pick.settled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (pressed)
        QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    return pick.chosen();
}
