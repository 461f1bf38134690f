/*
 * Hands each command, arguments and result unchanged, to the clsChartNotes given at construction,
 * so users of IChartNoteCommands need not know that class. No state is kept here besides the
 * reference.
 */
#include "charting/windows/ChartNoteCommands.h"

#include "charting/chart/annotations/clsChartNotes.h"

QString ChartNoteCommands::GetNote(double date, int32_t columnOffset, double value, int32_t noteIndex)
{
    return m_notes.GetNote(date, columnOffset, value, noteIndex);
}

int32_t ChartNoteCommands::GetNoteIndex(double date, int32_t columnOffset, double value)
{
    return m_notes.GetNoteIndex(date, columnOffset, value);
}

bool ChartNoteCommands::NoteExists(double date, int32_t columnOffset, double value)
{
    return m_notes.NoteExists(date, columnOffset, value);
}

// The result is passed on as it came; a caller that gets false has to deal with it, since nothing
// is reported here.
bool ChartNoteCommands::SaveNote(double date, int32_t columnOffset, double value, int32_t noteIndex,
                                 const QString &text)
{
    return m_notes.SaveNote(date, columnOffset, value, noteIndex, text);
}

void ChartNoteCommands::DeleteNote(double date, int32_t columnOffset, double value, int32_t noteIndex)
{
    m_notes.DeleteNote(date, columnOffset, value, noteIndex);
}

void ChartNoteCommands::SaveNoteAppearance(int32_t noteIndex)
{
    m_notes.SaveNoteAppearance(noteIndex);
}

// Editing and resizing come as pairs of calls. The first names the note, the closing one takes no
// argument, and nothing here remembers which note was meant.
void ChartNoteCommands::EditNoteBegin(double date, int32_t columnOffset, double value, int32_t noteIndex)
{
    m_notes.EditNoteBegin(date, columnOffset, value, noteIndex);
}

void ChartNoteCommands::EditNoteEnd()
{
    m_notes.EditNoteEnd();
}

void ChartNoteCommands::ResizeNoteStart(int32_t noteIndex)
{
    m_notes.ResizeNoteStart(noteIndex);
}

void ChartNoteCommands::ResizeNoteEnd()
{
    m_notes.ResizeNoteEnd();
}

void ChartNoteCommands::NotePositionChanged(int32_t noteIndex)
{
    m_notes.NotePositionChanged(noteIndex);
}
