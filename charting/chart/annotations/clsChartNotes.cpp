/*
 * Keeps a chart's notes in memory in step with their ChartNotes rows and with the markers and text
 * boxes a view draws for them. Initialise binds the chart, the view and the column lookup and has
 * to come before LoadNotes, which fills the collection, numbers the notes and has them drawn.
 * Callers then reach a note by its box or its number, and both ways meet in numberOf and Note.
 * Changes go to the database first, and the held note or its elements follow once the row is
 * written. The view and host are borrowed pointers, so a view has to be detached before it goes.
 */
#include "charting/chart/annotations/clsChartNotes.h"

#include "charting/chart/GridPaper.h"
#include "charting/chart/IChartLookup.h"
#include "charting/chart/annotations/IAnnotationHost.h"
#include "charting/chart/annotations/INotePage.h"
#include "charting/chart/annotations/INoteView.h"
#include "charting/chart/clsChart.h"
#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetTable.h"

#include <algorithm>
#include <cmath>

namespace S = DBSchema::ChartNotes;

namespace {

const QString kNoteById = QStringLiteral("SELECT * FROM ChartNotes WHERE nChartNoteID = ?");

RtError noSuchNote()
{
    // A number the collection has no key for, as the collection itself reported it.
    return RtError::fromNumber(RtErrorNumber::InvalidProcedureCall);
}

} // namespace

clsChartNotes::clsChartNotes(std::shared_ptr<JetDatabase> db, IAnnotationHost *host)
    : m_db(std::move(db)), m_host(host)
{
}

clsChartNotes::~clsChartNotes()
{
    // The chart model unloads the notes first; the view may be gone by now.
    m_view = nullptr;
    UnloadNotes();
}

bool clsChartNotes::displayComments()
{
    // Without an options object the comments count as shown; PrintNotes falls back the same way.
    const clsCVNOptions *options = clsCVNOptions::current();
    return options ? options->bDisplayComments : true;
}

// Stores the binding and nothing more: notes already held stay as they are until LoadNotes
// replaces them. The view, lookup and chart are kept as plain pointers, so they must outlive their
// use here.
void clsChartNotes::Initialise(INoteView *view, int32_t nChartID, const QVariant &vRSChartID,
                               const IChartLookup *lookup, const clsChart *chart, int32_t nRSIndex)
{
    m_chartID = nChartID;
    m_rsChartID = vRSChartID;
    m_rsIndex = nRSIndex;
    m_view = view;
    m_lookup = lookup;
    m_chart = chart;
}

void clsChartNotes::DetachView(const INoteView *view)
{
    // A view that is no longer the bound one changes nothing, so a late call from an earlier
    // display cannot take off the notes of the current one.
    if (m_view != view)
        return;
    // Unloading has to come before the pointer is cleared, because UnloadNotes takes the elements
    // off through m_view.
    UnloadNotes();
    m_view = nullptr;
}

clsChartNote *clsChartNotes::Note(int32_t noteIndex) const
{
    // Searched by number and not by position, since the two part after a deletion: with notes 1,
    // 2, 3 and 2 deleted, number 3 stands at position 2.
    const auto it = std::find_if(m_notes.begin(), m_notes.end(),
                                 [&](const auto &note) { return note->NoteIndex == noteIndex; });
    return it == m_notes.end() ? nullptr : it->get();
}

clsChartNote *clsChartNotes::NoteAt(int32_t position) const
{
    // Positions run from 1 to NoteCount(), so position 1 is element 0 of the vector; anything
    // outside gives nullptr.
    if (position < 1 || position > NoteCount())
        return nullptr;
    return m_notes[size_t(position - 1)].get();
}

float clsChartNotes::roundedValue(float value) const
{
    // Without a chart or its grid paper there is no grid to round to, and the value stands as its
    // own rounded value.
    if (!m_chart || !m_chart->ChartGridPaper())
        return value;
    return static_cast<float>(GridPaper::RoundPointUsing(value, 1, m_chart->ChartGridPaper()));
}

