#include "charting/analysis/ChartListEntry.h"

ChartListEntry::ChartListEntry(IRSChart &cursor)
    : m_source(cursor.DirectDataSource()), m_status(cursor.GetStatus()),
      m_recordCount(cursor.RecordCount()), m_hard(cursor.IsHardRecord())
{
    for (size_t field = 0; field < m_fields.size(); ++field)
        m_fields[field] = cursor.GetData(int32_t(field));
}

Variant ChartListEntry::GetData(int32_t field)
{
    return field >= 0 && size_t(field) < m_fields.size() ? m_fields[size_t(field)] : Variant();
}
