/*
 * Gives the lines and the notes the same host pointer, which is null by default.
 */
#include "charting/chart/annotations/ChartAnnotations.h"

#include "platform/jet/JetDatabase.h"

ChartAnnotations::ChartAnnotations(const QString &databasePath, std::shared_ptr<JetDatabase> facadeDb,
                                   IAnnotationHost *host)
    : m_lines(databasePath, host), m_notes(std::move(facadeDb), host)
{
}
