#pragma once

#include "charting/datasources/IRSChartData.h"
#include "platform/msfl/MsflTypes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class JetDatabase;
struct MSChartBinding;

// The prices of one MetaStock chart: a forward cursor over its security's records, read
// through the file library in batches of 2,000 while the security is locked for the read only.
// It keeps the chart's folder open (one reference) from Initialise to its end.
class MSRSChartData : public IRSChartData
{
public:
    // Held: another program held the security's file past the wait. Gone: another program
    // removed the security from its folder since the chart was bound to it.
    enum LoadError { NoError = 0, NoSecurity = 1, ReadFailed = 2, Held = 3, Gone = 4 };

    MSRSChartData() = default;
    ~MSRSChartData() override;
    MSRSChartData(const MSRSChartData &) = delete;
    MSRSChartData &operator=(const MSRSChartData &) = delete;

    void Initialise(std::shared_ptr<JetDatabase> db, int32_t chartId, const Variant &start = {},
                    const Variant &end = {});
    // As Initialise, for a chart of a folder the run holds open, without the database: false,
    // with nothing read, when its folder is not held.
    bool InitialiseHeld(int32_t chartId, const Variant &start = {}, const Variant &end = {});

    void DisplayErrorMessage() override;
    QString HeldBy() const override { return m_heldBy; }
    bool IsEOF() override { return m_recordCount < m_position; }
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsIntradayData() override { return m_periodicity == u"I"; }
    void MoveFirst() override;
    void MoveFirstDailyClose() override;
    void MoveNext() override;
    void MoveNextDailyClose() override;
    int32_t RecordCount() override;
    PriceBar GetBar() override;

    int32_t loadError() const { return m_loadError; }

private:
    void load(int32_t chartId, const MSChartBinding &binding, const Variant &start, const Variant &end);
    // The buffer's slots, numbered from m_firstSlot.
    void resetBuffer(int32_t firstSlot, int32_t slots);
    const MetaStockPriceRecord &current() const;
    int32_t highestSlot() const { return m_firstSlot + int32_t(m_records.size()) - 1; }
    double dateTimeOf(const MetaStockPriceRecord &record) const;

    std::shared_ptr<JetDatabase> m_db;
    std::vector<MetaStockPriceRecord> m_records;
    int32_t m_firstSlot = 0;
    int32_t m_position = 1;
    int32_t m_security = 0;
    int32_t m_recordCount = 0;   // held in 16 bits by the library's counts
    QString m_periodicity;
    int32_t m_dirId = 0;
    uint8_t m_dirNo = 0;
    double m_start = 0.0;
    double m_end = 0.0;
    int32_t m_loadError = NoError;
    QString m_heldBy;   // the refusal of the lock, when the load was Held
    MetaStockPriceRecord m_previous;
    // Records walked over that share the current record's date and time, the current one
    // included: a refill starts at the first of them and passes over these.
    int32_t m_seenAtKey = 1;
};
