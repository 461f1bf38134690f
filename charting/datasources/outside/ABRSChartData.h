#pragma once

#include "charting/datasources/IRSChartData.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

class IBrokerApplication;
class IBrokerQuotations;
class JetDatabase;

// The daily bars of one AmiBroker stock: all of them fetched in one call at initialisation,
// then walked oldest first between the optional start and end dates.
class ABRSChartData : public IRSChartData
{
public:
    void Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<IBrokerApplication> &app,
                    const QString &chartCode, const Variant &start = {}, const Variant &end = {});

    bool IsEOF() override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsIntradayData() override { return false; }
    void MoveFirst() override;
    void MoveFirstDailyClose() override { MoveFirst(); }
    void MoveNext() override { --m_index; }
    void MoveNextDailyClose() override { MoveNext(); }
    int32_t RecordCount() override;

    // A dates element as a day number: a date, a text that reads as one, or yyyymmdd.
    static double ConvertABDate(const QVariant &element);
    static int32_t ConvertToABDate(double dayNumber);

private:
    double currentDate() const;

    std::shared_ptr<JetDatabase> m_db;
    std::shared_ptr<IBrokerApplication> m_app;
    std::shared_ptr<IBrokerQuotations> m_quotations;
    bool m_opened = false;
    int32_t m_count = 0;
    int32_t m_index = -1;
    double m_start = 0.0;
    double m_end = 0.0;
    QVariantList m_dates, m_opens, m_highs, m_lows, m_closes, m_volumes, m_extra;
};
