#pragma once

#include <QString>

#include <memory>
#include <vector>

class LadderCursor;
class clsGridPaper;

// The calculation side of a chart's grid: its squares (one per grid value, numbered from the
// bottom, 1 = lowest), box counts on the chart's ladder and the X-axis labels handed over by the
// construction. The drawing grid lays the squares out for its surfaces with layOut; scans
// without a display use SetupWithoutInterface.
class ChartGridModel
{
public:
    struct AxisLabel
    {
        int column = 0;
        QString text;
    };

    ChartGridModel();
    ~ChartGridModel();
    ChartGridModel(const ChartGridModel &) = delete;
    ChartGridModel &operator=(const ChartGridModel &) = delete;

    void setLadder(std::shared_ptr<clsGridPaper> ladder);
    const std::shared_ptr<clsGridPaper> &ladder() const { return m_ladder; }

    // The chart's ladder with its rung cursor; nullptr before a ladder is set.
    LadderCursor *cursor() const { return m_cursor.get(); }

    // Box steps from the lower to the higher value on the ladder; 0 without a ladder.
    int CountPoints(double dblMinPoint, double dblMaxPoint) const;

    // Squares from the bottom value up to the top value, box by box, over a surface height.
    void layOut(double bottom, double top, double height);
    // Rounds both values outward to five-box lines, writes them back and lays the squares out
    // 20000 units high.
    void SetupWithoutInterface(double &dblMinPoint, double &dblMaxPoint);

    int GetSquareNoFromValue(double dblValue) const;
    float GetValueFromSquareNo(int nSquareNo) const;
    double GetTopFromSquareNo(double sngSquareNo) const;
    int TotalSquares() const { return static_cast<int>(m_values.size()); }
    float squareSize() const { return m_squareSize; }

    void XAxisSetYear(int nColumnNo, const QString &sYear);
    const std::vector<AxisLabel> &axisLabels() const { return m_labels; }
    void clearAxisLabels() { m_labels.clear(); }

private:
    std::shared_ptr<clsGridPaper> m_ladder;
    std::unique_ptr<LadderCursor> m_cursor;   // kept: counts come in runs of nearby values
    std::vector<double> m_values;            // single-precision values, ascending
    double m_height = 0;
    float m_squareSize = 0;
    std::vector<AxisLabel> m_labels;
};
