#include "charting/core/ui/FormHelpers.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "platform/runtime/BusyScope.h"
#include "platform/searchable/SearchableCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

QPointer<QWidget> theMainWindow;
QList<QPointer<QWidget>> openingOrder;   // windows in the order they were first shown

// Notes each window as it is first shown, so the loaded windows keep their loading order.
class ShowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if ((w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
                && !openingOrder.contains(w))
                openingOrder.append(w);
        }
        return false;
    }
};

void watchShows()
{
    static ShowWatcher *watcher = nullptr;
    if (!watcher && qApp) {
        watcher = new ShowWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
}

constexpr int kTwipsPerPixel = 15;

QStringList comboTexts(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

QList<int32_t> comboData(const QComboBox *list)
{
    QList<int32_t> data;
    for (int i = 0; i < list->count(); ++i)
        data.append(list->itemData(i).toInt());
    return data;
}

QList<int32_t> listData(const QListWidget *list)
{
    QList<int32_t> data;
    for (int i = 0; i < list->count(); ++i)
        data.append(list->item(i)->data(Qt::UserRole).toInt());
    return data;
}

bool isMainMenu(const QWidget *w)
{
    return qstrcmp(w->metaObject()->className(), "frmMainMenu") == 0;
}

} // namespace

namespace General {

void setMainWindow(QWidget *window)
{
    theMainWindow = window;
    watchShows();
}

QWidget *mainWindow()
{
    return theMainWindow.data();
}

void CenterForm(QWidget *form, const QWidget *container)
{
    ErrorScope err(QStringLiteral("General.CenterForm"));
    QSize area;
    if (container) {
        area = container->contentsRect().size();
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->size();
    }
    const QSize size = form->frameGeometry().size();
    form->move((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

void CheckEnterKey(int &keyAscii)
{
    if (keyAscii != 13)
        return;
    if (QWidget *focus = QApplication::focusWidget()) {
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier));
    }
    keyAscii = 0;
}

void HighlightText(QLineEdit *textBox)
{
    textBox->setSelection(0, int(textBox->text().size()));
}

int32_t GetListIndex(const QComboBox *list, int32_t value)
{
    return CorvaneGen::findItemData(comboData(list), value);
}

int32_t GetListIndex(const QListWidget *list, int32_t value)
{
    return CorvaneGen::findItemData(listData(list), value);
}

namespace {

// The control that had the focus when its window was disabled, with the marked part of its text.
struct BusyFocus
{
    QPointer<QWidget> form;
    QPointer<QWidget> widget;
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
};

QLineEdit *textBoxOf(QWidget *widget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->lineEdit();
    return nullptr;
}

// The control that had the focus when each disabled window was disabled.
std::map<const QWidget *, BusyFocus> &focusWhileDisabled()
{
    static std::map<const QWidget *, BusyFocus> kept;
    return kept;
}

} // namespace

void DisableKeepingFocus(QWidget *form)
{
    if (!form)
        return;
    // Disabling a window takes the focus from its control, and its window forgets that control;
    // the control gets the focus back, its marked text as it was, when the window is enabled
    // again, unless the focus went elsewhere meanwhile. Meanwhile a child of the window area keeps
    // the focus on its frame: the area keeps it the active child when the main window is
    // activated again, where the window system would hand the focus to the first child of the
    // area and bring that one to the front.
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QWidget *focus = form->window()->focusWidget();
    const bool inside = form->isEnabled() && focus && (focus == form || form->isAncestorOf(focus));
    // What windows freed while disabled left behind goes.
    std::erase_if(focusWhileDisabled(), [](const auto &entry) { return entry.second.form.isNull(); });
    if (inside) {
        BusyFocus kept;
        kept.form = form;
        kept.widget = focus;
        if (const QLineEdit *edit = textBoxOf(focus)) {
            kept.text = edit->text();
            kept.cursor = edit->cursorPosition();
            kept.selectionStart = edit->selectionStart();
            kept.selectionLength = int(edit->selectedText().size());
        }
        focusWhileDisabled()[form] = kept;
    }
    form->setEnabled(false);
    if (inside && frame && !form->window()->focusWidget())
        frame->setFocus(Qt::OtherFocusReason);
}

void EnableGivingFocusBack(QWidget *form)
{
    if (!form)
        return;
    form->setEnabled(true);
    const auto found = focusWhileDisabled().find(form);
    if (found == focusWhileDisabled().end() || found->second.form != form)
        return;
    const BusyFocus kept = found->second;
    focusWhileDisabled().erase(found);
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QWidget *focus = kept.widget;
    // An inactive window only takes the control as the one to focus on its activation.
    const QWidget *now = focus ? focus->window()->focusWidget() : nullptr;
    if (focus && focus->isVisible() && focus->isEnabled() && (!now || (frame && now == frame))) {
        focus->setFocus(Qt::OtherFocusReason);
        QLineEdit *edit = textBoxOf(focus);
        if (edit && edit->text() == kept.text) {
            if (kept.selectionStart < 0)
                edit->setCursorPosition(kept.cursor);
            else if (kept.cursor == kept.selectionStart)
                edit->setSelection(kept.selectionStart + kept.selectionLength, -kept.selectionLength);
            else
                edit->setSelection(kept.selectionStart, kept.selectionLength);
        }
    }
}

void FormBusy(QWidget *form, bool busy)
{
    if (!form)
        return;
    if (busy) {
        SetMouseBusy(true);
        DisableKeepingFocus(form);
        return;
    }
    // Clicks queued while the window was busy reach it still disabled and are dropped, so an
    // impatient second click acts no more. The message run holds a scope of its own: what it
    // lets through starts no command and closes or redisplays nothing under the caller.
    const QPointer<QWidget> alive = form;
    {
        const BusyScope dropping(form);
        BusyScope::pumpMessages();
    }
    SetMouseBusy(false);
    if (!alive)
        return;
    EnableGivingFocusBack(form);
    if (form != mainWindow())
        form->repaint();
}

void ReadFormDefaults(QWidget *window, const QString &section, const QString &key)
{
    const auto placement = parseFormSize(ReadIni(section, key));
    if (!placement)
        return;
    window->setWindowState(Qt::WindowNoState);
    QRect geometry = window->geometry();
    if (placement->height)
        geometry.setHeight(placement->height / kTwipsPerPixel);
    if (placement->width)
        geometry.setWidth(placement->width / kTwipsPerPixel);
    if (placement->top)
        geometry.moveTop(placement->top / kTwipsPerPixel);
    if (placement->left)
        geometry.moveLeft(placement->left / kTwipsPerPixel);
    window->setGeometry(geometry);
    // A window closed while minimised comes back in its normal placement, never as an icon.
    if (placement->state == 2)
        window->setWindowState(Qt::WindowMaximized);
}

void WriteFormDefaults(const QWidget *window, const QString &section, const QString &key)
{
    const int state = window->isMaximized() ? 2 : window->isMinimized() ? 1 : 0;
    // A maximised or minimised top-level window still knows its normal bounds; they are stored
    // in place of what was stored before (nothing on a first run), so that a restore, or a start
    // where the window system does not maximise, gets the user's size back.
    const bool boundsKnown = state != 0 && window->isWindow() && window->normalGeometry().isValid();
    const QRect g = boundsKnown ? window->normalGeometry() : window->geometry();
    const auto twips = [](int pixels) {
        return int16_t(std::clamp(pixels * kTwipsPerPixel, -32768, 32767));
    };
    const FormPlacement normal{twips(g.height()), twips(g.width()), twips(g.y()), twips(g.x()), 0};
    const QString stored = boundsKnown ? formSizeValue(normal, 0, QString()) : state ? ReadIni(section, key) : QString();
    WriteIni(section, key, formSizeValue(normal, state, stored));
}

QList<QWidget *> loadedForms()
{
    watchShows();
    QList<QWidget *> candidates;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && w->isVisible() && w != mainWindow())
            candidates.append(w);
    }
    if (QWidget *main = mainWindow()) {
        for (QMdiArea *area : main->findChildren<QMdiArea *>()) {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                if (sub->isVisible())
                    candidates.append(sub->widget() ? sub->widget() : sub);
            }
        }
    }
    openingOrder.removeAll(nullptr);
    for (QWidget *w : candidates) {
        if (!openingOrder.contains(w))
            openingOrder.append(w);
    }
    QList<QWidget *> forms;
    if (QWidget *main = mainWindow())
        forms.append(main);
    for (const QPointer<QWidget> &w : openingOrder) {
        if (candidates.contains(w.data()))
            forms.append(w.data());
    }
    return forms;
}

