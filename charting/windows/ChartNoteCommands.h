/*
 * Declares the adapter through which the window's code reaches a chart model's notes by the
 * IChartNoteCommands interface.
 */
#pragma once

#include "charting/windows/IChartNoteCommands.h"

class clsChartNotes;

// The note commands over a chart model's notes.
class ChartNoteCommands : public IChartNoteCommands
{
public:
    // Explicit, so that a notes object is not turned into a commands object unnoticed.
    explicit ChartNoteCommands(clsChartNotes &notes) : m_notes(notes) {}

    QString GetNote(double date, int32_t columnOffset, double value, int32_t noteIndex) override;
    int32_t GetNoteIndex(double date, int32_t columnOffset, double value) override;
    bool NoteExists(double date, int32_t columnOffset, double value) override;
    bool SaveNote(double date, int32_t columnOffset, double value, int32_t noteIndex,
                  const QString &text) override;
    void DeleteNote(double date, int32_t columnOffset, double value, int32_t noteIndex) override;
    void EditNoteBegin(double date, int32_t columnOffset, double value, int32_t noteIndex) override;
    void EditNoteEnd() override;
    void ResizeNoteStart(int32_t noteIndex) override;
    void ResizeNoteEnd() override;
    void NotePositionChanged(int32_t noteIndex) override;
    void SaveNoteAppearance(int32_t noteIndex) override;

private:
    // Not owned: the notes must live as long as calls are made. A reference cannot be set anew, so
    // another chart needs another object.
    clsChartNotes &m_notes;
};
