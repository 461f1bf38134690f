#pragma once

#include "charting/chart/BoxScaleStore.h"
#include "platform/settings/SettingsStore.h"

#include <QString>

#include <cstdint>
#include <memory>

class BoxSettingRow;
class IRSChart;
class IRSChartData;

// What the chart model asks of the data facade: price cursors of a chart and of its relative
// strength, and the chart list entry of an own-database chart. The program hands the chart its
// data facade; tests hand in series held in memory. Dates are day numbers, 0 an open end.
class IChartDataProvider
{
public:
    virtual ~IChartDataProvider() = default;
    virtual std::unique_ptr<IRSChartData> GetChartDataNew(int32_t nChartID, const QString &sChartCode,
                                                          double vdtStart, double vdtEnd,
                                                          bool vbWeekly, bool vbMonthly) = 0;
    virtual std::unique_ptr<IRSChartData> GetRSChartDataNew(int32_t nChartID, const QString &sChartCode,
                                                            int32_t nMarketAverageChart,
                                                            const QString &sMarketAverageChart,
                                                            int32_t nRatioMultiplier, double vdtStart,
                                                            double vdtEnd, bool vbWeekly,
                                                            bool vbMonthly) = 0;
    // A list positioned on the own-database chart as the active source shows it; at its end
    // (or nullptr) when the source cannot show it.
    virtual std::unique_ptr<IRSChart> GetChartListFromHardChartID(int32_t vnChartID) = 0;
};

// The chart's own row of the Charts table and the program's default reversal boxes.
class IChartRowSource
{
public:
    virtual ~IChartRowSource() = default;
    // The row of the id, columns by name with Null as an invalid QVariant; nullptr when none.
    virtual std::unique_ptr<BoxSettingRow> seekChart(int32_t nChartID) = 0;
    // The Options row's reversal boxes; 3 when there is no row, the value is Null or -1.
    virtual int32_t GetDefaultReversalBoxes() = 0;
    // The store a chart's default box settings are read through (nullptr when there is none).
    virtual BoxScaleStore *boxScaleStore() { return BoxScaleStore::current(); }
    // A value of the user's settings that a chart reads (defaultValue when it is not set).
    virtual QString chartSetting(const QString &section, const QString &key, const QString &defaultValue)
    {
        return SettingsStore::corvane().value(section, key, defaultValue);
    }
};

// The trend lines and notes of a chart, as far as the chart model touches them.
class IChartAnnotations
{
public:
    virtual ~IChartAnnotations() = default;
    virtual int32_t TotLines() const = 0;
    virtual void UnloadLines() = 0;
    virtual void UnloadNotes() = 0;
};

// Column names of the chart's row that the model reads.
namespace ChartRowColumns {
inline const QString bBullishPChart = QStringLiteral("bBullishPChart");
inline const QString nReversalBoxes = QStringLiteral("nReversalBoxes");
inline const QString nRSMarketAverage = QStringLiteral("nRSMarketAverage");
inline const QString nRS2MarketAverage = QStringLiteral("nRS2MarketAverage");
inline const QString nRSRatioMultiplier = QStringLiteral("nRSRatioMultiplier");
inline const QString nRS2RatioMultiplier = QStringLiteral("nRS2RatioMultiplier");
} // namespace ChartRowColumns

// Settings the chart reads: the ratio multipliers the chart toolbox writes.
namespace ChartSettingsKeys {
inline const QString ChartOptions = QStringLiteral("ChartOptions");
inline const QString RatioMultiplier = QStringLiteral("RatioMultiplier");
inline const QString RatioMultiplier2 = QStringLiteral("RatioMultiplier2");
} // namespace ChartSettingsKeys
