#pragma once

#include <QString>
#include <QStringList>

// Messages of the maintenance windows and runs from the language table, with their English
// wording when the table lacks the id.
namespace MaintenanceTexts {

// The message of the id with its "[!name]" place-holders filled by the values, numbered by
// their first appearance; the English text filled the same way when the table has no entry.
QString message(int id, const QString &english, const QStringList &values);

} // namespace MaintenanceTexts
