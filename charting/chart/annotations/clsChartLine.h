#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class clsChartLines;

// A line element on the chart surface that shows one trend line: its two ends in twips and
// its look. The drawing loads, places and paints elements; the lines read the ends back
// after a mouse edit.
struct TrendLineElement
{
    int32_t Index = 0;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool Visible = false;
    int32_t BorderColor = 0;   // 0x00BBGGRR
    int32_t BorderStyle = 1;   // 1 solid, 3 dotted
    int32_t BorderWidth = 1;   // pixels
    QString Tag;
};

// One trend line: a 45-degree line (vPerpLen set: |vPerpLen| columns, one box a column up
// for a positive length, down for a negative one) or a free line (vPerpLen Null: vColLen
// columns to sngEndPrice). Optional values are invalid QVariants while Null or never set.
class clsChartLine
{
public:
    int32_t nStartCol = 0;
    QVariant vPerpLen;
    QVariant vColLen;
    float sngEndPrice = 0;
    float sngStartPrice = 0;
    std::shared_ptr<TrendLineElement> lneControl;   // none while the line is not drawn
    int32_t nChartLineID = 0;                       // 0 while the line has no row
    bool bDirty = false;
    bool bAutoLine = false;

    // Sets the look without marking the line changed (loading).
    void LoadSettings(int32_t vnColour, float vsngThickness, int32_t vnStyle);

    int32_t Colour() const { return m_colour; }
    void setColour(int32_t value);
    int32_t Style() const { return m_style; }   // 1 solid, 2 broken
    void setStyle(int32_t value);
    float Thickness() const { return m_thickness; }   // millimetres
    void setThickness(float value);

    void Initialise(clsChartLines *owner) { m_owner = owner; }
    // Puts the look on the line's element through the owner.
    void Refresh();
    // Stores the owner's changed lines.
    void Save();

private:
    clsChartLines *m_owner = nullptr;   // the owner keeps the line; not owned
    int32_t m_colour = 0;
    float m_thickness = 0;
    int32_t m_style = 0;
};
