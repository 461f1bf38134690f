#include "charting/core/ui/DateCombos.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/DatePeriods.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "platform/searchable/SearchableCombo.h"

#include <QComboBox>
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
    if (combo->isEditable())
        combo->setEditText(QString::fromUtf16(kTypedEntryText));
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
