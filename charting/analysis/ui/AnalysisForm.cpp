/*
 * Builds and reads the controls that the analysis windows have in common. Places come in as twips
 * and are turned into pixels, and captions are looked up by text id. A combo counts as having a
 * selection only while its text equals that of its current entry; selectedIndex makes this test,
 * and selectedData and selectedMarketAverage rely on it. Check lists carry a pattern id under
 * Qt::UserRole, written by addCheckEntry and read back by the functions that collect or tick
 * entries. Widgets created here belong to their Qt parent, while the box-setting chooser is owned
 * by the caller.
 */
#include "charting/analysis/ui/AnalysisForm.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsRelStrengthList.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/frmOptions.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "platform/searchable/SearchableCombo.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>

namespace AnalysisForm {

// Integer division drops the fraction of each value on its own: twips(120, 240, 1335, 375) gives x
// 9, y 18, width 102 and height 28.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

QString text(int id) { return Language::GetString(id, QString()); }

// For right alignment the buddy must already be at its final place, because its x decides where
// the label ends. With the buddy at 120 and a label 90 wide, the right edge is 116 and the label
// starts at 26. The start is never left of 0. Without a buddy the label stays at the given left,
// whatever the alignment.
QLabel *label(QWidget *parent, int id, int left, int top, QWidget *buddy, Qt::Alignment align)
{
    auto *l = new QLabel(text(id), parent);
    l->move(left / kTwips, top / kTwips);
    // The size must follow the text before the width is used below.
    l->adjustSize();
    if (buddy)
        l->setBuddy(buddy);
    if ((align & Qt::AlignRight) && buddy) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int right = buddy->x() - 4;
        l->move(std::max(0, right - l->width()), l->y());
    }
    return l;
}

SearchableCombo *searchable(QWidget *parent, bool sorted, bool limitToList, const QRect &place)
{
    auto *combo = new SearchableCombo(parent);
    combo->setSorted(sorted);
    combo->setLimitToList(limitToList);
    combo->setGeometry(place);
    return combo;
}

void decoration(QWidget *parent, const QRect &shadowPlace, const QRect &borderPlace,
                const QRect &iconPlace)
{
    // Siblings created later are stacked above earlier ones, so this order puts the shadow at the
    // back and the icon in front. A plain frame paints its background role only with auto-fill on.
    auto *shadow = new QFrame(parent);
    shadow->setGeometry(shadowPlace);
    shadow->setAutoFillBackground(true);
    shadow->setBackgroundRole(QPalette::Dark);
    auto *border = new QFrame(parent);
    border->setFrameShape(QFrame::Box);
    border->setAutoFillBackground(true);
    border->setGeometry(borderPlace);
    auto *icon = new QLabel(parent);
    icon->setGeometry(iconPlace);
    // The program's icon is the main window's; the analysis windows have none of their own.
    const QWidget *main = General::mainWindow();
    icon->setPixmap((main ? main->windowIcon() : parent->windowIcon()).pixmap(32, 32));
}

void setUpDialog(QWidget *form, int titleId, int width, int height, const QRect &shadow, const QRect &border,
                 const QRect &icon)
{
    form->setWindowTitle(text(titleId));
    // CustomizeWindowHint drops the default title-bar hints, leaving just the title and the close
    // button. Changing window flags hides a visible widget, so this belongs before the form is
    // shown.
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(width / kTwips, height / kTwips);
    decoration(form, shadow, border, icon);
}

std::unique_ptr<BoxSettingCombo> bindBoxSetting(clsBoxSetting &setting, SearchableCombo *picker, int32_t type)
{
    auto chooser = std::make_unique<BoxSettingCombo>(picker);
    chooser->Initialise(setting, type, false, true);
    BoxSettingCombo::LoadCombo(setting, false);
    BoxSettingCombo::SetText(setting);
    // Events are switched on only after the list and text are in place, so that filling them is
    // not handled as a choice by the user. The changed flag is cleared last for the same reason.
    setting.setHandleEvents(true);
    chooser->setChanged(false);
    return chooser;
}

// Typing into an editable combo can leave currentIndex on the earlier entry, so the texts are
// compared too: with "Weekly" current and "Week" typed the answer is -1. The comparison is
// case-sensitive.
int selectedIndex(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    return index >= 0 && combo->itemText(index) == combo->currentText() ? index : -1;
}

// On false, value keeps what the caller had in it.
bool selectedData(const QComboBox *combo, int32_t &value)
{
    const int index = selectedIndex(combo);
    if (index < 0)
        return false;
    value = combo->itemData(index).toInt();
    return true;
}

