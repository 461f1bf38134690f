#pragma once

#include <QSize>
#include <QString>

#include <cstdint>

// The notes of the chart a control shows, as the control's note commands use them. A box is
// addressed by its column's date and offset and its value; a note index of -1 finds the note
// from the box. The editing, resizing and showing of note text boxes belong to the notes.
class IChartNoteCommands
{
public:
    virtual ~IChartNoteCommands() = default;
    virtual QString GetNote(double date, int32_t columnOffset, double value, int32_t noteIndex) = 0;
    virtual int32_t GetNoteIndex(double date, int32_t columnOffset, double value) = 0;
    virtual bool NoteExists(double date, int32_t columnOffset, double value) = 0;
    // False when a typed text could not be stored.
    virtual bool SaveNote(double date, int32_t columnOffset, double value, int32_t noteIndex,
                          const QString &text) = 0;
    virtual void DeleteNote(double date, int32_t columnOffset, double value, int32_t noteIndex) = 0;
    // While a note is edited its text box and connector are hidden (notes always displayed).
    virtual void EditNoteBegin(double date, int32_t columnOffset, double value, int32_t noteIndex) = 0;
    virtual void EditNoteEnd() = 0;
    // Grab handles around a note's text box, and their removal.
    virtual void ResizeNoteStart(int32_t noteIndex) = 0;
    virtual void ResizeNoteEnd() = 0;
    // After a note's text box moved: its connector follows, and its place and size are stored.
    virtual void NotePositionChanged(int32_t noteIndex) = 0;
    virtual void SaveNoteAppearance(int32_t noteIndex) = 0;
};

// The note editor window: one editor, opened modeless beside the box and read when it saves.
class INoteEditor
{
public:
    virtual ~INoteEditor() = default;
    // Loads the editor (with its stored size) and answers that size in twips.
    virtual QSize Load() = 0;
    // Places the editor at screen twips, gives it the text and shows it.
    virtual void Open(const QString &text, int32_t left, int32_t top) = 0;
    virtual QString Note() const = 0;
    virtual void Unload() = 0;
};
