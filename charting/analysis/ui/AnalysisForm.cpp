#include "charting/analysis/ui/AnalysisForm.h"

#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "platform/searchable/SearchableCombo.h"

#include <QFrame>
#include <QMdiSubWindow>

#include <algorithm>

namespace AnalysisForm {

QRect twips(int left, int top, int width, int height)
{
    return QRect(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

QString text(int id) { return Language::GetString(id, QString()); }

QLabel *label(QWidget *parent, int id, int left, int top, QWidget *buddy, Qt::Alignment align)
{
    auto *l = new QLabel(text(id), parent);
    l->move(left / kTwips, top / kTwips);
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

int selectedIndex(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    return index >= 0 && combo->itemText(index) == combo->currentText() ? index : -1;
}

bool selectedData(const QComboBox *combo, int32_t &value)
{
    const int index = selectedIndex(combo);
    if (index < 0)
        return false;
    value = combo->itemData(index).toInt();
    return true;
}

void selectByData(QComboBox *combo, int32_t value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(QString());
}

void selectByText(QComboBox *combo)
{
    const int index = combo->findText(combo->currentText(), Qt::MatchFixedString);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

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
    auto *item = new QListWidgetItem(entryText, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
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

void closeForm(QWidget *form)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame->close();
    else
        form->close();
}

} // namespace AnalysisForm
