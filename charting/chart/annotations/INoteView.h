#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

class clsChartNote;

// The chart surface as the notes see it: the drawing places each note's marker, text box and
// connector line under the note's number and answers the surface geometry. Element 0 of each
// kind is the hidden template and is only ever hidden.
class INoteView
{
public:
    virtual ~INoteView() = default;
    // Places the note's elements at the index and sets its ControlIndex (left 0 when the note
    // cannot be placed); true when it loaded a text box and a connector line.
    virtual bool DrawNote(clsChartNote &note, int32_t index) = 0;
    virtual void HideMarker(int32_t index) = 0;
    virtual void UnloadMarker(int32_t index) = 0;
    // The text box and the connector line.
    virtual void HideTextBox(int32_t index) = 0;
    virtual void UnloadTextBox(int32_t index) = 0;
    // Shows the text box again, and its connector line when asked.
    virtual void ShowTextBox(int32_t index, bool connectorVisible) = 0;
    // Points the connector line's end at the text box's top-left corner where it now stands.
    virtual void TextBoxMoved(int32_t index) = 0;
    // Puts sizing handles on the text box; resized runs after every size change of it.
    virtual void BeginResize(int32_t index, std::function<void()> resized) = 0;
    virtual void EndResize() = 0;
    // Sets the text box's text and its height to what fits the text at its width.
    virtual void SetNoteText(int32_t index, const QString &text) = 0;
    // The text box's left, top, width and height in twips.
    virtual QRectF TextBoxGeometry(int32_t index) const = 0;
    // The marker's left, top, width and height in twips.
    virtual QRectF MarkerGeometry(int32_t index) const = 0;
    // The text box's text with a CR wherever the box wraps it.
    virtual QString WrappedText(int32_t index) const = 0;
    // A note just added: its text box comes into view whole (a view that scrolls scrolls).
    virtual void BringIntoView(int32_t) {}

    // Surface size in twips and its logical extents (the surface's own units).
    virtual double SurfaceWidth() const = 0;
    virtual double SurfaceHeight() const = 0;
    virtual double HorizontalExtent() const = 0;
    virtual double VerticalExtent() const = 0;
    // The column under a surface x, and the box value under a surface y.
    virtual int32_t GetBoxColumnOld(float sngX) const = 0;
    virtual double GetBoxValue(float sngY) const = 0;
};
