/*
 * Turns a price range into numbered squares and answers questions about them. setLadder supplies
 * the ladder and its cursor, layOut then walks the ladder from bottom to top and stores one value
 * per square, and the lookups search or index that list. Until a layout has succeeded the list is
 * empty and values have no square.
 */
#include "charting/chart/ChartGridModel.h"

#include "charting/chart/LadderCursor.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/database/Charts.h"

#include <algorithm>

ChartGridModel::ChartGridModel() = default;
ChartGridModel::~ChartGridModel() = default;

void ChartGridModel::setLadder(std::shared_ptr<clsGridPaper> ladder)
{
    m_ladder = std::move(ladder);
    // An unbuilt ladder leaves no cursor, so counts are 0 and layOut makes no squares.
    m_cursor.reset(m_ladder && m_ladder->isBuilt() ? new LadderCursor(*m_ladder) : nullptr);
}

int ChartGridModel::CountPoints(double dblMinPoint, double dblMaxPoint) const
{
    if (!m_cursor)
        return 0;
    return m_cursor->countPoints(dblMinPoint, dblMaxPoint);
}

void ChartGridModel::layOut(double bottom, double top, double height)
{
    m_values.clear();
    m_height = height;
    m_squareSize = 0;
    if (!m_cursor || top < bottom)
        return;
    LadderCursor &cursor = *m_cursor;
    const int steps = cursor.countPoints(bottom, top);
    m_values.reserve(static_cast<size_t>(steps) + 1);
    double v = bottom;
    m_values.push_back(static_cast<float>(v));
    for (int i = 0; i < steps; ++i) {
        // The small addition asks for the box size just above v, which matters where v lies on a
        // border between two box sizes.
        v += cursor.lookupIncrement(v + Charts::GetFloatAccuracy(v));
        m_values.push_back(static_cast<float>(v));
    }
    // There is one value more than there are steps: 40 steps over 20000 units give 41 values and a
    // size of 500.
    m_squareSize = steps > 0 ? static_cast<float>(height / steps) : static_cast<float>(height);
}

void ChartGridModel::SetupWithoutInterface(double &dblMinPoint, double &dblMaxPoint)
{
    if (!m_ladder || !m_ladder->isBuilt())
        return;
    dblMinPoint = m_ladder->GetRounded5Point(dblMinPoint, -1);
    dblMaxPoint = m_ladder->GetRounded5Point(dblMaxPoint, 1);
    layOut(dblMinPoint, dblMaxPoint, 20000);
}

int ChartGridModel::GetSquareNoFromValue(double dblValue) const
{
    if (m_values.empty() || dblValue < 0)
        return 0;
    // Stored values were narrowed to single precision, so an exact comparison could miss. With
    // values 10, 11 and 12, 11 finds square 2, while 11.4 lies on no square and gives 0.
    const double t = Charts::GetFloatAccuracy(dblValue);
    auto it = std::lower_bound(m_values.begin(), m_values.end(), dblValue - t);
    if (it == m_values.end() || *it > dblValue + t)
        return 0;
    return static_cast<int>(it - m_values.begin()) + 1;
}

float ChartGridModel::GetValueFromSquareNo(int nSquareNo) const
{
    // Below the grid the answer is -1, above it 0.
    if (nSquareNo < 1)
        return -1;
    if (nSquareNo > TotalSquares())
        return 0;
    return static_cast<float>(m_values[static_cast<size_t>(nSquareNo - 1)]);
}

double ChartGridModel::GetTopFromSquareNo(double sngSquareNo) const
{
    // Offsets run from the top edge down, so higher squares have smaller ones; fractional numbers
    // are allowed.
    const double top = m_height - sngSquareNo * m_squareSize;
    return top < 0 ? 0 : top;
}

void ChartGridModel::XAxisSetYear(int nColumnNo, const QString &sYear)
{
    if (!m_labels.empty() && m_labels.back().column == nColumnNo)
        m_labels.back().text = sYear;
    else
        m_labels.push_back({nColumnNo, sYear});
}
