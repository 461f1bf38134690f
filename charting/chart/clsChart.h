#pragma once

#include "charting/chart/ChartGridModel.h"
#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/ChartPatternSearch.h"
#include "charting/chart/ChartPointStore.h"
#include "charting/chart/IChartLookup.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/datasources/PriceBar.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class BoxSettingRow;
class IChartAnnotations;
class IChartDataProvider;
class IChartRowSource;
class IRSChart;
class ITradeCriteria;
class clsGridPaper;

// One point-and-figure chart of one price series: which chart it shows, its kind and settings,
// and once loaded its points and columns, the answers to the queries and the scans. The
// construction, the column lookups and the scans are classes of their own; this is the face the
// windows, the bullish-percent run, the pattern recognizer and the system tester call. The
// drawing members belong to the chart rendering, which reads the model through its accessors.
class clsChart : public IChartLookup
{
public:
    clsChart();
    ~clsChart() override;
    clsChart(const clsChart &) = delete;
    clsChart &operator=(const clsChart &) = delete;

    // The services the chart reads through; not owned, they must outlive the chart.
    void setServices(IChartDataProvider *provider, IChartRowSource *rows,
                     IChartAnnotations *annotations = nullptr);
    // Fixed options (scans and tests); without them the chart reads ChartModelOptions::current()
    // at every initialisation, load and scan, as the options are read at the moment of use.
    void setOptions(const ChartModelOptions &options)
    {
        m_options = options;
        m_fixedOptions = true;
    }
    const ChartModelOptions &options() const { return m_options; }
    // The main window's progress bar while a display load runs (0 to 1).
    void setStatusHandler(std::function<void(float)> handler) { m_status = std::move(handler); }

    // Life cycle. The chart control of a display chart is bound by the chart rendering.
    void Initialise(bool bRelStrength, int32_t nRSIndex, bool bNoDisplay);
    void InitialiseChart(IRSChart &oRSChart, const clsBoxSetting *poBoxSetting,
                         int32_t vnReversalBoxes, double vdteStart, double vdteEnd,
                         int32_t &vnRSChartID, QString &vsRSChartCode, bool bNewChart);
    void LoadChart(float sngInitialStatus, float sngThisStatus);
    void LoadChartForAnalysis(double vdteStart, double vdteEnd, bool bAllPoints,
                              bool vbTrackInactivePeriods = false, bool vbStateBased = false);
    void SetRSMarketAverage(int32_t nChartID, const QString &sChartCode);
    void Terminate();

    // Settings in force.
    const clsBoxSetting &BoxSetting() const { return m_boxSetting; }
    const std::shared_ptr<clsGridPaper> &ChartGridPaper() const { return m_ladder; }
    int32_t ReversalBoxes() const { return m_reversalBoxes; }
    void setReversalBoxes(int32_t code);
    QString RSChartCode() const { return m_rsChartCode; }
    int32_t RSChartID() const { return m_rsChartID; }
    int32_t RSRatioMultiplier() const { return m_rsRatioMultiplier; }
    double volumeScaling() const { return m_volumeScaling; }
    // The reversal boxes of the next build (at least 1); sets the one-box flag.
    int32_t DefaultedReversalBoxes();
    bool oneBox() const { return m_oneBox; }

    // Queries.
    QString GetChartCode() const { return m_chartCode; }
    QString GetChartName() const { return m_chartName; }
    bool IsBullishP() const { return m_bullishP; }
    bool IsRelStrength() const { return m_relStrength; }
    bool IsIndex() const { return false; }
    bool IsIntradayData() const { return m_store.intradayData; }
    bool HasVolume() const { return m_store.hasVolume; }
    double GetLastDate() const { return m_lastDate; }
    QVariant GetLastOpen() const { return m_lastOpen; }
    QVariant GetLastHigh() const { return m_lastHigh; }
    QVariant GetLastLow() const { return m_lastLow; }
    QVariant GetLastClose() const { return m_lastClose; }
    QVariant GetLastVolume() const { return m_lastVolume; }
    float GetLastBoxValue() const { return m_store.lastBoxValue; }
    float GetLastBoxSize() const { return m_store.lastBoxSize; }
    // nullptr before the first analysis load.
    const QList<double> *InactivePeriods() const;
    int32_t TotLines() const;
    bool GetColumnInfo(int32_t nColumn, double &rdtStart, double &rdtEnd, double &rdblValueStart,
                       double &rdblValueEnd, double &rfVolume);
    double GetBoxDate(int32_t nColumn, double dblValue);
    double GetBoxSize(double dblValue);
    int32_t GetCol(double dtePoint) const override;
    void GetDate(int32_t vnCol, double &rdtePoint, int32_t &rnColOffset) const override;
    bool IsAproximatelyEqual(double vdblVal1, double vdblVal2) const;
    static QString GetMonthChar(double dtePoint);

