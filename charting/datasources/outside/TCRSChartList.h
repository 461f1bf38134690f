#pragma once

#include "charting/datasources/IRSChart.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class ITC2000Server;
class JetDatabase;
class JetTable;

// The charts of the TC2000 source: every security, the members of one TC2000 chart list, or
// one security by its TC2000 number. A security's Charts row (its hard record, keyed by
// source 2 and number) is added the first time its own id or bullish values are asked for.
class TCRSChartList : public IRSChart
{
public:
    TCRSChartList();
    ~TCRSChartList() override;

    // Server and database errors are left to the caller.
    void Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<ITC2000Server> &server,
                    const QString &sourceName, const Variant &portfolioId, const Variant &chartId);

    int32_t DirectDataSource() override;
    bool IsEOF() override;
    bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {}, const Variant &key3 = {},
              const Variant &key4 = {}, const Variant &key5 = {}) override;
    Variant GetData(int32_t field) override;
    float GetStatus() override;
    bool IsHardRecord() override;
    void MoveFirst() override { m_position = 1; }
    void MoveNext() override { ++m_position; }
    int32_t RecordCount() override { return int32_t(m_symbols.size()); }
    void SetValid() override;
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return nullptr; }

private:
    bool findHardRecord(const QString &where);
    bool CreateHardRecord();
    bool onEntry() const { return m_position >= 1 && m_position <= m_symbols.size(); }

    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<JetTable> m_charts;
    std::shared_ptr<ITC2000Server> m_server;
    QStringList m_symbols;   // index i + 1 of the server's arrays
    QStringList m_names;
    QList<int32_t> m_numbers;
    int32_t m_position = 1;
    int32_t m_recordCount = 0;
    QString m_sourceName;
};
