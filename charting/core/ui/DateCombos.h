#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The From/To date combo boxes and the format and output-method combo boxes of the import and
// export windows. A SearchableCombo is refreshed after its list changes.
namespace Data {

void LoadDateCombo(QComboBox *combo, bool addLastBullishP);
// "dd-mmm-yyyy" of the choice, or "" (no limit).
QString DetermineDate(const QComboBox *combo);
// Shows a warning and puts the focus on the box concerned when the pair may not be used.
bool ValidateDates(QComboBox *from, QComboBox *to, const QString &fromDate, const QString &toDate);

// formatNames: the loaded formats' names, item k being format id k.
void LoadImportDataFormatCombo(const QStringList &formatNames, QComboBox *combo);
// Names left empty get no entry; the others keep their position as item value.
void LoadExportDataFormatCombo(const QStringList &formatNames, QComboBox *combo);
void LoadExportFileMethodCombo(const QStringList &methods, QComboBox *combo);

} // namespace Data
