#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class ChartListCursor;
class SearchablePicker;

// The market-average picker of the windows that draw relative strength: fills a searchable
// list with the charts of the data source (or copies another picker's list), may add the
// chart's-own-default entry, selects the choice remembered in the settings and stores it again.
// The window hands in its control through a SearchablePicker adapter.
class clsRelStrengthList
{
public:
    static constexpr int32_t ChartsOwnDefaultId = -2;
    static constexpr int ChartsOwnDefaultText = 585;

    void Initialise(SearchablePicker *scbo, const QString &vsRegKey, bool vbIncludeChartsOwnDefault,
                    int32_t vnRSIndex);
    // Fills the control from the data source, or as a copy of another picker's control.
    void Load(bool vbCopyList = false, SearchablePicker *pscboSource = nullptr,
              const clsRelStrengthList *poRSList = nullptr);
    void GetSelectedChart(int32_t &rnChartID, QString &RSChartCode, bool vbSave,
                          bool &rbChartsOwnDefault);
    // The selected chart's id in its source (chart list field 0); 0 when there is none.
    int32_t GetSelectedHardChartID();
    void SetChart(int32_t vnChartID, const QString &vsChartCode);
    // The chart list the control was filled from; shared with copies of this picker.
    ChartListCursor *RSList() const { return moRSCharts.get(); }
    // The chart codes in list order; nullptr while the data source has no codes.
    const QStringList *chartCodes() const { return mcxChartCodes.get(); }
    QString valueName() const { return msValueName; }

private:
    void SelectDefault();

    std::shared_ptr<QStringList> mcxChartCodes;
    std::shared_ptr<ChartListCursor> moRSCharts;
    SearchablePicker *mscboList = nullptr;
    QString msRegKey;
    QString msValueName;
    bool mbIncludeChartsOwnDefault = false;
};