void clsChartNotes::LoadNotes()
{
    ErrorScope err(QStringLiteral("clsChartNotes.LoadNotes"));
    // Empties the collection and sets the numbering back to 0, so that a reload neither doubles
    // the notes nor carries old numbers on.
    UnloadNotes();
    if (m_chartID != 0 && m_db) {
        // An empty string is treated as Null here, which sends it to the main chart's query and
        // keeps toLongLong from turning it into an id.
        if (m_rsChartID.isNull() || (m_rsChartID.typeId() == QMetaType::QString && m_rsChartID.toString().isEmpty()))
            m_rsChartID = QVariant();
        JetDynaset rs(*m_db);
        // Two statements are needed because in SQL a comparison with Null is not true for any row:
        // "nRSChartID = ?" with a Null would find nothing. Both sort by nChartNoteID, so the notes
        // get their numbers in the same order on each load.
        const bool ok = m_rsChartID.isNull()
            ? err.step(3, [&] {
                  return rs.Open(QStringLiteral("SELECT * FROM ChartNotes WHERE nChartID = ? AND nRSChartID IS NULL "
                                                "ORDER BY nChartNoteID"),
                                 {m_chartID});
              })
            : err.step(3, [&] {
                  return rs.Open(QStringLiteral("SELECT * FROM ChartNotes WHERE nChartID = ? AND nRSChartID = ? "
                                                "ORDER BY nChartNoteID"),
                                 {m_chartID, m_rsChartID.toLongLong()});
              });
        if (ok) {
            for (; !rs.Eof(); rs.MoveNext()) {
                ++m_lastNoteIndex;
                auto note = std::make_unique<clsChartNote>();
                note->Load(rs);
                m_notes.push_back(std::move(note));
            }
        }
    }
    // Cleared only now, because UnloadNotes above still reads the flag to decide whether text
    // boxes have to go.
    m_textBoxesLoaded = false;
    // Numbering and drawing wait until the rows are read. Position and number agree at this point;
    // later deletions and additions move them apart.
    for (int32_t i = 1; i <= NoteCount(); ++i) {
        clsChartNote &note = *NoteAt(i);
        note.NoteIndex = i;
        if (!err.step(4, [&] { note.RoundedValue = roundedValue(note.Value); }))
            return;
        // One note for which DrawNote returns true is enough to set the flag for the whole
        // collection.
        if (m_view && m_view->DrawNote(note, i))
            m_textBoxesLoaded = true;
    }
}

void clsChartNotes::UnloadNotes()
{
    // Ends a running resize while the view and the resized note are still there.
    ResizeNoteEnd();
    // Runs from the last note to the first, so erasing one does not shift the positions still to
    // be visited.
    for (int32_t i = NoteCount(); i >= 1; --i) {
        const int32_t index = NoteAt(i)->ControlIndex;
        if (m_view) {
            // Marker and text box 0 are hidden and not unloaded; elements with any other index are
            // removed.
            if (index != 0)
                m_view->UnloadMarker(index);
            else
                m_view->HideMarker(0);
            if (m_textBoxesLoaded) {
                if (index != 0)
                    m_view->UnloadTextBox(index);
                else
                    m_view->HideTextBox(0);
            }
        }
        m_notes.erase(m_notes.begin() + (i - 1));
    }
    m_lastNoteIndex = 0;
}

int32_t clsChartNotes::noteColumn(const clsChartNote &note) const
{
    // Adds the note's offset to the column of its date: a date in column 40 with offset 2 gives
    // column 42. The lookup is used unchecked, so callers must make sure there is one, as
    // GetNoteIndex does.
    return m_lookup->GetCol(note.NoteDate) + note.ColOffset;
}

int32_t clsChartNotes::GetNoteIndex(double dteNote, int32_t nColOffset, double dblValue) const
{
    if (!m_lookup)
        return 0;
    // Columns are compared, not dates and offsets, so different pairs can name one box: column 40
    // plus 2 and column 41 plus 1 both give 42.
    const int32_t wanted = m_lookup->GetCol(dteNote) + nColOffset;
    const float value = static_cast<float>(dblValue);
    for (const auto &note : m_notes) {
        // Compares exactly, as floats, with RoundedValue and not with Value. The caller therefore
        // has to pass the box's rounded value; a raw price between two boxes finds nothing. The
        // first match in collection order wins.
        if (value == note->RoundedValue && noteColumn(*note) == wanted)
            return note->NoteIndex;
    }
    return 0;
}

