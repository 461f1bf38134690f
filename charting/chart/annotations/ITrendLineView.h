#pragma once

#include <cstdint>
#include <memory>
#include <utility>

struct TrendLineElement;

class clsChartLine;
class clsChartLines;

// The chart surface as the trend lines see it: the drawing puts the lines' elements on it and
// answers the surface geometry. Twips per surface unit and the square size give the column
// width in twips; the grid gives the value of a square counted from the bottom.
class ITrendLineView
{
public:
    virtual ~ITrendLineView() = default;
    // Takes every element off and draws every line of the collection afresh.
    virtual void DrawLines(clsChartLines &lines) = 0;
    // Takes every line's element off; the lines stay.
    virtual void ClearLines(clsChartLines &lines) = 0;
    // Unloads every loaded element but element 0 and hides the grab handles.
    virtual void UnloadElements() = 0;
    // Shows the grab handles on the line at the 1-based position.
    virtual void SelectLine(clsChartLines &lines, int32_t position) = 0;
    // Hides the grab handles.
    virtual void DeselectLine() = 0;
    // Puts colour, thickness and style on the line's element.
    virtual void SetProperties(clsChartLine &line) = 0;
    // Takes one line's element off the surface.
    virtual void ClearLine(clsChartLine &line) { (void)line; }
    // For the mouse edits: the rubber band (element 0), a new element copied from it, and the
    // top-left corner of a grab handle in twips. A view without elements answers none.
    virtual TrendLineElement *RubberBandElement() { return nullptr; }
    virtual std::shared_ptr<TrendLineElement> LoadElement(int32_t index)
    {
        (void)index;
        return {};
    }
    virtual std::pair<double, double> HandlePosition(int32_t handle) const
    {
        (void)handle;
        return {0, 0};
    }
    virtual double SurfaceWidth() const { return 0; }   // twips

    virtual double TwipsPerUnit() const = 0;     // surface Width (twips) / horizontal extent
    virtual double SquareSize() const = 0;       // grid square, surface units
    virtual double SurfaceHeight() const = 0;    // twips
    virtual float GetValueFromSquareNo(int32_t nSquareNoFromBottom) const = 0;
};
