#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IChartInfo;
class IDirectDataSource;
class JetDatabase;

// The row values a MetaStock chart's watcher is made from.
struct MetaStockChartKey
{
    int32_t chartId = 0;
    int32_t securityHandle = 0;   // nMShSecurity, 0 when Null
    int32_t directoryId = 0;      // nMSDirID, 0 when Null
};

// What the data facade needs of the outside sources and of the user, which live above this
// layer or in windows: the MetaStock, TC2000, AmiBroker and text-file sources install their
// part when they are built, and the program installs the prompt. Without an installed object,
// no outside source opens and every hook does nothing.
class DataSourceServices
{
public:
    virtual ~DataSourceServices() = default;

    // Creates the outside source of an id (1 to 5) over the connection and runs its
    // initialiser; ok tells what the initialiser answered (it has shown its own message).
    // nullptr when no source of that id is built.
    virtual std::shared_ptr<IDirectDataSource>
    createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db, bool &ok);

    // The MetaStock file library around the facade's life.
    virtual void metaStockInitialize(const std::shared_ptr<JetDatabase> &db);
    virtual void metaStockShutDown();
    // The Options column of a source's MetaStock root folder.
    virtual QString rootDirField(int32_t sourceId);
    virtual void updateRootDir(int32_t sourceId, const QString &folder);
    // Rescans the folders when the outside source reads MetaStock folders.
    virtual void refreshMetaStockCharts(IDirectDataSource &outsideSource, bool quiet);
    // The change watcher of a MetaStock chart (lists of source 1).
    virtual std::shared_ptr<IChartInfo> createMetaStockChartInfo(const MetaStockChartKey &key);
    // Keeps what the outside sources open to read charts open until the answer is let go (see
    // RunReadScope); nullptr when nothing needs keeping.
    virtual std::shared_ptr<void> holdChartReads();
    // Inside such a hold, before a run's worker threads start on these charts: opens what their
    // reads need beforehand, so that the workers read them from the first chart on.
    virtual void openForWorkers(JetDatabase &db, const std::vector<int32_t> &chartIds);
    // The outside source of an id as an analysis run's worker thread reads it, over that
    // worker's read-only connection; nullptr when no worker may read that source's charts.
    virtual std::shared_ptr<IDirectDataSource> createWorkerSource(int32_t sourceId,
                                                                  const std::shared_ptr<JetDatabase> &db);
    virtual QString tc2000TypeString(int32_t typeId);

    // An earlier run died while it opened the outside source: Retry (true) or Cancel.
    virtual bool askRetryLoadingSource(const QString &text, const QString &title);

    // Not owned; nullptr goes back to the default that offers no outside source.
    static void install(DataSourceServices *services);
    static DataSourceServices &current();
};

// One source's part of the services: what it does not override goes to the next installed
// services, or to the defaults when there is none, so the parts can be chained in any order.
class ChainedDataSourceServices : public DataSourceServices
{
public:
    explicit ChainedDataSourceServices(DataSourceServices *next = nullptr) : m_next(next) {}

    std::shared_ptr<IDirectDataSource>
    createOutsideSource(int32_t sourceId, const std::shared_ptr<JetDatabase> &db, bool &ok) override
    {
        return next().createOutsideSource(sourceId, db, ok);
    }
    void metaStockInitialize(const std::shared_ptr<JetDatabase> &db) override { next().metaStockInitialize(db); }
    void metaStockShutDown() override { next().metaStockShutDown(); }
    QString rootDirField(int32_t sourceId) override { return next().rootDirField(sourceId); }
    void updateRootDir(int32_t sourceId, const QString &folder) override { next().updateRootDir(sourceId, folder); }
    void refreshMetaStockCharts(IDirectDataSource &outsideSource, bool quiet) override
    {
        next().refreshMetaStockCharts(outsideSource, quiet);
    }
    std::shared_ptr<IChartInfo> createMetaStockChartInfo(const MetaStockChartKey &key) override
    {
        return next().createMetaStockChartInfo(key);
    }
    std::shared_ptr<void> holdChartReads() override { return next().holdChartReads(); }
    void openForWorkers(JetDatabase &db, const std::vector<int32_t> &chartIds) override
    {
        next().openForWorkers(db, chartIds);
    }
    std::shared_ptr<IDirectDataSource> createWorkerSource(int32_t sourceId,
                                                          const std::shared_ptr<JetDatabase> &db) override
    {
        return next().createWorkerSource(sourceId, db);
    }
    QString tc2000TypeString(int32_t typeId) override { return next().tc2000TypeString(typeId); }
    bool askRetryLoadingSource(const QString &text, const QString &title) override
    {
        return next().askRetryLoadingSource(text, title);
    }

protected:
    DataSourceServices &next() { return m_next ? *m_next : m_default; }

private:
    DataSourceServices *m_next;
    DataSourceServices m_default;
};

// Held by a run that reads many charts one after another (a bullish-percent run, a pattern scan,
// a system test): while it lives, a MetaStock folder that a chart's read opens stays open with
// its mirror, instead of being opened and mirrored again for every chart. Its end closes them,
// so the next run reads the folders as the downloader has left them by then.
class RunReadScope
{
public:
    RunReadScope() : m_hold(DataSourceServices::current().holdChartReads()) {}
    RunReadScope(const RunReadScope &) = delete;
    RunReadScope &operator=(const RunReadScope &) = delete;

private:
    std::shared_ptr<void> m_hold;
};