bool clsChartNotes::NoteExists(double dteNote, int32_t nColOffset, double dblValue) const
{
    return GetNoteIndex(dteNote, nColOffset, dblValue) != 0;
}

int32_t clsChartNotes::numberOf(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex) const
{
    // Any number but -1 is passed on unchecked, so callers still have to handle 0 and a number
    // that no note has.
    return vNoteIndex != -1 ? vNoteIndex : GetNoteIndex(dteNote, nColOffset, dblValue);
}

QString clsChartNotes::GetNote(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex)
{
    ErrorScope err(QStringLiteral("clsChartNotes.GetNote"));
    const int32_t number = numberOf(dteNote, nColOffset, dblValue, vNoteIndex);
    // No note at the box is an ordinary answer and gives an empty text; a number without a note is
    // reported as an error below.
    if (number == 0)
        return {};
    const clsChartNote *note = Note(number);
    if (!note) {
        err.report(3, noSuchNote());
        return {};
    }
    return note->NoteText;
}

bool clsChartNotes::SaveNote(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex,
                             const QString &sNote)
{
    ErrorScope err(QStringLiteral("clsChartNotes.SaveNote"));
    // The id is asked of the host at each save and replaces the one given to Initialise. It is 0
    // without a host.
    m_chartID = m_host ? m_host->GetHardChartID(true) : 0;
    // A non-Null id means a relative-strength chart. The market average's id is fetched anew,
    // which replaces a -1 from the time it had none.
    if (!m_rsChartID.isNull()) {
        const int32_t rsId = m_host ? m_host->GetHardRSChartID(m_rsIndex, true) : 0;
        // With no id for the market average a text cannot be stored, but an empty text asks for
        // nothing to be stored and so counts as done.
        if (rsId == 0)
            return sNote.isEmpty();
        m_rsChartID = rsId;
    }
    const int32_t number = numberOf(dteNote, nColOffset, dblValue, vNoteIndex);
    if (sNote.isEmpty()) {
        if (number != 0) {
            if (clsChartNote *note = Note(number))
                DeleteNoteDo(*note, number);
            else
                err.report(5, noSuchNote());
        }
        // An empty text returns true even when there was no note to delete or the deletion was
        // reported as failed: false is kept for a text that was not stored.
        return true;
    }
    if (!m_db)
        return false;

    clsChartNote *target = nullptr;
    if (number == 0) {
        // A note under no chart would never load again: without a hard id nothing is stored.
        if (m_chartID == 0)
            return false;
        auto note = std::make_unique<clsChartNote>();
        note->Value = static_cast<float>(dblValue);
        note->NoteDate = dteNote;
        note->ColOffset = nColOffset;
        // Worked out before the note is kept, because GetNoteIndex finds the note by this value.
        if (!err.step(4, [&] { note->RoundedValue = roundedValue(note->Value); }))
            return false;
        note->NoteText = sNote;
        JetTable rs(*m_db);
        if (!err.step(4, [&] { return rs.Open(S::Table); }) || !err.step(4, [&] { return rs.AddNew(); }))
            return false;
        // Any error met, even one the user let pass, stores nothing and keeps no note: the next
        // save adds it whole.
        if (!err.step(4, [&] { return rs.setValue(S::nChartID, m_chartID); })
            || !err.step(4, [&] { return rs.setValue(S::nRSChartID, m_rsChartID); })
            || !err.step(4, [&] { return note->Save(rs); }) || err.failed()
            || !err.step(4, [&] { return rs.Update(); }) || err.failed()) {
            rs.CancelUpdate();
            return false;
        }
        // Counts on from the highest number given, not from the note count: with 1 to 3 loaded and
        // 2 deleted, the new note becomes 4 and no number is used twice.
        ++m_lastNoteIndex;
        note->NoteIndex = m_lastNoteIndex;
        // The pointer stays valid after the move below, since the vector takes over the unique_ptr
        // and the note itself does not change its address.
        target = note.get();
        m_notes.push_back(std::move(note));
        if (m_view && m_view->DrawNote(*target, m_lastNoteIndex)) {
            m_textBoxesLoaded = true;
            // Added near the edge of the part of the chart shown, its text would stand cut there.
            m_view->BringIntoView(m_lastNoteIndex);
        }
    } else {
        target = Note(number);
        if (!target) {
            err.report(4, noSuchNote());
            return false;
        }
        JetDynaset rs(*m_db);
        if (!err.step(4, [&] { return rs.Open(kNoteById, {target->ChartNoteID()}); }))
            return false;
        // An empty result means the held note has no row any more; the error is reported and the
        // held text stays unchanged.
        if (rs.Eof()) {
            err.report(4, RtError::fromNumber(3021));   // the row was deleted elsewhere
            return false;
        }
        // The note keeps the text its row keeps.
        const QString stored = target->NoteText;
        // Save writes from the note's own fields, so the new text has to be in the note before the
        // row is stored; the old one is put back if any step fails.
        target->NoteText = sNote;
        if (!err.step(4, [&] { return rs.Edit(); }) || !err.step(4, [&] { return target->Save(rs); })
            || err.failed() || !err.step(4, [&] { return rs.Update(); }) || err.failed()) {
            rs.CancelUpdate();
            target->NoteText = stored;
            return false;
        }
    }
    if (displayComments() && m_view && target->ControlIndex != 0)
        m_view->SetNoteText(target->ControlIndex, sNote);
    return true;
}