namespace {

// Closes the window (its MDI frame when it has one); true when it went.
void unload(QWidget *form)
{
    QWidget *frame = form;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame = sub;
    frame->close();
}

// The window that refused to close, null when none did. Closing one window can bring another
// back (a chart window that comes to the front shows its toolbox again), so what is loaded is
// looked at afresh after each close; a window that keeps coming back is closed twice at most,
// then left to the program's end.
template <typename Keep>
QWidget *unloadForms(Keep keep)
{
    QList<QPointer<QWidget>> closed;
    for (;;) {
        const QList<QWidget *> forms = loadedForms();
        QWidget *form = nullptr;
        for (qsizetype n = forms.size() - 1; n >= 1 && !form; --n) {
            if (!keep(forms[n]) && closed.count(forms[n]) < 2)
                form = forms[n];
        }
        if (!form)
            return nullptr;
        closed.append(form);
        const QPointer<QWidget> closing = form;
        unload(form);
        if (closing && loadedForms().contains(closing.data()))
            return closing.data();   // the window refused to close
    }
}

} // namespace

bool UnloadChildForms()
{
    return !unloadForms([](QWidget *form) { return form == mainWindow(); });
}

QWidget *UnloadAllFormsExcept(const QWidget *keep)
{
    return unloadForms([keep](QWidget *form) {
        return form == mainWindow() || isMainMenu(form) || form == keep;
    });
}

