#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRect>
#include <QString>

#include <cstdint>

class SearchableCombo;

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

} // namespace AnalysisForm