void clsChartNotes::SaveNoteAppearance(int32_t nNoteIndex)
{
    ErrorScope err(QStringLiteral("clsChartNotes.SaveNoteAppearance"));
    clsChartNote *note = Note(nNoteIndex);
    if (!note) {
        err.report(1, noSuchNote());
        return;
    }
    // Place and size are read from the view and turned into a date by the lookup, so without
    // either there is nothing to store.
    if (!m_db || !m_view || !m_lookup)
        return;
    JetDynaset rs(*m_db);
    if (!err.step(2, [&] { return rs.Open(kNoteById, {note->ChartNoteID()}); }))
        return;
    if (rs.Eof()) {
        err.report(2, RtError::fromNumber(3021));
        return;
    }
    if (!err.step(2, [&] { return rs.Edit(); }))
        return;
    // The box is measured in surface units and scaled to the view's extent: left 3000 on a surface
    // 12000 wide with an extent of 800 gives 3000 / 12000 * 800 = 200. The same is done for the
    // height.
    const QRectF box = m_view->TextBoxGeometry(note->ControlIndex);
    const auto x = static_cast<float>(box.left() / m_view->SurfaceWidth() * m_view->HorizontalExtent());
    const auto y = static_cast<float>(box.top() / m_view->SurfaceHeight() * m_view->VerticalExtent());
    double date = 0;
    int32_t offset = 0;
    // The column is split into a date and an offset, so the place is stored against the chart's
    // dates and not as a coordinate. Width and height below stay in the view's own units, cut to
    // whole numbers.
    m_lookup->GetDate(m_view->GetBoxColumnOld(x), date, offset);
    note->PosDate = date;
    note->PosColOffset = offset;
    note->PosPrice = static_cast<float>(m_view->GetBoxValue(y));
    note->Width = static_cast<int32_t>(box.width());
    note->Height = static_cast<int32_t>(box.height());
    if (!err.step(7, [&] { return note->Save(rs); }) || err.failed() || !err.step(7, [&] { return rs.Update(); })
        || err.failed())
        rs.CancelUpdate();
}

void clsChartNotes::DeleteNote(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex)
{
    ErrorScope err(QStringLiteral("clsChartNotes.DeleteNote"));
    const int32_t number = numberOf(dteNote, nColOffset, dblValue, vNoteIndex);
    if (number == 0)
        return;
    if (clsChartNote *note = Note(number))
        DeleteNoteDo(*note, number);
    else
        err.report(3, noSuchNote());
}

