#pragma once

#include "charting/chart/annotations/ITrendLineView.h"
#include "charting/chart/annotations/clsChartLine.h"

#include <array>
#include <map>
#include <memory>

// The line elements and the two grab handles of the chart surface that show the trend lines,
// as data: the drawing paints them and answers the grid geometry. Element 0 is the rubber band
// of a new line, hidden and dotted, and is never unloaded; elements 1 and up are loaded as
// copies of it, one for each drawn line.
class TrendLineElements : public ITrendLineView
{
public:
    struct GrabHandle
    {
        double Left = 0, Top = 0;
        bool Visible = false;
    };
    static constexpr double kHandleSize = 75;   // twips, square

    TrendLineElements();

    void DrawLines(clsChartLines &lines) override;
    void ClearLines(clsChartLines &lines) override;
    void UnloadElements() override;
    void SelectLine(clsChartLines &lines, int32_t position) override;
    void DeselectLine() override;
    void SetProperties(clsChartLine &line) override;
    void ClearLine(clsChartLine &line) override;
    TrendLineElement *RubberBandElement() override { return m_elements.at(0).get(); }
    std::shared_ptr<TrendLineElement> LoadElement(int32_t index) override;
    std::pair<double, double> HandlePosition(int32_t handle) const override
    {
        return {m_handles[handle].Left, m_handles[handle].Top};
    }

    // The top edge, in surface units, of the grid square holding the value.
    virtual double GetTopFromValue(double value) const = 0;

    const std::map<int32_t, std::shared_ptr<TrendLineElement>> &Elements() const { return m_elements; }
    const TrendLineElement &RubberBand() const { return *m_elements.at(0); }
    const std::array<GrabHandle, 2> &Handles() const { return m_handles; }

private:
    void DrawLine(clsChartLines &lines, clsChartLine &line);

    std::map<int32_t, std::shared_ptr<TrendLineElement>> m_elements;
    std::array<GrabHandle, 2> m_handles{};
};
