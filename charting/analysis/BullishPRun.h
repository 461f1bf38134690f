#pragma once

#include "charting/chart/ChartModelOptions.h"

#include <QList>
#include <QString>

#include <cstdint>

class CVNDatabase;
class IBullishPWindows;
class clsBoxSetting;

// What a bullish-percent run is asked to do: which bullish-percent charts, on which dates, and
// the chart settings of the standard and the relative-strength set.
struct BullishPRunSettings
{
    int32_t selection = -1000000;     // a chart id, or BullishP::kSelectAll / Standard / RelStrength
    QList<double> dates;              // day numbers, ascending, at least one
    bool clearExisting = false;       // delete the charts' values of the period first
    double periodFrom = 0;
    double periodTo = 0;
    const clsBoxSetting *boxSetting = nullptr;     // nullptr: each chart's own
    int32_t reversalBoxes = -2;                    // -2 chart's own, -1 program default
    const clsBoxSetting *rsBoxSetting = nullptr;
    int32_t rsReversalBoxes = -2;
    int32_t marketAverageId = 0;
    QString marketAverageCode;
};

// One bullish-percent calculation: walks the portfolios owning a selected bullish-percent chart,
// works out each member chart's states once per set, records its latest state in Charts and
// writes each portfolio's weighted series into its bullish-percent chart. Reports progress
// through the windows, stops on gbAbort, and records the last completed run in the settings.
class BullishPRun
{
public:
    enum class Outcome { NoPortfolios, Completed, Aborted, Failed };

    // facade is open; its connection is the one the run writes through.
    BullishPRun(CVNDatabase &facade, IBullishPWindows &windows);

    // The folder searched for the error-collection marker; CVNDatabase::appPath() by default.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    // The options charts are built with; ChartModelOptions::current() by default.
    void setOptions(const ChartModelOptions &options)
    {
        m_options = options;
        m_fixedOptions = true;
    }

    // The threads member charts are worked out on; 0 (the default) uses every core.
    void setThreads(int threads) { m_threads = threads; }

    Outcome Calculate(const BullishPRunSettings &settings);

    // Settings of the last completed run, section BullishP.
    static const QString kSection;
    static const QString kLastDate;
    static const QString kLastPortfolioID;

private:
    CVNDatabase &m_facade;
    IBullishPWindows &m_windows;
    QString m_programFolder;
    ChartModelOptions m_options;
    bool m_fixedOptions = false;
    int m_threads = 0;
};
