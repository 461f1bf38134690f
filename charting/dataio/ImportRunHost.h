#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

// The automatic bullish-percent update after an import: the period and the settings last
// saved by the calculation window.
struct AutoBullishPRequest
{
    QDate start;
    QDate end;
    int16_t frequency = 0;       // 1 daily, 2 weekly, 3 monthly
    int16_t dayOfWeek = 0;
    int16_t dayOfMonth = 0;
    QString boxSetting;
    int32_t reversalBoxes = -2;  // -2: the chart's own
    QString rsBoxSetting;
    int32_t rsReversalBoxes = -2;
    int32_t marketAverageId = 0;
    QString marketAverageCode;
};

// What the import run needs of the import window, the main window and the bullish-percent
// calculation. The import window implements it; tests use a recording one.
class ImportRunHost
{
public:
    enum class BullishPOutcome { NoDates, Cancelled, Completed };

    virtual ~ImportRunHost() = default;
    // A run begins with this format: the window's error total starts again at 0.
    virtual void runStarting(int16_t formatId) { (void)formatId; }
    virtual void LogClear() = 0;
    virtual void LogStatus(const QString &text) = 0;
    virtual void LogError(const QString &text) = 0;
    virtual void SetStatusText(const QString &text) = 0;
    virtual int32_t TotalErrors() = 0;
    virtual void IncrementErrors() = 0;
    // The import window's buttons: while running only Cancel acts; after a stopped run Begin
    // shows again.
    virtual void setRunning(bool running, bool stopped) = 0;
    // The file grid: one row per file name, the status and counts of each row cleared.
    virtual void showFiles(const QStringList &fileNames) = 0;
    // Refresh message 3 to every window: charts changed.
    virtual void refreshCharts() = 0;
    // The main window's progress and status text.
    virtual void setMainStatus(float fraction) { (void)fraction; }
    virtual void setMainStatusText(const QString &text) { (void)text; }
    // Generates the calculation dates (quietly) and calculates when there is one.
    virtual BullishPOutcome calculateBullishP(const AutoBullishPRequest &request) = 0;
};
