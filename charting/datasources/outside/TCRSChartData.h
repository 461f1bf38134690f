#pragma once

#include "charting/datasources/IRSChartData.h"

#include <QList>

#include <cstdint>
#include <memory>

class ITC2000Server;
class JetDatabase;

// The daily bars of one TC2000 security, fetched in one call and walked oldest first between
// the optional start and end dates.
class TCRSChartData : public IRSChartData
{
public:
    // Server errors are left to the caller.
    void Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<ITC2000Server> &server,
                    int32_t chartId, const Variant &start = {}, const Variant &end = {});

    bool IsEOF() override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsIntradayData() override { return false; }
    void MoveFirst() override;
    void MoveFirstDailyClose() override { MoveFirst(); }
    void MoveNext() override { --m_position; }
    void MoveNextDailyClose() override { MoveNext(); }
    int32_t RecordCount() override { return int32_t(m_closes.size()); }

    // yyyymmdd to a day number; a number of other than eight digits gives 0. Months and days
    // out of range carry into the next unit.
    static double ConvertDate(int32_t yyyymmdd);

private:
    int32_t dateAt(int32_t position) const { return m_dates.value(position - 1); }

    std::shared_ptr<JetDatabase> m_db;
    std::shared_ptr<ITC2000Server> m_server;
    QList<int32_t> m_dates;
    QList<float> m_opens, m_highs, m_lows, m_closes;
    QList<int32_t> m_volumes;
    int32_t m_position = 0;   // 1-based, as the server's arrays
    int32_t m_start = 0;      // yyyymmdd; 0 no bound
    int32_t m_end = 0;
};
