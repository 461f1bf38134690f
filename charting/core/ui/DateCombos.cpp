#include "charting/core/ui/DateCombos.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "platform/searchable/SearchableCombo.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

namespace {

void refresh(QComboBox *combo)
{
    if (auto *searchable = qobject_cast<SearchableCombo *>(combo))
        searchable->refreshList();
}

// A selected entry is one whose text the box still shows; typing over it leaves none.
Data::ComboChoice choiceOf(const QComboBox *combo)
{
    Data::ComboChoice choice;
    choice.text = combo->currentText();
    const int index = combo->currentIndex();
    if (index >= 0 && combo->itemText(index) == combo->currentText()) {
        choice.itemValue = combo->itemData(index).toInt();
        choice.entryText = combo->itemText(index);
    }
    return choice;
}

// The "__/__/__" a date box shows is a placeholder: the first key typed over it replaces it
// rather than going in front of it, and a click into it selects it whole.
class PlaceholderReplacer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit || edit->text() != QString::fromUtf16(Data::kTypedEntryText))
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint()
                                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (typing || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                edit->selectAll();
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) {
            edit->selectAll();
        }
        return false;
    }
};

void replacePlaceholderWhenTyping(QComboBox *combo)
{
    QLineEdit *edit = combo->lineEdit();
    const char *const installed = "placeholderReplacer";
    if (!edit || edit->property(installed).toBool())
        return;
    edit->setProperty(installed, true);
    edit->installEventFilter(new PlaceholderReplacer(edit));
}

} // namespace

namespace Data {

void LoadDateCombo(QComboBox *combo, bool addLastBullishP)
{
    combo->addItem(QString::fromUtf16(kTypedEntryText), kTypedDate);
    for (const PeriodEntry &entry : kPeriods) {
        if (entry.itemValue == kLastBullishPDate && !addLastBullishP)
            continue;
        combo->addItem(Language::GetString(entry.textId, QString::fromUtf16(entry.english)),
                       entry.itemValue);
    }
    if (combo->isEditable()) {
        combo->setEditText(QString::fromUtf16(kTypedEntryText));
        replacePlaceholderWhenTyping(combo);
    }
    refresh(combo);
}

QString DetermineDate(const QComboBox *combo)
{
    const ComboChoice choice = choiceOf(combo);
    return determineDate(choice.itemValue, choice.text);
}

bool ValidateDates(QComboBox *from, QComboBox *to, const QString &fromDate, const QString &toDate)
{
    const auto problem = checkDates(choiceOf(from), choiceOf(to), fromDate, toDate);
    if (!problem)
        return true;
    QMessageBox::warning(from->window(), problem->title, problem->text);
    (problem->from ? from : to)->setFocus();
    return false;
}

void LoadImportDataFormatCombo(const QStringList &formatNames, QComboBox *combo)
{
    const QString remembered = combo->currentText();
    combo->clear();
    for (qsizetype k = 0; k < formatNames.size(); ++k)
        combo->addItem(formatNames[k], int(k + 1));
    refresh(combo);
    if (!remembered.isEmpty())
        combo->setCurrentIndex(CorvaneGen::GetComboListIndex(combo, false, &remembered));
}

void LoadExportDataFormatCombo(const QStringList &formatNames, QComboBox *combo)
{
    const QString remembered = combo->currentText();
    combo->clear();
    for (qsizetype k = 0; k < formatNames.size(); ++k) {
        if (!formatNames[k].isEmpty())
            combo->addItem(formatNames[k], int(k + 1));
    }
    if (!remembered.isEmpty())
        combo->setCurrentIndex(CorvaneGen::GetComboListIndex(combo, false, &remembered));
}

void LoadExportFileMethodCombo(const QStringList &methods, QComboBox *combo)
{
    combo->clear();
    for (qsizetype k = 0; k < methods.size(); ++k)
        combo->addItem(methods[k], int(k + 1));
}

} // namespace Data
