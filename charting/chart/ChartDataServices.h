#pragma once

#include "charting/chart/BoxScaleReadCache.h"
#include "charting/chart/ChartServices.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class CVNDatabase;
class JetDatabase;
class JetStatement;

// The chart model's services in the program: price series and chart lists from the data
// facade, the chart's own row and the default reversal from the program's database.
class ChartDataServices : public IChartDataProvider, public IChartRowSource
{
public:
    // When the settings that every chart reads alike (the default box settings) are read: at
    // each use, for a window whose user may change them between two loads, or once for the
    // length of an analysis run, which changes none of them.
    enum class SettingsReads { AtUse, OncePerRun };

    // facade may be nullptr (no prices then); db is the connection the rows are read through.
    ChartDataServices(CVNDatabase *facade, std::shared_ptr<JetDatabase> db,
                      SettingsReads reads = SettingsReads::AtUse);

    std::unique_ptr<IRSChartData> GetChartDataNew(int32_t nChartID, const QString &sChartCode,
                                                  double vdtStart, double vdtEnd, bool vbWeekly,
                                                  bool vbMonthly) override;
    std::unique_ptr<IRSChartData> GetRSChartDataNew(int32_t nChartID, const QString &sChartCode,
                                                    int32_t nMarketAverageChart,
                                                    const QString &sMarketAverageChart,
                                                    int32_t nRatioMultiplier, double vdtStart,
                                                    double vdtEnd, bool vbWeekly,
                                                    bool vbMonthly) override;
    std::unique_ptr<IRSChart> GetChartListFromHardChartID(int32_t vnChartID) override;

    // Services of one run's worker threads read the run's settings (box scales, the default
    // reversal, the user's chart settings) together with run, the run's first services: the
    // run reads each once however many threads it works on. Both read OncePerRun.
    void shareRunReads(const ChartDataServices &run);

    std::unique_ptr<BoxSettingRow> seekChart(int32_t nChartID) override;
    int32_t GetDefaultReversalBoxes() override;
    BoxScaleStore *boxScaleStore() override;
    QString chartSetting(const QString &section, const QString &key,
                         const QString &defaultValue) override;

private:
    // What the services of one run read once between them; each keeps its own copy too.
    struct RunReads
    {
        std::mutex lock;
        BoxScaleReadCache boxScales;
        std::optional<int32_t> defaultReversal;
        QHash<QString, QString> settings;   // by section, key and default
    };

    CVNDatabase *m_facade;
    std::shared_ptr<JetDatabase> m_db;
    SettingsReads m_reads;
    std::shared_ptr<RunReads> m_run;   // before the cache that reads through it
    BoxScaleReadCache m_boxScales;
    std::mutex m_settingsLock;
    QHash<QString, QString> m_settings;   // by section, key and default
    std::optional<int32_t> m_defaultReversal;
    std::shared_ptr<const QHash<QString, int>> m_rowIndex;   // column positions of a Charts row
    int m_rowIndexCount = 0;

    std::shared_ptr<const QHash<QString, int>> rowIndex(const JetStatement &select);
};
