#pragma once

#include "charting/datasources/IRSChartData.h"

#include <QString>

#include <cstdint>
#include <memory>

class JetDatabase;
class clsDDSFile;

// The bars of one text-file chart, read forward from its data file with one bar of
// look-ahead: by line, or the last bar of each day. Nothing is held beyond two bars.
class TEXTRSChartData : public IRSChartData
{
public:
    TEXTRSChartData();
    ~TEXTRSChartData() override;

    void Initialise(const std::shared_ptr<JetDatabase> &db, const QString &rootFolder,
                    const QString &formatName, int32_t chartId, const Variant &start, const Variant &end);

    void DisplayErrorMessage() override;
    QString HeldBy() const override;
    QString UnreadReason() const override
    {
        return m_refused ? m_errorMessage : QString();
    }
    bool IsEOF() override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsIntradayData() override;
    void MoveFirst() override;
    void MoveFirstDailyClose() override;
    void MoveNext() override;
    void MoveNextDailyClose() override;
    int32_t RecordCount() override;

    // The text DisplayErrorMessage shows; empty when all went well.
    const QString &errorMessage() const { return m_errorMessage; }

private:
    struct Bar
    {
        Variant date{0.0};   // 0: no bar; Null: a line without a date
        Variant time;
        Variant open, high, low, close, volume;
    };

    void OpenDataFile();
    void ProcessLine();
    void TestFirstDataLine();
    static bool isZeroDate(const Variant &date) { return !date.isNull() && date.toDouble() == 0.0; }
    static bool isDayLater(const Variant &date, double than);

    std::shared_ptr<JetDatabase> m_db;
    std::unique_ptr<clsDDSFile> m_data;
    int32_t m_chartId = 0;
    QString m_path;
    QString m_formatName;
    double m_start = 0.0;
    double m_end = 0.0;
    Bar m_current;
    Bar m_ahead;
    bool m_fileOpen = false;
    bool m_unread = false;
    bool m_held = false;   // another program held the file past the wait
    bool m_refused = false;   // the file's lines are not one security's in order: not read
    QString m_errorMessage;
    QString m_lastReaderError;
};
