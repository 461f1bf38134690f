#pragma once

#include "charting/datasources/Variant.h"
#include "platform/runtime/RtError.h"

#include <QString>

#include <cstdint>
#include <memory>

class CVNData;
class Events;
class IDirectDataSource;
class IRSChart;
class IRSChartData;
class IRSChartDataEditable;
class IRSPortfolio;
class JetDatabase;
class MarketAverageCache;

// The one door to price data: owns the long-lived connection to the program's database,
// opens the chosen direct data source (behind the composite, with a guard against a source
// that crashed the last run) and hands out chart lists, portfolio lists and price series.
class CVNDatabase
{
public:
    CVNDatabase();
    ~CVNDatabase();
    CVNDatabase(const CVNDatabase &) = delete;
    CVNDatabase &operator=(const CVNDatabase &) = delete;

    // A second door, on a read-only connection of its own, for a worker thread of an analysis
    // run; it touches no program-wide state. Over the own database alone, or joined with the
    // worker's side of an outside source (see DataSourceServices::createWorkerSource). nullptr
    // when the file cannot be opened or no worker may read the source.
    static std::unique_ptr<CVNDatabase> openReader(const QString &dbPath, int32_t sourceId = 0);

    // Opens the database and the data sources; False when the database cannot be opened.
    // appName and registryAppName are accepted for the start-up's sake and not used.
    bool Initialise(const QString &dbPath, const QString &appName, const QString &registryAppName,
                    const QString &appPath, const QString &languageId);

    // Weekly (or, without weekly, monthly) bars on request; otherwise the source's own series.
    std::unique_ptr<IRSChartData> GetChartDataNew(int32_t chartId, const QString &chartCode,
                                                  const Variant &start = {}, const Variant &end = {},
                                                  bool weekly = false, bool monthly = false);
    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode,
                                               const Variant &start = {}, const Variant &end = {});
    std::unique_ptr<IRSChart> GetChartList(const Variant &portfolioId = {}, const Variant &topLevelOnly = {});
    std::unique_ptr<IRSChart> GetChartListFromChartID(int32_t chartId, const QString &chartCode);
    // The list holding the chart of a Charts row as the source in use knows it.
    std::unique_ptr<IRSChart> GetChartListFromHardChartID(int32_t hardChartId);
    QString GetDataSourceName(int32_t sourceId) const;
    // Always the own database's editable rows, whatever source is in use.
    std::unique_ptr<IRSChartDataEditable> GetEditableChartData();
    // nullptr while no source is open; excludeLinked has no effect.
    std::unique_ptr<IRSPortfolio> GetPortfolioList(bool excludeLinked = false);
    // A relative-strength series over the source in use; a run's cache supplies the market
    // average's bars after the first read.
    std::unique_ptr<IRSChartData> GetRSChartData(int32_t chartId, const QString &chartCode,
                                                 int32_t marketAverageChartId,
                                                 const QString &marketAverageChartCode,
                                                 int32_t ratioMultiplier, const Variant &start = {},
                                                 const Variant &end = {}, MarketAverageCache *cache = nullptr);
    std::unique_ptr<IRSChartData> GetRSChartDataNew(int32_t chartId, const QString &chartCode,
                                                    int32_t marketAverageChartId,
                                                    const QString &marketAverageChartCode,
                                                    int32_t ratioMultiplier, const Variant &start = {},
                                                    const Variant &end = {}, bool weekly = false,
                                                    bool monthly = false, MarketAverageCache *cache = nullptr);
    QString GetTC2000TypeString(int32_t typeId) const;
    void RefreshDirectDataSoure();
    void RefreshMetastockCharts(bool quiet = true);
    void DeleteChart(int32_t) {}

    void setAppPath(const QString &path);
    const std::shared_ptr<JetDatabase> &Database() const { return m_db; }
    int32_t DirectDataSource() const { return m_directDataSource; }
    // Chooses another source: stores it in Options and reopens the sources.
    RtStatus setDirectDataSource(int32_t sourceId);
    const std::shared_ptr<IDirectDataSource> &DirectDataSourceObject() const { return m_source; }
    Events *events() const { return m_events.get(); }
    RtStatus MSRootDir(int32_t sourceId, QString &folder);
    RtStatus setMSRootDir(int32_t sourceId, const QString &folder);
    static int32_t TotalDataSources();

    // True for ids beyond the composite offset either way (10,000,000 itself is False).
    static bool IsLinkedData(int32_t id);

    // The program folder that AppPath last set.
    static QString appPath();

private:
    struct ReaderTag {};
    explicit CVNDatabase(ReaderTag);
    void openDataSources();
    void closeDataSources();
    void switchDataSource(int32_t sourceId);
    void setInUse(int32_t sourceId);

    std::unique_ptr<Events> m_events;
    std::shared_ptr<JetDatabase> m_db;
    QString m_dbPath;
    int32_t m_directDataSource = 0;
    std::shared_ptr<CVNData> m_own;
    std::shared_ptr<IDirectDataSource> m_source;
    bool m_metaStockStarted = false;
};
