#pragma once

#include "charting/chart/clsBoxSetting.h"
#include "charting/datasources/IRSChart.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

// The chart settings the chart window takes from and hands back to the chart toolbox. The
// toolbox window itself is not part of this library: until it exists the window keeps these
// values itself (ChartToolboxSettings), which gives every chart its own stored settings.
class IChartToolbox
{
public:
    virtual ~IChartToolbox() = default;

    // Box setting of the main chart (pane 0) or of a relative-strength pane (1, 2); nullopt
    // while the toolbox holds none.
    virtual std::optional<clsBoxSetting> BoxSetting(int32_t pane) const = 0;
    virtual void setBoxSetting(int32_t pane, const clsBoxSetting &setting) = 0;
    // The reversal-boxes code, -1 when none is chosen.
    virtual int32_t ReversalBoxes() const = 0;
    virtual void setReversalBoxes(int32_t code) = 0;
    // Date restriction as day numbers; 0 means no limit.
    virtual double DateFrom() const = 0;
    virtual double DateTo() const = 0;
    virtual void SetRSMarketAverage(int32_t index, int32_t chartId, const QString &chartCode) = 0;
    virtual void SetRSRatioMultiplier(int32_t index, int32_t value) = 0;
    // The data source's chart list behind the first market-average picker; nullptr while none.
    virtual IRSChart *RSChartList() { return nullptr; }
    // The information box: state text, last values and the two relative-strength values
    // (invalid QVariant for none).
    virtual void SetInfo(const QString &state, double lastDate, const QVariant &open,
                         const QVariant &high, const QVariant &low, const QVariant &close,
                         const QVariant &volume, bool bullishP, const QVariant &rs1,
                         const QVariant &rs2) = 0;
};

// The stand-in toolbox: keeps what it is given and restricts no dates.
class ChartToolboxSettings : public IChartToolbox
{
public:
    std::optional<clsBoxSetting> boxSettings[3];
    int32_t reversalBoxes = -1;
    double dateFrom = 0;
    double dateTo = 0;
    int32_t rsChartId[2] = {0, 0};
    QString rsChartCode[2];
    int32_t rsRatioMultiplier[2] = {1000, 1000};
    QString stateText;
    QVariant lastClose;
    std::unique_ptr<IRSChart> chartList;   // the data source's charts, for market averages

    IRSChart *RSChartList() override { return chartList.get(); }

    std::optional<clsBoxSetting> BoxSetting(int32_t pane) const override
    {
        return pane >= 0 && pane < 3 ? boxSettings[pane] : std::nullopt;
    }
    void setBoxSetting(int32_t pane, const clsBoxSetting &setting) override
    {
        if (pane >= 0 && pane < 3)
            boxSettings[pane] = setting;
    }
    int32_t ReversalBoxes() const override { return reversalBoxes; }
    void setReversalBoxes(int32_t code) override { reversalBoxes = code; }
    double DateFrom() const override { return dateFrom; }
    double DateTo() const override { return dateTo; }
    void SetRSMarketAverage(int32_t index, int32_t chartId, const QString &chartCode) override
    {
        if (index == 0 || index == 1) {
            rsChartId[index] = chartId;
            rsChartCode[index] = chartCode;
        }
    }
    void SetRSRatioMultiplier(int32_t index, int32_t value) override
    {
        if (index == 0 || index == 1)
            rsRatioMultiplier[index] = value;
    }
    void SetInfo(const QString &state, double, const QVariant &, const QVariant &,
                 const QVariant &, const QVariant &close, const QVariant &, bool,
                 const QVariant &, const QVariant &) override
    {
        stateText = state;
        lastClose = close;
    }
};
