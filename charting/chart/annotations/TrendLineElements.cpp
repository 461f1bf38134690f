/*
 * Turns trend lines into line elements in twips and keeps those elements in a map by index.
 * DrawLines first clears the old elements through the lines object, which calls back into
 * ClearLines here, then gives each line a copy of element 0. A line and the map share its element,
 * so removing one takes both the erase and the reset of lneControl. Selecting only places the two
 * handles on the element's ends.
 */
#include "charting/chart/annotations/TrendLineElements.h"

#include "charting/chart/annotations/clsChartLines.h"
#include "charting/core/Errors.h"

#include <cmath>
#include <cstdlib>

// Element 0 must exist before anything else runs: DrawLine and LoadElement copy it through at(0),
// which throws when the key is absent.
TrendLineElements::TrendLineElements()
{
    auto rubberBand = std::make_shared<TrendLineElement>();
    rubberBand->BorderStyle = 3;
    m_elements[0] = std::move(rubberBand);
}

void TrendLineElements::DrawLines(clsChartLines &lines)
{
    // Also sets the element counter back to 0, so the indexes given out below start at 1 again.
    lines.ClearLines();
    ErrorScope err(QStringLiteral("clsChartLines.DrawLine"));
    for (int32_t i = 1; i <= lines.TotLines(); ++i) {
        // The element counter is a 16-bit number, as the element indexes are.
        if (lines.LineControls() >= 32767) {
            // When the step lets the overflow pass, this line stays without an element and the
            // loop goes on with the next.
            if (!err.step(2, [] { return RtStatus(RtError::fromNumber(RtErrorNumber::Overflow)); }))
                return;
            continue;
        }
        DrawLine(lines, *lines.Line(i));
    }
}

void TrendLineElements::DrawLine(clsChartLines &lines, clsChartLine &line)
{
    const double k = TwipsPerUnit();
    const double t = k * SquareSize();
    lines.setLineControls(lines.LineControls() + 1);
    if (!line.lneControl) {
        auto element = std::make_shared<TrendLineElement>(*m_elements.at(0));
        element->Index = lines.LineControls();
        m_elements[element->Index] = element;
        line.lneControl = std::move(element);
    }
    TrendLineElement &e = *line.lneControl;
    e.Visible = true;
    // Column 1 begins at the left edge: with squares of 300 twips, column 3 starts at 600.
    e.X1 = t * (line.nStartCol - 1);
    e.Y1 = k * GetTopFromValue(line.sngStartPrice);
    // Y grows downwards, so a positive length is subtracted. With t = 300, a length of 4 ends 1200
    // twips right and 1200 higher; -4 ends 1200 right and 1200 lower.
    if (!line.vPerpLen.isNull()) {
        const int32_t perp = line.vPerpLen.toInt();
        e.X2 = e.X1 + std::abs(perp) * t;
        e.Y2 = e.Y1 - perp * t;
    } else {
        e.X2 = e.X1 + line.vColLen.toInt() * t;
        e.Y2 = k * GetTopFromValue(line.sngEndPrice);
    }
    e.Tag = QString::number(line.nChartLineID);
    SetProperties(line);
}

void TrendLineElements::ClearLines(clsChartLines &lines)
{
    for (int32_t i = lines.TotLines(); i >= 1; --i) {
        clsChartLine &line = *lines.Line(i);
        if (line.lneControl && line.lneControl->Index != 0)
            m_elements.erase(line.lneControl->Index);
        line.lneControl.reset();
    }
}

void TrendLineElements::ClearLine(clsChartLine &line)
{
    if (line.lneControl && line.lneControl->Index != 0)
        m_elements.erase(line.lneControl->Index);
    line.lneControl.reset();
}

std::shared_ptr<TrendLineElement> TrendLineElements::LoadElement(int32_t index)
{
    auto element = std::make_shared<TrendLineElement>(*m_elements.at(0));
    element->Index = index;
    m_elements[index] = element;
    return element;
}

void TrendLineElements::UnloadElements()
{
    // Element 0 is stepped over and the others are erased; erase answers the next iterator, so the
    // loop never advances from an erased one.
    for (auto it = m_elements.begin(); it != m_elements.end();)
        it = it->first == 0 ? std::next(it) : m_elements.erase(it);
    DeselectLine();
}

void TrendLineElements::SelectLine(clsChartLines &lines, int32_t position)
{
    const clsChartLine *line = lines.Line(position);
    if (!line || !line->lneControl)
        return;
    const TrendLineElement &e = *line->lneControl;
    // Half the handle size is taken off so that each handle is centred on its end.
    m_handles[0] = {e.X1 - kHandleSize / 2, e.Y1 - kHandleSize / 2, true};
    m_handles[1] = {e.X2 - kHandleSize / 2, e.Y2 - kHandleSize / 2, true};
}

void TrendLineElements::DeselectLine()
{
    for (GrabHandle &handle : m_handles)
        handle.Visible = false;
}

void TrendLineElements::SetProperties(clsChartLine &line)
{
    if (!line.lneControl)
        return;
    // Half a millimetre a pixel above the first, halves to the even neighbour.
    const auto width = static_cast<int32_t>(std::nearbyint(line.Thickness() / 0.5)) + 1;
    TrendLineElement &e = *line.lneControl;
    // Only a broken line one pixel wide is shown dotted; a thicker one gets the solid style.
    e.BorderStyle = line.Style() == 2 && width == 1 ? 3 : 1;
    e.BorderWidth = width;
    e.BorderColor = line.Colour();
}
