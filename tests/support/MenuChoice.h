#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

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

// Opens the menus along the path and picks its last item. False when there is no such item or the
// user cannot reach it (hidden or disabled on the way); then nothing acts. A window that is no
// main window passes the menu bar it holds.
[[nodiscard]] inline bool userChooseMenu(QMenuBar *bar, const QStringList &path)
{
    if (!menuItemAt(bar, path) || !bar->isEnabled())
        return false;
    QList<QMenu *> opened;
    const auto closeMenus = [&opened] {
        for (auto menu = opened.crbegin(); menu != opened.crend(); ++menu)
            (*menu)->hide();
        QCoreApplication::processEvents();
    };
    QList<QAction *> actions = bar->actions();
    for (qsizetype step = 0; step < path.size(); ++step) {
        QAction *action = menuItemNamed(actions, path[step]);
        if (!action || !action->isVisible() || !action->isEnabled()) {
            closeMenus();
            return false;
        }
        if (step + 1 == path.size()) {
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

[[nodiscard]] inline bool userChooseMenu(QMainWindow *window, const QStringList &path)
{
    return userChooseMenu(window->menuBar(), path);
}