// Removes the row, then the elements, then the held note. The erase destroys the object that note
// refers to, so a caller must not use the reference afterwards.
void clsChartNotes::DeleteNoteDo(clsChartNote &note, int32_t number)
{
    ErrorScope err(QStringLiteral("clsChartNotes.DeleteNoteDo"));
    // If the row cannot be deleted, the note and its elements stay, so the chart still shows what
    // is stored. Without a database only the view and the collection change.
    if (m_db
        && !err.step(1, [&] {
               return m_db->execute(u"DELETE FROM ChartNotes WHERE nChartNoteID = ?", {note.ChartNoteID()});
           }))
        return;
    // Element 0 is hidden but not unloaded, as in UnloadNotes.
    const int32_t index = note.ControlIndex;
    if (m_view) {
        m_view->HideMarker(index);
        if (index != 0) {
            m_view->UnloadMarker(index);
            if (displayComments())
                m_view->UnloadTextBox(index);
        }
    }
    const auto it = std::find_if(m_notes.begin(), m_notes.end(),
                                 [&](const auto &held) { return held->NoteIndex == number; });
    if (it == m_notes.end()) {
        err.report(4, noSuchNote());
        return;
    }
    m_notes.erase(it);
}

void clsChartNotes::DeleteAllNotes()
{
    // Goes backwards because each deletion shortens the collection. A note whose row cannot be
    // deleted stays, and the loop carries on with the one before it.
    for (int32_t i = NoteCount(); i >= 1; --i) {
        clsChartNote *note = NoteAt(i);
        if (!note)
            continue;
        DeleteNoteDo(*note, note->NoteIndex);
    }
    m_lastNoteIndex = 0;
}

void clsChartNotes::EditNoteBegin(double dteNote, int32_t nColOffset, double dblValue, int32_t vNoteIndex)
{
    ErrorScope err(QStringLiteral("clsChartNotes.EditNoteBegin"));
    if (!displayComments())
        return;
    // Kept until EditNoteEnd, which has only this number to find the text box it must show again.
    m_editNoteIndex = numberOf(dteNote, nColOffset, dblValue, vNoteIndex);
    const clsChartNote *note = Note(m_editNoteIndex);
    if (!note) {
        err.report(4, noSuchNote());
        return;
    }
    if (m_view && note->ControlIndex != 0)
        m_view->HideTextBox(note->ControlIndex);
}

void clsChartNotes::EditNoteEnd()
{
    // The note is looked up again by number instead of being held as a pointer, since a save
    // during the edit may have destroyed it.
    const clsChartNote *note = m_editNoteIndex != 0 ? Note(m_editNoteIndex) : nullptr;
    if (displayComments() && note && m_view && note->ControlIndex != 0) {
        const clsCVNOptions *options = clsCVNOptions::current();
        m_view->ShowTextBox(note->ControlIndex, options ? options->bAttachCommentsToBoxes : true);
    }
    m_editNoteIndex = 0;
}

void clsChartNotes::NotePositionChanged(int32_t nNoteIndex)
{
    ErrorScope err(QStringLiteral("clsChartNotes.NotePositionChanged"));
    const clsChartNote *note = Note(nNoteIndex);
    if (!note) {
        err.report(1, noSuchNote());
        return;
    }
    if (m_view && note->ControlIndex != 0)
        m_view->TextBoxMoved(note->ControlIndex);
}

void clsChartNotes::ResizeNoteStart(int32_t nNoteIndex)
{
    ErrorScope err(QStringLiteral("clsChartNotes.ResizeNoteStart"));
    if (!displayComments())
        return;
    const clsChartNote *note = Note(nNoteIndex);
    if (!note) {
        err.report(3, noSuchNote());
        return;
    }
    // Handles need a text box to sit on, so a note with ControlIndex 0 or without a view starts no
    // resize.
    if (!m_view || note->ControlIndex == 0)
        return;
    // A resize still running elsewhere gives its handles up first.
    m_view->EndResize();
    const int32_t controlIndex = note->ControlIndex;
    // The callback holds the note's number and not a pointer, so a note that has gone in the
    // meantime is reported by SaveNoteAppearance instead of being reached through a dead address.
    // It also holds this object, which must therefore outlive the resize.
    m_view->BeginResize(controlIndex, [this, nNoteIndex, controlIndex] {
        SaveNoteAppearance(nNoteIndex);
        // A pull on the top or left edge moves the corner the line points at.
        if (m_view)
            m_view->TextBoxMoved(controlIndex);
    });
    m_resizeNoteIndex = nNoteIndex;
}

