/*
 * Gives the text Language has for a message number or, when that is empty, the English text with
 * its [!Name] place-holders filled from the values in order of appearance.
 */
#include "charting/maintenance/MaintenanceTexts.h"

#include "charting/core/Language.h"

namespace MaintenanceTexts {

QString message(int id, const QString &english, const QStringList &values)
{
    const QString text = Language::GetMessage(id, values);
    if (!text.isEmpty())
        return text;
    // Each distinct place-holder takes the next value, every occurrence of it replaced.
    QString result = english;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype start = result.indexOf(QStringLiteral("[!"), from);
        if (start < 0)
            break;
        const qsizetype end = result.indexOf(u']', start);
        if (end < 0)
            break;
        const QString token = result.mid(start, end - start + 1);
        result.replace(token, value);
        // The search goes on behind the inserted value, so brackets inside it are not taken for a
        // place-holder.
        from = start + value.size();
    }
    return result;
}

} // namespace MaintenanceTexts