QString WindowName(const QWidget *form)
{
    if (!form->windowTitle().isEmpty())
        return form->windowTitle();
    const QWidget *frame = form->parentWidget();
    return frame ? frame->windowTitle() : QString();
}

bool RefusedDuringWork(QLabel *hint, QObject *context, const QString &restingText)
{
    if (!BusyScope::isBusy())
        return false;
    if (!hint)
        return true;
    hint->setText(Language::GetString(
        9975, QStringLiteral("Please wait: this command can be chosen once the operation under way has finished.")));
    BusyScope::whenIdle(context, [hint = QPointer<QLabel>(hint), restingText] {
        if (hint)
            hint->setText(restingText);
    });
    return true;
}

} // namespace General

namespace CorvaneGen {

void SetItemData(QComboBox *list, int32_t value)
{
    list->setCurrentIndex(findItemData(comboData(list), value));
}

void SetItemData(QListWidget *list, int32_t value)
{
    list->setCurrentRow(findItemData(listData(list), value));
}

void SetItemText(QComboBox *list, const QString &text)
{
    list->setCurrentIndex(findItemText(comboTexts(list), text));
}

void SetItemText(QListWidget *list, const QString &text)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    list->setCurrentRow(findItemText(texts, text));
}

int32_t GetComboListIndex(const QComboBox *list, bool caseSensitive, const QString *text)
{
    const QString sought = text ? *text : list->currentText().trimmed();
    const auto *searchable = qobject_cast<const SearchableCombo *>(list);
    const bool sorted = searchable && searchable->isSorted();
    return findComboListIndex(comboTexts(list), sorted, caseSensitive, sought);
}

void DisplayMillimeterValue(QLineEdit *textBox, float value, float minimum, float maximum)
{
    textBox->setText(millimeterText(value, minimum, maximum));
}

void DisplayRestriction(QLabel *label)
{
    label->setText(restrictionText());
}

bool OpenLink(const QString &link)
{
    const QUrl url(link.trimmed());
    if (!isOpenableLink(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace CorvaneGen