// findData answers -1 for an unknown value, and passing that on clears the selection. The edit
// text is emptied as well so that no typed text remains.
void selectByData(QComboBox *combo, int32_t value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(QString());
}

// Selecting the entry also replaces the typed text with the entry's own spelling, so "weekly"
// becomes "Weekly" and then passes the exact comparison in selectedIndex.
void selectByText(QComboBox *combo)
{
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// An empty text that matches no entry leaves the picker unchanged.
void showDateText(QComboBox *combo, const QString &stored)
{
    const int index = combo->findText(stored, Qt::MatchFixedString);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (!stored.isEmpty())
        combo->setEditText(stored);
}

void addCheckEntry(QListWidget *list, const QString &entryText, int32_t id)
{
    // Constructing the item with the list as parent already appends it, so there is no separate
    // add.
    auto *item = new QListWidgetItem(entryText, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // An item shows its check box only once a check state has been set; the checkable flag alone
    // is not enough.
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, id);
}

QList<int32_t> checkedIds(const QListWidget *list)
{
    QList<int32_t> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids << list->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

QList<int32_t> entryIds(const QListWidget *list)
{
    QList<int32_t> ids;
    for (int i = 0; i < list->count(); ++i)
        ids << list->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

// Entries whose id is not in ids keep their state, so replacing a selection means clearing all
// entries first. Resetting the current row leaves no entry marked as current.
void setChecked(QListWidget *list, const QList<int32_t> &ids, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        if (ids.contains(list->item(i)->data(Qt::UserRole).toInt()))
            list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    list->setCurrentRow(-1);
}

void setAllChecked(QListWidget *list, bool checked)
{
    setChecked(list, entryIds(list), checked);
}

QPushButton *button(QWidget *parent, int id, const QRect &place)
{
    auto *b = new QPushButton(text(id), parent);
    b->setGeometry(place);
    // In a QDialog push buttons are auto-default and Enter could press one; switching that off
    // leaves Enter free to move the focus.
    b->setAutoDefault(false);
    return b;
}

QString databasePath(CVNDatabase &facade)
{
    return facade.Database() ? facade.Database()->path() : QString();
}

// The form is the context object of these connections, so they end with it. onRun must hold a
// function, since it is connected without the empty check that onHelp and openOptions get.
void connectCommonButtons(QWidget *form, QPushButton *run, QPushButton *close, QPushButton *help,
                          QPushButton *options, std::function<void()> onRun, std::function<void()> onHelp,
                          std::function<void(int32_t)> openOptions)
{
    constexpr int32_t kPatternTab = 2;
    QObject::connect(run, &QPushButton::clicked, form, std::move(onRun));
    QObject::connect(close, &QPushButton::clicked, form, [form] { closeForm(form); });
    QObject::connect(help, &QPushButton::clicked, form, [onHelp = std::move(onHelp)] {
        if (onHelp)
            onHelp();
    });
    QObject::connect(options, &QPushButton::clicked, form, [form, openOptions = std::move(openOptions)] {
        if (openOptions) {
            openOptions(kPatternTab);
            return;
        }
        clsCVNOptions *current = clsCVNOptions::current();
        if (!current)
            return;
        // The busy state covers only building the dialog and ends before exec, which blocks until
        // the user closes it.
        General::FormBusy(form, true);
        frmOptions dialog(*current, form);
        dialog.ShowTab(kPatternTab);
        General::FormBusy(form, false);
        dialog.exec();
    });
}

// Handles both the main Enter key and the keypad's. The key counts as used even when no control of
// the form has the focus.
bool enterMovesOn(QWidget *form, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The key becomes a Tab key press, which moves the focus as Tab does.
    if (QWidget *focused = form->focusWidget()) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // sendEvent delivers before it returns, so an event on the stack is enough.
        QCoreApplication::sendEvent(focused, &tab);
    }
    return true;
}

// The selection is tested first, so a typed text is never stored as the choice; on false the three
// outputs stay untouched.
bool selectedMarketAverage(const QComboBox *picker, clsRelStrengthList &list, int32_t &id, QString &code,
                           bool &ownDefault)
{
    if (selectedIndex(picker) < 0)
        return false;
    list.GetSelectedChart(id, code, true, ownDefault);
    return true;
}

void closeForm(QWidget *form)
{
    // In an MDI area the form sits inside a frame of its own, and closing that frame closes the
    // form with it.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame->close();
    else
        form->close();
}

} // namespace AnalysisForm
