#pragma once

#include "charting/chart/annotations/clsChartInstance.h"
#include "charting/chart/annotations/clsChartLine.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class IAnnotationHost;
class IChartLookup;
class ITrendLineView;
class clsBoxSetting;

// The trend lines of one chart model: bound to each display, loaded from and stored into
// ChartLines under the chart instance, with a database connection of their own for their
// whole life. Lines are named by their 1-based position in the collection.
class clsChartLines
{
public:
    // Opens the own connection to the database file and the two tables.
    explicit clsChartLines(const QString &databasePath, IAnnotationHost *host = nullptr);
    ~clsChartLines();
    clsChartLines(const clsChartLines &) = delete;
    clsChartLines &operator=(const clsChartLines &) = delete;

    void setHost(IAnnotationHost *host) { m_host = host; }

    // Binds the lines to one display (the view, not owned, until the next Setup or unload)
    // and unloads those held. nReversalBoxes has the program
    // default already put in; vvRSChartID is Null for a main chart, -1 while a market
    // average has no hard id.
    void Setup(ITrendLineView *view, const clsBoxSetting *poBoxSetting, int32_t nChartID,
               int32_t nReversalBoxes, const IChartLookup *poChartLookup, const QVariant &vvRSChartID,
               const QVariant &vvRSRatioMultiplier, int32_t vnRSIndex);
    bool SavedLinesExist(const clsBoxSetting *poBoxSetting, int32_t nChartID, int32_t nReversalBoxes,
                         const IChartLookup *poChartLookup, const QVariant &vvRSChartID,
                         const QVariant &vvRSRatioMultiplier);
    // The stored lines of the bound instance in place of those held, drawn.
    void LoadLines();
    // An automatic 45-degree line, neither drawn nor stored here.
    void AddLine(int32_t nStartCol, double sngStartPrice, int32_t nLength);
    // Stores every changed or automatic line and clears both flags, except on a line the
    // database refused.
    void SaveLines();
    // Stores the line at the position; a position outside the lines is only logged. False: a
    // database error (reported) stored nothing of it.
    bool SaveLine(int32_t position);
    // The line's columns and values from its element's ends (after a mouse edit).
    void SaveLineSettings(clsChartLine &line);

    void DrawLines();
    void ClearLines();
    // Hides every element and remembers the selection for the next load.
    void MakeInvisible();
    // Shows the grab handles on the line at the position; clears the selection.
    void SelectLine(int32_t position);
    void DeselectLine();
    // The lines as a chart page prints them: every line with an element, visible or not, in
    // surface units; broken lines take the printed width of the options with the print
    // settings, else 0; solid lines 15 twips a screen pixel.
    struct PrintedLine
    {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int32_t colour = 0;
        int32_t width = 0;
        int32_t penStyle = 0;   // 0 solid, 2 broken
        friend bool operator==(const PrintedLine &, const PrintedLine &) = default;
    };
    std::vector<PrintedLine> PrintLines(bool vbUsePrintSettings) const;
    // Takes the elements off and empties the collection.
    void UnloadLines();
    // The mouse on the chart surface while the trend-line tool is on: a press, moves with the
    // button down and the release, in surface units. A press on a line drags it; elsewhere it
    // pulls a rubber band that becomes a line beyond 90 twips.
    void MouseDown(float sngX, float sngY);
    void Drag(float sngX, float sngY);
    void MouseUp(float sngX, float sngY);
    // A grab handle of the selected line pressed, dragged (position in twips from the
    // handle's corner) and released.
    void StartResize();
    void Resize(int32_t nHandleNo, float sngX, float sngY);
    void EndResize();
    bool Drawing() const { return m_newLine; }

    // Removes the selected line, or every line, with its row; the selection is cleared.
    void DeleteLine();
    void DeleteAllLines();
    void SetProperties(clsChartLine &line);

    int32_t TotLines() const { return static_cast<int32_t>(m_lines.size()); }
    clsChartLine *SelectedLine() const { return Line(mnSelectedLine); }
    clsChartLine *Line(int32_t position) const;
    int32_t LineControls() const { return m_lineControls; }
    void setLineControls(int32_t value) { m_lineControls = value; }
    int32_t HiddenSelection() const { return m_hiddenSelection; }
    void setHiddenSelection(int32_t value) { m_hiddenSelection = value; }
    bool DateRestricted() const { return m_dateRestricted; }

    int32_t mnSelectedLine = 0;

private:
    void AddLineDo(const QVariant &startDate, int32_t colOffset, double startValue, const QVariant &perpLen,
                   const QVariant &colLen, double endValue, int32_t rowId, const QVariant &thickness,
                   const QVariant &colour, const QVariant &style, const QVariant &startCol, bool automatic);
    static int32_t DefaultStyle(int32_t style, const clsChartLine &line);
    static float DefaultThickness(const clsChartLine &line);
    void RemoveLine(int32_t position);
    bool LineSelected(float x, float y);
    std::pair<double, double> NearestPoint(double x, double y) const;
    bool PointValid(double x, double y) const;
    void MoveLine(float x, float y);
    void ResizeLine(TrendLineElement &element, int32_t handle, double x, double y);
    double twipsPerUnit() const;
    void FillKey(int32_t chartId, const clsBoxSetting *box, int32_t reversal, const QVariant &rsChartId,
                 const QVariant &ratioMultiplier);
    QString keyLogText(int32_t instanceId) const;

    IAnnotationHost *m_host = nullptr;
    ITrendLineView *m_view = nullptr;
    JetDatabase m_db;
    std::unique_ptr<JetTable> m_rsLines;
    clsChartInstance m_chartInstance;
    std::vector<std::unique_ptr<clsChartLine>> m_lines;
    int32_t m_lineControls = 0;
    int32_t m_hiddenSelection = 0;
    int16_t m_reversalBoxes = 0;
    bool m_dateRestricted = false;
    const IChartLookup *m_chartLookup = nullptr;
    const clsBoxSetting *m_boxSetting = nullptr;
    QVariant m_rsChartID;
    int32_t m_rsIndex = 0;
    QVariant m_rsRatioMultiplier;
    int32_t m_chartID = 0;

    // The gesture under way.
    TrendLineElement *m_rubberBand = nullptr;
    int32_t m_resizeLine = 0;
    int32_t m_dragLineIndex = 0;
    bool m_dragLine = false;
    double m_dragX1 = 0, m_dragX2 = 0, m_dragY1 = 0, m_dragY2 = 0;
    double m_pressX = 0, m_pressY = 0;
    bool m_newLine = false;
};
