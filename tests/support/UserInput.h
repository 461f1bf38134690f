#pragma once

#include "tests/support/MenuChoice.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// A user's clicks and keys on a window under test, sent as real events: a control that is hidden,
// disabled or wired to nothing does not act, so a test that uses it sees that.

// Brings the pages holding the widget to the front, outermost first, by clicking their tabs.
inline void showPageOf(QWidget *widget)
{
    QList<QTabWidget *> tabs;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *tab = qobject_cast<QTabWidget *>(up))
            tabs.prepend(tab);
    for (QTabWidget *tab : tabs) {
        for (int page = 0; page < tab->count(); ++page) {
            if (tab->widget(page)->isAncestorOf(widget) && tab->currentIndex() != page) {
                QTabBar *bar = tab->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
            }
        }
    }
}

// Clicks the button with the left mouse button, on its page: a check box or option button on its
// box or circle (a wide one takes clicks only there and on its text), any other in its middle.
inline void userClick(QAbstractButton *button)
{
    showPageOf(button);
    QPoint at = button->rect().center();
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
        const int indicator = button->style()->pixelMetric(
            qobject_cast<QCheckBox *>(button) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr,
            button);
        at.setX(button->isRightToLeft() ? button->width() - indicator / 2 - 1 : indicator / 2 + 1);
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Leaves the field as the user does: the focus goes into it, then Tab takes it to the next field.
// The window is shown and made active first, since the focus moves only in the active window.
inline void userLeave(QWidget *field)
{
    QWidget *window = field->window();
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    showPageOf(field);
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// Clicks a check box or option button when it is not yet in the state asked for.
inline void userCheck(QAbstractButton *button, bool on)
{
    if (button->isChecked() != on)
        userClick(button);
}

// Picks the combo box's entry of that text as a user does with the keys: Alt+Down opens its list
// (F4 may be a command of the window), the arrow keys step to the entry and Enter takes it. A
// disabled box does not open.
inline void userChoose(QComboBox *combo, const QString &text)
{
    showPageOf(combo);
    combo->setFocus(Qt::OtherFocusReason);
    const int wanted = combo->findText(text);
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *view = combo->view();
    if (wanted < 0 || !view->isVisible()) {
        combo->hidePopup();
        return;
    }
    for (int guard = combo->count() + 1; view->currentIndex().row() != wanted && guard > 0; --guard)
        QTest::keyClick(view, view->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    // A desktop gives the activation back to the box's window when its list closes; the
    // offscreen platform of the tests leaves the closed list active.
    QWidget *window = combo->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
    }
}

// Types the text into the field key by key, each key carrying its character as a keyboard of
// any language sends it (QTest::keyClicks drops what Latin-1 lacks). A letter's key is its
// capital, as the window system reports keys it has no name for.
inline void userType(QWidget *field, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString typed = text.mid(i, length).toString();
        const QString capital = typed.toUpper();
        const int key = length == 1 ? capital.at(0).unicode() : QChar::surrogateToUcs4(capital.at(0), capital.at(1));
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key(key), typed, Qt::NoModifier);
        i += length - 1;
    }
}

// Replaces the field's text as the user does: all of it selected and deleted, the new text typed.
inline void userRetype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    userType(field, text);
}

// Types the text into the editable box, which has the focus, and presses Enter, as a user picks
// an entry by its text: the typed text is taken, not a line of the list of matches.
inline void userTypeAndEnter(QComboBox *combo, const QString &text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    if (QCompleter *matches = combo->lineEdit()->completer())
        matches->popup()->hide();
    QTest::keyClick(combo, Qt::Key_Return);
}

// The window's button of that caption, the exact caption first ("&Browse" before "B&rowse"),
// then one that reads alike without its "&"; nullptr when it has none.
inline QAbstractButton *buttonOf(QWidget *window, const QString &caption)
{
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        if (button->text() == caption)
            return button;
    const QString plain = QString(caption).remove(u'&');
    for (QAbstractButton *button : buttons)
        if (QString(button->text()).remove(u'&') == plain)
            return button;
    return nullptr;
}

// Clicks the window's button of that caption; false when the window has no such button.
[[nodiscard]] inline bool userClick(QWidget *window, const QString &caption)
{
    QAbstractButton *button = buttonOf(window, caption);
    if (!button)
        return false;
    userClick(button);
    return true;
}

// Clicks the tool-bar button that shows the action, as the user does. False when no button the
// user can see shows it; then nothing acts.
[[nodiscard]] inline bool userClickToolButton(const QAction *action)
{
    const QList<QObject *> shownBy = action ? action->associatedObjects() : QList<QObject *>();
    for (QObject *object : shownBy) {
        auto *button = qobject_cast<QToolButton *>(object);
        if (button && button->isVisible()) {
            userClick(button);
            return true;
        }
    }
    return false;
}

// Picks the item of a button's drop-down menu by its text, as the user does: the menu dropped down
// from the button and the item picked in it with the keys (userChooseDropDownItem). False when the
// user cannot reach it; then nothing acts.
[[nodiscard]] inline bool userChooseFromMenu(QToolButton *button, const QString &item)
{
    showPageOf(button);
    QMenu *menu = droppedMenuOf(button);
    return menu && userChooseDropDownItem(button, menuItemNamed(menu->actions(), item));
}

// Picks a menu item of the window by its text, through what the user opens: the menus of its
// menu bar dropped down along the way, or the drop-down button whose menu holds it. False when
// the window has no such item or the user cannot reach it (hidden or disabled on the way); then
// nothing acts.
[[nodiscard]] inline bool userChooseMenuItem(QWidget *window, const QString &item)
{
    const auto holding = [&item](const QList<QAction *> &actions, const auto &self) -> QAction * {
        if (QAction *found = menuItemNamed(actions, item))
            return found;
        for (QAction *action : actions) {
            if (QMenu *menu = action->menu()) {
                if (QAction *found = self(menu->actions(), self))
                    return found;
            }
        }
        return nullptr;
    };
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (QAction *found = holding(bar->actions(), holding))
            return userChooseItem(bar, found);
    }
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->menu() && menuItemNamed(button->menu()->actions(), item))
            return userChooseFromMenu(button, item);
    }
    return false;
}

// Clicks the header of a column (a section of a header view).
inline void userClickHeader(QHeaderView *header, int section)
{
    showPageOf(header);
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Clicks the close box of the window's title bar: the window system asks its window to close, so
// the close the widget gets is a spontaneous one, as from a real title bar (a close() the program
// makes is not). The window must be shown.
inline void userCloseBox(QWidget *window)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(window->window()->windowHandle(), &close);
    QCoreApplication::processEvents();
}
