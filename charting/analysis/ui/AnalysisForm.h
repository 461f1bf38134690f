#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class BoxSettingCombo;
class CVNDatabase;
class clsBoxSetting;
class QEvent;
class QPushButton;
class SearchableCombo;
class clsRelStrengthList;

// Layout and list helpers the analysis windows share: places in twips, labels beside their
// controls, searchable pickers, selections by item data and checked pattern lists.
namespace AnalysisForm {

// Twips per pixel: 15 at 96 dots per inch, a little less so that the designed places leave
// room for the larger type of today's desktops.
constexpr int kTwips = 13;

QRect twips(int left, int top, int width, int height);
QString text(int id);

// A label at its place; a right-aligned one ends just before the control it names, so a
// longer text grows to the left instead of running under the control.
QLabel *label(QWidget *parent, int id, int left, int top, QWidget *buddy = nullptr,
              Qt::Alignment align = Qt::AlignLeft);
SearchableCombo *searchable(QWidget *parent, bool sorted, bool limitToList, const QRect &place);

// The program's icon over a bordered box with a shadow, at the window's top left.
void decoration(QWidget *parent, const QRect &shadow, const QRect &border, const QRect &icon);
// A window of fixed size (twips) with a dialog's title bar, its caption text and the icon.
void setUpDialog(QWidget *form, int titleId, int width, int height, const QRect &shadow, const QRect &border,
                 const QRect &icon);

// The window's box setting bound to its picker: its list filled, its text shown, the picker's
// events handled. The chooser goes before the setting.
std::unique_ptr<BoxSettingCombo> bindBoxSetting(clsBoxSetting &setting, SearchableCombo *picker, int32_t type);

// The entry the combo's text stands for; -1 when the text is typed or nothing is chosen.
int selectedIndex(const QComboBox *combo);
// The selected entry's item data into value; false when no entry is selected.
bool selectedData(const QComboBox *combo, int32_t &value);
// Selects the entry with the item value, or leaves the combo without a selection.
void selectByData(QComboBox *combo, int32_t value);
// Selects the entry whose text the combo shows (case ignored); a typed text matching none
// leaves the combo as it is, which counts as no selection.
void selectByText(QComboBox *combo);
// Puts a stored date text into a date picker: the entry of that text, else the text as typed.
void showDateText(QComboBox *combo, const QString &stored);

// Check lists: entries carry their pattern id as item data.
void addCheckEntry(QListWidget *list, const QString &text, int32_t id);
QList<int32_t> checkedIds(const QListWidget *list);
QList<int32_t> entryIds(const QListWidget *list);
void setChecked(QListWidget *list, const QList<int32_t> &ids, bool checked);
void setAllChecked(QListWidget *list, bool checked);

// Closes the window, or the child window frame that holds it.
void closeForm(QWidget *form);

QPushButton *button(QWidget *parent, int id, const QRect &place);
// The program's database file behind the facade; empty without one.
QString databasePath(CVNDatabase &facade);

// Run, Close, Help and Options of the analysis windows: Options opens Tools > Options on its
// pattern-recognition tab (through openOptions when given), Help calls help.
void connectCommonButtons(QWidget *form, QPushButton *run, QPushButton *close, QPushButton *help,
                          QPushButton *options, std::function<void()> onRun, std::function<void()> onHelp,
                          std::function<void(int32_t)> openOptions);

// Enter in a watched control moves the focus on as Tab does; true when the key was used.
bool enterMovesOn(QWidget *form, QEvent *event);

// The selected market average, stored as the window's choice; false when none is selected.
bool selectedMarketAverage(const QComboBox *picker, clsRelStrengthList &list, int32_t &id, QString &code,
                           bool &ownDefault);

} // namespace AnalysisForm
