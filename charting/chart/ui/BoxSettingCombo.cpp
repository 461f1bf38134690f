/*
 * Couples a searchable combo box to a box setting in both directions. LoadCombo fills the list
 * from the store and the recent list, SetText shows the setting, and ComboChanged hands the
 * current text to the setting's parser and shows the result. The static functions find their combo
 * through the setting's bound chooser and leave the display alone when there is none. User events
 * arrive through the event filter and onItemSelected; m_changed records that there is something to
 * apply, and m_inChange keeps a focus change during ComboChanged from applying it twice.
 */
#include "charting/chart/ui/BoxSettingCombo.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/ui/BoxScaleRefresh.h"
#include "charting/chart/ui/BoxSettingRecentList.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "platform/searchable/SearchableCombo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

// The combo is also the QObject parent, so this object is deleted together with it.
BoxSettingCombo::BoxSettingCombo(SearchableCombo *combo) : QObject(combo), m_combo(combo)
{
    m_combo->installEventFilter(this);
    // textEdited reports typing but not setText or setEditText, so a text filled in by the code
    // does not count as a change.
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_changed = true; });
    connect(m_combo, &SearchableCombo::itemSelected, this, &BoxSettingCombo::onItemSelected);
}

int BoxSettingCombo::count() const
{
    return m_combo->count();
}

QString BoxSettingCombo::itemText(int index) const
{
    return m_combo->itemText(index);
}

int32_t BoxSettingCombo::itemData(int index) const
{
    return m_combo->entryData(index);
}

void BoxSettingCombo::Initialise(clsBoxSetting &setting, int32_t vnType, bool vbDefaultObject,
                                 bool vbIncludeChartsOwnDefault)
{
    setting.Initialise(vnType, this, vbDefaultObject, vbIncludeChartsOwnDefault);
    m_setting = &setting;
}

void BoxSettingCombo::Bind(clsBoxSetting &setting)
{
    setting.setBoundCombo(this);
    // The default object gets the same chooser, because the recent-list hook may be called with
    // either object and finds the combo through it.
    if (!setting.isDefaultObject() && setting.DefaultBoxSetting())
        setting.DefaultBoxSetting()->setBoundCombo(this);
    m_setting = &setting;
}

BoxSettingCombo *BoxSettingCombo::of(const clsBoxSetting &setting)
{
    return dynamic_cast<BoxSettingCombo *>(setting.BoundCombo());
}

void BoxSettingCombo::LoadCombo(clsBoxSetting &setting, bool vbSetText)
{
    BoxSettingCombo *chooser = of(setting);
    if (!chooser)
        return;
    SearchableCombo *cbo = chooser->m_combo;
    // The shown text is saved before the entries are cleared and put back after the list has been
    // rebuilt.
    const QString kept = cbo->currentText();
    cbo->clearEntries();

    ErrorScope err(QStringLiteral("clsBoxSetting.LoadCombo"));
    std::vector<GridPaperRecord> rows;
    BoxScaleStore *store = BoxScaleStore::current();
    // Without a store, or when the read fails, the list still gets its default entries and the
    // recent texts.
    if (store && err.step(10, [&] { return store->readGridPapers(rows); })) {
        for (const GridPaperRecord &row : rows)
            cbo->addEntry(row.sName, row.nGridPaperID);
    }
    const QSignalBlocker block(cbo);
    if (!setting.isDefaultObject() && setting.DefaultBoxSetting()) {
        // The grid paper entries are in, so a grid-paper default reads as its name.
        const QString text = setting.DefaultBoxSetting()->Text();
        // Both default entries go in at position 0, so the one inserted later ends up first:
        // chart's own default, default, grid papers, recent texts.
        cbo->insertItem(0, Language::GetMessage(445, {text}), QVariant::fromValue(DefaultEntry));
    }
    if (setting.includeChartsOwnDefault()) {
        cbo->insertItem(0, Language::GetString(585, QStringLiteral("(Chart's Own Default)")),
                        QVariant::fromValue(ChartsOwnDefaultEntry));
    }
    for (const QString &text : BoxSettingRecentList::GetRecentBoxSettingList(true))
        cbo->addEntry(text, 0);
    cbo->setCurrentIndex(-1);
    // The list is taken over first: taking it over shows the selection's text, and the
    // setting's own text must stand after it.
    cbo->refreshList();
    cbo->setEditText(kept);
    if (vbSetText) {
        // A text that no longer reads as a setting silently becomes the default.
        setting.SetValue(kept, false);
        SetText(setting);
    }
}

