#pragma once

#include "charting/chart/drawing/ChartSurfaces.h"

#include <QString>

#include <cstdint>

// What the chart drawing asks of the chart window and the chart control that show it: the
// layout of the surfaces after a size or zoom change, the chart ids that key trend lines, the
// volume splitter, the view scroll, the error label, progress and the message loop. The
// defaults stand for a chart drawn without windows (an image, a test): extents follow the
// window size, nothing is shown.
class ChartDisplayHost
{
public:
    virtual ~ChartDisplayHost() = default;

    // The chart surface changed its window size: the logical width becomes 20000 and the
    // height keeps units equal on both axes, both scaled down together so that no extent
    // passes 30000; the Y-axis surface takes the chart's logical height.
    virtual void ChartResized(const ChartSurfaces &surfaces);
    // Sizes the surfaces for the zoom: the chart surface takes the viewport's size × zoom / 100.
    virtual void SetZoom(const ChartSurfaces &surfaces, int32_t zoom);
    // Own-database ids of the chart shown and of a relative-strength pane's market average.
    virtual int32_t GetHardChartID(bool create);
    virtual int32_t GetHardRSChartID(int32_t paneIndex, bool create);
    // The program's default reversal boxes (the Options row), for the trend-line key.
    virtual int32_t GetDefaultReversalBoxes() { return 3; }
    // The share of the chart and volume height that the chart pane takes (0 to 1).
    virtual float GetVolumeSplitterPos() { return m_volumeSplitterPos; }
    // Twips the volume axis surface reaches above the volume pane.
    virtual double ExtraYAxisVolumeHeight() { return 0; }
    // The view was scrolled: move the axis and volume panes along.
    virtual void Scroll() {}
    // The error label: whether the control has one, and showing or hiding its text.
    virtual bool hasErrorLabel() const { return true; }
    virtual void showError(const QString &text) { m_errorText = text; m_errorShown = true; }
    virtual void hideError() { m_errorShown = false; }
    // The main window's progress and the message loop between drawing steps.
    virtual void SetStatus(float fraction);
    virtual void processEvents() {}

    void setVolumeSplitterPos(float pos) { m_volumeSplitterPos = pos; }
    bool errorShown() const { return m_errorShown; }
    const QString &errorText() const { return m_errorText; }

    // The extents ChartResized gives a chart surface of the window size.
    static void fitLogicalExtents(const ChartSurfaces &surfaces);

private:
    float m_volumeSplitterPos = 0.8f;
    bool m_errorShown = false;
    QString m_errorText;
};
