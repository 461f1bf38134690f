/*
 * Turns values and day numbers into log text and passes finished lines to the session log. The
 * logging switch is read afresh by enabled(); write does not consult it.
 */
#include "charting/chart/annotations/AnnotationLog.h"

#include "charting/chart/ChartModelOptions.h"
#include "charting/core/Utilities.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

#include <cmath>

namespace AnnotationLog {

bool enabled()
{
    return ChartModelOptions::current().bDebugLogging;
}

QString text(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Seven digits for a float hide its widening to double: 0.1f gives 0.1, not
        // 0.100000001490116.
        return QLocale().toString(value.toDouble(), 'g', value.typeId() == QMetaType::Float ? 7 : 15);
    default:
        return value.toString();
    }
}

QString dateText(const QVariant &dayNumber)
{
    if (dayNumber.isNull())
        return {};
    const double day = dayNumber.toDouble();
    // A fraction is a time of day: 45000.5 prints with a time, 45000 without.
    if (day != std::floor(day))
        return QLocale().toString(OleDate::toDateTime(day), QLocale::ShortFormat);
    return QLocale().toString(OleDate::toDate(day), QLocale::ShortFormat);
}

void write(const QString &line)
{
    Utilities::PrintLogFileMessage(line);
}

} // namespace AnnotationLog