void BoxSettingCombo::SetText(const clsBoxSetting &setting)
{
    BoxSettingCombo *chooser = of(setting);
    if (!chooser)
        return;
    QString text;
    int index = -1;
    setting.GetTextOrIndex(text, index);
    const QSignalBlocker block(chooser->m_combo);
    // An index wins over a text. When the setting gives neither, the shown text stays, but
    // m_changed is cleared all the same.
    if (index >= 0) {
        chooser->m_combo->setCurrentIndex(index);
        chooser->m_combo->setEditText(chooser->m_combo->itemText(index));
    } else if (!text.isEmpty()) {
        chooser->m_combo->setCurrentIndex(-1);
        chooser->m_combo->setEditText(text);
    }
    chooser->m_changed = false;
}

bool BoxSettingCombo::ComboChanged(clsBoxSetting &setting)
{
    BoxSettingCombo *chooser = of(setting);
    if (!chooser)
        return false;
    // SetValue with validation may move the focus away. The event filter sees m_inChange and does
    // not start a second ComboChanged.
    chooser->m_inChange = true;
    const bool accepted = setting.SetValue(chooser->m_combo->currentText(), true);
    SetText(setting);
    // After a refusal the whole text is selected, so the next key typed replaces it.
    if (!accepted) {
        QLineEdit *edit = chooser->m_combo->lineEdit();
        edit->setSelection(0, static_cast<int>(edit->text().size()));
        chooser->m_combo->setFocus();
        chooser->m_changed = false;
    }
    chooser->m_inChange = false;
    return accepted;
}

void BoxSettingCombo::UpdateDefault(const clsBoxSetting &setting)
{
    BoxSettingCombo *chooser = of(setting);
    if (!chooser || !setting.DefaultBoxSetting())
        return;
    // The entry is found by its data because its position varies: 0 on its own, 1 below the
    // chart's own default.
    const int index = chooser->m_combo->findEntryData(DefaultEntry);
    if (index >= 0)
        chooser->m_combo->setItemText(index,
                                      Language::GetMessage(445, {setting.DefaultBoxSetting()->Text()}));
}

void BoxSettingCombo::Refresh(clsBoxSetting &setting)
{
    BoxSettingCombo *chooser = of(setting);
    if (!setting.isDefaultObject()) {
        // Initialise runs again with the setting's present type and options; the HandleEvents
        // switch is carried across it.
        const bool handleEvents = setting.HandleEvents();
        setting.Initialise(setting.BoxSettingType(), setting.BoundCombo(), false,
                           setting.includeChartsOwnDefault());
        setting.setHandleEvents(handleEvents);
    }
    if (chooser)
        LoadCombo(setting, true);
}

void BoxSettingCombo::installRecentListHook()
{
    clsBoxSetting::setRecentListHook([](const clsBoxSetting &setting) {
        QString added;
        // A text that merely moved to the front ends here, so the reload and the broadcast follow
        // new texts only.
        if (!BoxSettingRecentList::UpdateRecentBoxSettingList(setting, &added))
            return;
        BoxSettingCombo *chooser = of(setting);
        if (!chooser)
            return;
        chooser->m_combo->addEntry(added, 0);
        // A default setting object shares the chooser of its setting: the setting refills it,
        // so the default entries stay.
        if (chooser->m_setting)
            LoadCombo(*chooser->m_setting, true);
        BoxScaleRefresh::RefreshForms(BoxScaleRefresh::RefreshGridPapers, nullptr);
    });
}

void BoxSettingCombo::onItemSelected()
{
    // With HandleEvents on, ComboChanged clears the flag again through SetText. With it off, the
    // flag stays set for the window to read.
    m_changed = true;
    if (m_setting && m_setting->HandleEvents())
        ComboChanged(*m_setting);
    else
        Q_EMIT itemSelected();
}

void BoxSettingCombo::moveFocusOn()
{
    // This key passes through the object's own filter, which lets keys other than Return and Enter
    // go on to the combo. The focus-out that follows an accepted text finds m_changed off and
    // applies nothing.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(m_combo, &tab);
}

bool BoxSettingCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_combo)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (!m_setting || !m_setting->HandleEvents()) {
            Q_EMIT enterPressed();
            return true;
        }
        bool answer = true;
        if (m_changed)
            answer = ComboChanged(*m_setting);
        // A refused text keeps the focus in the chooser.
        if (answer)
            moveFocusOn();
        // The key is swallowed whether or not the text was accepted, so Enter does not go on to a
        // dialog's default button.
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // The combo's own focus-out would match the typed text to an entry: only the line
        // edit hears of it.
        QApplication::sendEvent(m_combo->lineEdit(), event);
        m_combo->update();
        if (m_inChange)
            return true;
        if (!m_setting || !m_setting->HandleEvents())
            Q_EMIT lostFocus();
        else if (m_changed)
            ComboChanged(*m_setting);
        return true;
    }
    return false;
}
