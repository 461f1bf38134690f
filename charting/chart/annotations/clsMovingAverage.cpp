/*
 * Holds one moving average's settings and moves them to and from its database row. The setters
 * mark it dirty, and Load and a completed Save clear the mark. An id of 0 means it has no row yet,
 * which decides between insert and update in Save and makes Delete do nothing.
 */
#include "charting/chart/annotations/clsMovingAverage.h"

#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"

namespace S = DBSchema::MovingAverages;

void clsMovingAverage::setAverageType(int32_t value)
{
    m_type = value;
    m_dirty = true;
}

void clsMovingAverage::setBoxes(int32_t value)
{
    m_boxes = value;
    m_dirty = true;
}

void clsMovingAverage::setColor(int32_t value)
{
    m_color = value;
    m_dirty = true;
}

void clsMovingAverage::Load(const JetDynaset &rs)
{
    m_id = rs.value(S::nMovingAverageID).toInt();
    m_type = rs.value(S::nType).toInt();
    m_boxes = rs.value(S::nBoxes).toInt();
    m_color = rs.value(S::nColor).toInt();
    m_dirty = false;
}

// A status that holds a value is an error, so each test leaves at the first failure. The dirty
// mark then stays set and a later save can try again. Seek needs the table's index to be selected
// by the caller.
RtStatus clsMovingAverage::Save(JetTable &rs)
{
    int32_t newId = 0;
    if (m_id != 0) {
        if (RtStatus s = rs.Seek({m_id}))
            return s;
        if (rs.NoMatch())
            return RtError::fromNumber(3021);   // no current record
        if (RtStatus s = rs.Edit())
            return s;
    } else {
        if (RtStatus s = rs.AddNew())
            return s;
        // Jet assigns the counter on AddNew, so it can be read before Update.
        newId = rs.value(S::nMovingAverageID).toInt();
    }
    for (const auto &[column, value] : {std::pair{S::nType, m_type}, {S::nBoxes, m_boxes}, {S::nColor, m_color}}) {
        if (RtStatus s = rs.setValue(column, value)) {
            rs.CancelUpdate();
            return s;
        }
    }
    if (RtStatus s = rs.Update()) {
        rs.CancelUpdate();
        return s;
    }
    // The id is the average's only once its row is stored: a refused insert is tried again.
    if (newId != 0)
        m_id = newId;
    m_dirty = false;
    return std::nullopt;
}

RtStatus clsMovingAverage::Delete(JetTable &rs)
{
    if (m_id == 0)
        return std::nullopt;
    if (RtStatus s = rs.Seek({m_id}))
        return s;
    // A row already gone counts as deleted, whereas Save treats it as an error.
    if (rs.NoMatch())
        return std::nullopt;
    return rs.Delete();
}

QString clsMovingAverage::Description() const
{
    // Any type other than Simple gets the second name.
    const QString typeName = m_type == Simple ? Language::GetString(1171) : Language::GetString(1242);
    return Language::GetMessage(1172, {QString::number(m_boxes), typeName});
}
