/*
 * Holds one line's look and change flag: the setters mark the line changed, LoadSettings does not,
 * and Refresh and Save pass the work to the owner, doing nothing while there is none.
 */
#include "charting/chart/annotations/clsChartLine.h"

#include "charting/chart/annotations/clsChartLines.h"

void clsChartLine::LoadSettings(int32_t vnColour, float vsngThickness, int32_t vnStyle)
{
    m_colour = vnColour;
    m_thickness = vsngThickness;
    m_style = vnStyle;
}

void clsChartLine::setColour(int32_t value)
{
    m_colour = value;
    bDirty = true;
}

void clsChartLine::setStyle(int32_t value)
{
    m_style = value;
    bDirty = true;
}

void clsChartLine::setThickness(float value)
{
    m_thickness = value;
    bDirty = true;
}

void clsChartLine::Refresh()
{
    if (m_owner)
        m_owner->SetProperties(*this);
}

void clsChartLine::Save()
{
    if (m_owner)
        m_owner->SaveLines();
}
