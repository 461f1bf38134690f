#pragma once

#include "charting/chart/annotations/clsChartNote.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class IAnnotationHost;
class IChartLookup;
class INotePage;
class INoteView;
class JetDatabase;
class clsChart;

// The notes of one chart model, stored per chart (and per market average on a relative-
// strength chart) in ChartNotes on the data facade's connection. Notes are numbered 1 to n as
// loaded and onwards as added; numbers are not reused until the next unload, so a deletion
// leaves a gap. A note is found by its box (column date, offset, value) or by its number;
// a number of -1 in an argument means "find it by the box", 0 no note.
class clsChartNotes
{
public:
    explicit clsChartNotes(std::shared_ptr<JetDatabase> db = {}, IAnnotationHost *host = nullptr);
    ~clsChartNotes();
    clsChartNotes(const clsChartNotes &) = delete;
    clsChartNotes &operator=(const clsChartNotes &) = delete;

    void setDatabase(std::shared_ptr<JetDatabase> db) { m_db = std::move(db); }
    void setHost(IAnnotationHost *host) { m_host = host; }

    // Binds the notes to one display. vRSChartID: Null for a main chart, the market
    // average's hard id, or -1 while it has none.
    void Initialise(INoteView *view, int32_t nChartID, const QVariant &vRSChartID, const IChartLookup *lookup,
                    const clsChart *chart, int32_t nRSIndex);
    // A view about to go takes its notes off first; the notes then draw nowhere.
    void DetachView(const INoteView *view);
    // Reloads and draws every note of the bound chart.
    void LoadNotes();
    // Takes every note's elements off and empties the collection; the rows stay.
    void UnloadNotes();

    int32_t GetNoteIndex(double dteNote, int32_t nColOffset, double dblValue) const;
    bool NoteExists(double dteNote, int32_t nColOffset, double dblValue) const;
    QString GetNote(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex);
    int32_t NoteCount() const { return static_cast<int32_t>(m_notes.size()); }

    // A new note, a changed text, or with an empty text the note deleted.
    // False when a typed text could not be stored (the chart has no own-database id).
    bool SaveNote(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex, const QString &sNote);
    // Stores where the note's text box stands and how large it is.
    void SaveNoteAppearance(int32_t nNoteIndex);
    void DeleteNote(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex);
    void DeleteAllNotes();
    // Hides the text box and line of the note about to be edited (-1 finds it by its box),
    // and shows them again when the edit ends, unless saving an empty text deleted it.
    void EditNoteBegin(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex);
    void EditNoteEnd();
    // Points the note's line at its text box's new place; the caller stores the place.
    void NotePositionChanged(int32_t nNoteIndex);
    // Sizing handles on the note's text box; every size step stores the note.
    void ResizeNoteStart(int32_t nNoteIndex);
    void ResizeNoteEnd();
    int32_t ResizeNoteIndex() const { return m_resizeNoteIndex; }

    // Draws every note that has elements on the surface onto a printed page.
    void PrintNotes(INotePage &page);

    // The note of a number; nullptr when none has it.
    clsChartNote *Note(int32_t noteIndex) const;
    // The note at a 1-based position of the collection.
    clsChartNote *NoteAt(int32_t position) const;
    int32_t LastNoteIndex() const { return m_lastNoteIndex; }
    const QVariant &RSChartID() const { return m_rsChartID; }
    int32_t ChartID() const { return m_chartID; }
    bool TextBoxesLoaded() const { return m_textBoxesLoaded; }

private:
    void DeleteNoteDo(clsChartNote &note, int32_t number);
    float roundedValue(float value) const;
    int32_t noteColumn(const clsChartNote &note) const;
    // The number an argument names; -1 finds it by the box.
    int32_t numberOf(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex) const;
    static bool displayComments();

    std::shared_ptr<JetDatabase> m_db;
    IAnnotationHost *m_host = nullptr;
    INoteView *m_view = nullptr;
    const IChartLookup *m_lookup = nullptr;
    const clsChart *m_chart = nullptr;
    int32_t m_chartID = 0;
    QVariant m_rsChartID;
    int32_t m_rsIndex = 0;
    std::vector<std::unique_ptr<clsChartNote>> m_notes;
    int32_t m_lastNoteIndex = 0;
    bool m_textBoxesLoaded = false;
    int32_t m_editNoteIndex = 0;
    int32_t m_resizeNoteIndex = 0;
};