void clsChartNotes::ResizeNoteEnd()
{
    // With no resize recorded the view is left alone, which lets UnloadNotes call this every time.
    if (m_resizeNoteIndex != 0 && m_view)
        m_view->EndResize();
    m_resizeNoteIndex = 0;
}

void clsChartNotes::PrintNotes(INotePage &page)
{
    // The extent is the divisor of the ratio below, so a surface without one prints nothing.
    if (!m_view || m_view->HorizontalExtent() == 0)
        return;
    const clsCVNOptions *options = clsCVNOptions::current();
    const bool display = options ? options->bDisplayComments : true;
    const bool attach = options ? options->bAttachCommentsToBoxes : true;
    // One ratio for both directions: the surface keeps its proportions.
    const double r = m_view->SurfaceWidth() / m_view->HorizontalExtent();
    // Turns surface twips into page units, rounded to the nearest whole: with a surface of 12000
    // and an extent of 600, r is 20 and 300 twips become 15.
    const auto unit = [&](double twips) { return static_cast<int32_t>(std::nearbyint(twips / r)); };
    for (const auto &note : m_notes) {
        const int32_t i = note->ControlIndex;
        if (i == 0)
            continue;
        bool drawn = true;
        const QRectF marker = m_view->MarkerGeometry(i);
        const int32_t mx1 = unit(marker.left()), my1 = unit(marker.top());
        const int32_t mx2 = unit(marker.left() + marker.width()), my2 = unit(marker.top() + marker.height());
        // The connector runs from the marker's top right to the text's top left.
        int32_t lineX1 = mx2, lineX2 = 0, lineY2 = 0;
        if (display) {
            const QRectF box = m_view->TextBoxGeometry(i);
            int32_t x1 = unit(box.left());
            int32_t x2 = unit(box.left() + box.width());
            lineY2 = unit(box.top());
            lineX2 = x1;
            // A note of the page whose text runs past the page's right edge would be cut there.
            // The text goes to the left of its marker, the connector from corner to corner; without
            // room there it moves left until it ends at the edge (never past the left one).
            const auto onPage = [&](int32_t x) { return x >= page.LeftEdge() && x < page.RightEdge(); };
            // A box that ends beyond the right edge is moved only if its left side or its marker
            // lies on this page; otherwise it keeps its place.
            if (x2 > page.RightEdge() && (onPage(x1) || onPage(mx1))) {
                const int32_t width = x2 - x1;
                // Keeps the distance between marker and text, but at least half a marker's width.
                // With page edges 0 and 1000, marker 900 to 920 and text 940 to 1100, the width is
                // 160 and the gap 20; 900 - 20 - 160 = 720 fits, so the text goes to 720 to 880
                // and the connector runs from 900 to 880.
                const int32_t gap = std::max(x1 - mx2, (mx2 - mx1) / 2);
                if (mx1 - gap - width >= page.LeftEdge()) {
                    x2 = mx1 - gap;
                    x1 = x2 - width;
                    lineX1 = mx1;
                    lineX2 = x2;
                } else {
                    // With the same marker and a text from 940 to 1890, the left side has no room.
                    // The shift is min(890, 940) = 890, which puts the text at 50 to 1000. The
                    // second limit stops a wider text at the left edge, even if it then still runs
                    // over the right one.
                    const int32_t shift = std::min(x2 - page.RightEdge(), std::max(0, x1 - page.LeftEdge()));
                    x1 -= shift;
                    x2 -= shift;
                    lineX2 = x1;
                }
            }
            QString text = m_view->WrappedText(i);
            while (text.startsWith(QChar(u' ')))
                text.remove(0, 1);
            while (text.endsWith(QChar(u' ')))
                text.chop(1);
            drawn = page.DrawNote(x1, lineY2, x2, unit(box.top() + box.height()), text);
        }
        // A text the page did not draw takes its marker frame and connector with it. With comments
        // switched off, drawn stays true and the frame is printed alone.
        if (attach && drawn) {
            page.DrawRectangle(mx1, my1, mx2, my2, 0xFFFFFF, 1);
            if (display)
                page.DrawLine(lineX1, my1, lineX2, lineY2, 0, 0, 0);
        }
    }
}
