/*
 * Reads the file's modification time afresh on each call, as an OLE date.
 */
#include "charting/datasources/outside/TEXTChartInfo.h"

#include "platform/runtime/OleDate.h"

#include <QFileInfo>

double TEXTChartInfo::LastModified()
{
    return OleDate::fromDateTime(QFileInfo(m_path).lastModified());
}