    // Scans.
    bool FindPattern(const PatternArray &poPatterns, double vdteFrom, bool vbStateBased,
                     double vdtValidStartDate = 0);
    bool FindPatternNew(const PatternArray &poPatterns, ITradeCriteria &poBuyCriteria,
                        ITradeCriteria &poSellCriteria, double vdteFrom, bool vbStateBased);
    int32_t CalculateBullishValue();
    bool PatternFound() const { return m_results.patternFound; }
    const std::shared_ptr<PatternInstances> &PatternMatches() const { return m_results.patterns; }
    int32_t State() const { return m_results.state; }
    double DateOfLastSignal() const { return m_results.lastSignal; }
    // The display's scan with every visible pattern of the chart's kind.
    void SetupPatterns();
    const std::shared_ptr<PatternInstances> &displayPatterns() const { return m_displayPatterns; }
    std::vector<float> SetupMovingAverage(int32_t vnBoxes, int32_t vnAverageType);

    struct PatternInfo
    {
        QString patternName;
        double patternDate = 0;
        double patternPrice = 0;
        double verticalCount = 0;
        double verticalCountStartPoint = 0;
        double verticalCountSize = 0;
        double horizontalCount = 0;
        double horizontalCountStartPoint = 0;
        int32_t horizontalCountCols = 0;
        int32_t reversalBoxes = 0;
        double boxSize = 0;
        bool verticalCountIncomplete = false;
        bool patternIsBullish = false;
    };
    // The pattern of the displayed set marked at the box and its price objectives. Fields of
    // info that the rule does not reset keep what the caller put there.
    bool GetPatternInfo(double dteBox, int32_t nColumn, double dblValue, PatternInfo &info);

    // The built chart, for the chart rendering and the scans of other subsystems.
    const ChartPointStore &store() const { return m_store; }
    ChartGridModel &grid() { return m_grid; }
    int32_t lastColumn() const { return m_lastColumn; }
    bool noPoints() const { return m_noPoints; }
    int32_t idSoft() const { return m_idSoft; }
    int32_t idHard() const { return m_idHard; }

private:
    // row: the chart's own row of the Charts table, nullptr when it has none.
    void SetBoxSetting(const clsBoxSetting *poBoxSetting, const BoxSettingRow *row);
    void SetReversalBoxes(int32_t vnReversalBoxes, const BoxSettingRow *row);
    void GetRSFieldNames(QString &marketAverageField, QString &ratioMultiplierField) const;
    bool takeLadder();
    void SetPoints(float sngInitialStatus, float sngThisStatus, double dteStart, double dteEnd,
                   bool bAllPoints, bool bTrackInactivePeriods);
    void clearLastData();
    void setLastData(const PriceBar &bar);
    void startLoad();
    void finishLoad();
    ChartColumnLookup lookup() const;

    IChartDataProvider *m_provider = nullptr;
    IChartRowSource *m_rows = nullptr;
    IChartAnnotations *m_annotations = nullptr;
    ChartModelOptions m_options;
    bool m_fixedOptions = false;
    void refreshOptions()
    {
        if (!m_fixedOptions)
            m_options = ChartModelOptions::current();
    }
    std::function<void(float)> m_status;

    int32_t m_idSoft = 0;
    int32_t m_idHard = 0;
    bool m_noPoints = true;
    bool m_relStrength = false;
    int32_t m_rsIndex = 0;
    QString m_chartCode;
    QString m_chartName;
    int64_t m_dataOffset = 0;          // ten-thousandths
    double m_dteStart = 0;
    double m_dteEnd = 0;
    bool m_bullishP = false;
    clsBoxSetting m_boxSetting;
    std::shared_ptr<clsGridPaper> m_ladder;
    int32_t m_reversalBoxes = 0;
    bool m_oneBox = false;
    int32_t m_rsChartID = 0;
    QString m_rsChartCode;
    int32_t m_rsRatioMultiplier = 0;
    double m_volumeScaling = 0;
    double m_lastDate = 0;
    QVariant m_lastOpen, m_lastHigh, m_lastLow, m_lastClose, m_lastVolume;
    int32_t m_lastColumn = 0;
    int32_t m_zoom = 100;

    ChartPointStore m_store;
    ChartGridModel m_grid;
    ChartPatternSearch::Results m_results;
    std::shared_ptr<PatternInstances> m_displayPatterns;
};
