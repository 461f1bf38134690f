#pragma once

#include "charting/database/DBSchema.h"
#include "platform/runtime/RtError.h"

#include <QString>
#include <QVariant>

#include <cstdint>

// One note pinned to a chart box: the box (its column's date, an offset and the box value),
// the text, and where the user placed and sized its text box (0 while never placed). Loaded
// from and saved into a ChartNotes row; works on any recordset with value and setValue.
class clsChartNote
{
public:
    int32_t ChartNoteID() const { return m_chartNoteID; }
    int32_t ColOffset = 0;
    int32_t ControlIndex = 0;   // index of its drawn elements; 0 while not drawn
    int32_t Height = 0;         // twips; 0 none stored
    QString NoteText;
    double NoteDate = 0;        // day number of the box's column
    int32_t NoteIndex = 0;      // number in its clsChartNotes
    float RoundedValue = 0;     // Value on the chart's current box ladder
    float Value = 0;
    int32_t PosColOffset = 0;
    double PosDate = 0;         // 0: the text box was never placed by the user
    float PosPrice = 0;
    int32_t Width = 0;          // twips; 0 none stored

    // Fills the note from the current row.
    template <typename Recordset>
    void Load(const Recordset &rs)
    {
        namespace S = DBSchema::ChartNotes;
        m_chartNoteID = rs.value(S::nChartNoteID).toInt();
        NoteDate = rs.value(S::dteNote).toDouble();
        ColOffset = rs.value(S::nColOffset).toInt();
        Value = rs.value(S::dblValue).toFloat();
        NoteText = rs.value(S::sNote).toString();
        PosDate = rs.value(S::dtePosNote).toDouble();
        PosColOffset = rs.value(S::nPosColOffset).toInt();
        PosPrice = rs.value(S::sngPosPrice).toFloat();
        Width = rs.value(S::nWidth).toInt();
        Height = rs.value(S::nHeight).toInt();
    }

    // Writes the note into the row the caller put into add or edit mode; the caller updates.
    template <typename Recordset>
    RtStatus Save(Recordset &rs)
    {
        namespace S = DBSchema::ChartNotes;
        const auto orNull = [](auto v) { return v == 0 ? QVariant() : QVariant(v); };
        const std::pair<const QString &, QVariant> fields[] = {
            {S::dteNote, NoteDate},
            {S::nColOffset, ColOffset},
            {S::dblValue, double(Value)},
            {S::sNote, NoteText},
            {S::dtePosNote, orNull(PosDate)},
            {S::nPosColOffset, orNull(PosColOffset)},
            {S::sngPosPrice, orNull(PosPrice)},
            {S::nWidth, orNull(Width)},
            {S::nHeight, orNull(Height)},
        };
        for (const auto &[column, value] : fields) {
            if (RtStatus s = rs.setValue(column, value))
                return s;
        }
        m_chartNoteID = rs.value(S::nChartNoteID).toInt();
        return std::nullopt;
    }

private:
    int32_t m_chartNoteID = 0;
};
