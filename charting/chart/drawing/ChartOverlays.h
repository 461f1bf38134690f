#pragma once

#include <QVariant>

#include <cstdint>
#include <vector>

class IChartLookup;
class clsBoxSetting;
class clsChartPage;
class clsGrid;
class DrawSurface;

// The key under which a chart's trend lines are stored: the chart, its reversal, and for a
// relative-strength pane its market average and ratio multiplier (invalid for a price chart).
struct ChartLineKey
{
    const clsBoxSetting *boxSetting = nullptr;
    int32_t chartId = 0;
    int32_t reversalBoxes = 0;
    const IChartLookup *lookup = nullptr;
    QVariant rsChartId;
    QVariant ratioMultiplier;
    int32_t rsIndex = 0;
};

// The chart's trend-line list as the display pass uses it; the annotation classes implement it.
class IChartLineDrawing
{
public:
    virtual ~IChartLineDrawing() = default;
    virtual bool SavedLinesExist(const ChartLineKey &key) = 0;
    virtual void Setup(const ChartLineKey &key, clsGrid &grid, DrawSurface *chartSurface) = 0;
    // An automatic line: from the start column at the start price, |length| columns, rising
    // one box a column for a positive length and falling for a negative one. Not stored.
    virtual void AddLine(int32_t nStartCol, double sngStartPrice, int32_t nLength) = 0;
    virtual void DrawLines() = 0;
    virtual void LoadLines() = 0;
    virtual void ClearLines() = 0;
    virtual void PrintLines(clsChartPage &page, bool usePrintSettings) = 0;
};

// The chart's notes as the display pass uses them.
class IChartNoteDrawing
{
public:
    virtual ~IChartNoteDrawing() = default;
    virtual void Initialise(int32_t hardChartId, const QVariant &rsChartId, clsGrid &grid,
                            const IChartLookup &lookup, int32_t rsIndex) = 0;
    virtual void LoadNotes() = 0;
    virtual void PrintNotes(clsChartPage &page) = 0;
    virtual void UnloadNotes() = 0;
};

// One moving-average overlay and the list the chart window keeps for every chart.
struct MovingAverageSetting
{
    int32_t Boxes = 10;
    int32_t AverageType = 1;    // 1 simple, 2 exponential
    int32_t Color = 0;          // 0x00BBGGRR
};

struct MovingAverageList
{
    bool Show = true;           // on price charts
    bool ShowRS = true;         // on relative-strength charts
    std::vector<MovingAverageSetting> Items;
};
