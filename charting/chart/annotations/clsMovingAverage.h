#pragma once

#include "platform/runtime/RtError.h"

#include <QString>

#include <cstdint>

class JetDynaset;
class JetTable;

// One moving-average overlay of the list every chart draws: the kind of average, the columns
// averaged and the line's colour, stored as a row of MovingAverages.
class clsMovingAverage
{
public:
    enum Type : int32_t { Simple = 1, Exponential = 2 };

    int32_t AverageType() const { return m_type; }
    void setAverageType(int32_t value);
    int32_t Boxes() const { return m_boxes; }
    void setBoxes(int32_t value);
    int32_t Color() const { return m_color; }   // 0x00BBGGRR
    void setColor(int32_t value);
    // Changed since it was loaded or stored (any assignment counts).
    bool Dirty() const { return m_dirty; }

    // From the current row of a query over MovingAverages.
    void Load(const JetDynaset &rs);
    // Into its row of the table opened on PrimaryKey: the row of its id, or a new row whose
    // counter becomes the id. A missing row is an error and nothing is written.
    RtStatus Save(JetTable &rs);
    // Deletes its row when it has one; the id stays.
    RtStatus Delete(JetTable &rs);
    // Its line in the chart toolbox's list.
    QString Description() const;

    int32_t id() const { return m_id; }

private:
    int32_t m_id = 0;
    int32_t m_type = Simple;
    int32_t m_boxes = 10;
    int32_t m_color = 0;
    bool m_dirty = false;
};
