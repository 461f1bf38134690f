#pragma once

#include "charting/chart/BoxSettingChooser.h"

#include <QObject>

class clsBoxSetting;
class SearchableCombo;

// A box-setting chooser: a searchable combo box whose entries are the chart's own default, the
// default, the grid papers and the recent box settings. It fills and shows the setting bound to
// it and, while the setting's HandleEvents is on, applies what the user picks or types. Typed
// text is never matched to an entry by the combo itself: the setting's parser reads it.
class BoxSettingCombo : public QObject, public BoxSettingChooser
{
    Q_OBJECT

public:
    // Item data of the two default entries.
    static constexpr int32_t DefaultEntry = -1;
    static constexpr int32_t ChartsOwnDefaultEntry = -2;

    explicit BoxSettingCombo(SearchableCombo *combo);

    SearchableCombo *combo() const { return m_combo; }

    int count() const override;
    QString itemText(int index) const override;
    int32_t itemData(int index) const override;

    // Binds the setting (and its default setting object) to this chooser; the chooser acts for
    // the setting on the user's events and reloads it when the recent list grows.
    void Initialise(clsBoxSetting &setting, int32_t vnType, bool vbDefaultObject,
                    bool vbIncludeChartsOwnDefault);
    // BoundCombo (set) after a Copy: binds the setting and its default setting object.
    void Bind(clsBoxSetting &setting);
    clsBoxSetting *boxSetting() const { return m_setting; }

    // The user changed the text since the chooser last showed a setting.
    bool changed() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

    // The chooser a setting is bound to, when it is one of these.
    static BoxSettingCombo *of(const clsBoxSetting &setting);

    static void LoadCombo(clsBoxSetting &setting, bool vbSetText);
    static void SetText(const clsBoxSetting &setting);
    static bool ComboChanged(clsBoxSetting &setting);
    static void UpdateDefault(const clsBoxSetting &setting);
    // A new default setting object (a changed Options row or grid paper shows), then a reload.
    static void Refresh(clsBoxSetting &setting);

    // Makes every read or stored box setting feed the recent list; a new text reloads the
    // chooser of the setting and tells the other windows (refresh message 4).
    static void installRecentListHook();

Q_SIGNALS:
    // For windows that apply the text themselves (HandleEvents off).
    void itemSelected();
    void enterPressed();
    void lostFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onItemSelected();
    void moveFocusOn();

    SearchableCombo *m_combo;
    clsBoxSetting *m_setting = nullptr;
    bool m_changed = false;
    bool m_inChange = false;
};
