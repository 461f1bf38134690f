#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QList>
#include <QString>

#include <cstdint>

// One price record of a downloaded series, prices adjusted for splits and dividends.
struct QuoteRecord
{
    QString strDate;
    float fOpen = 0, fHigh = 0, fLow = 0, fClose = 0;
    int64_t nVolume = 0;          // held wider than 32 bits: large volumes never wrap
    float fUnadjClose = 0;
    float fDividend = 0;
    float fSplit = 1;
};

// A dividend amount or a split factor (new shares per old share) at a date.
struct DateValue
{
    QString strDate;
    float fValue = 0;
};

// One downloaded quote series in memory, with the split and dividend events that belong to it;
// AdjustPrices turns the answer lines of a quote server into records adjusted for both.
class CQuoteSeries
{
public:
    CQuoteSeries() = default;
    virtual ~CQuoteSeries() = default;

    // False when a split's ratio has no ":"; the parsing stops at that line.
    bool ParseSplitDividendText(const QString &text);
    float SplitFactorAfter(const QString &date);
    // False when a split or dividend line could not be read, or a split, dividend or volume would
    // make a factor infinite or zero (m_strError names it and its date); the records made so far stay.
    // A line without a real calendar date, or whose prices exceed what is stored, is left out and
    // m_strError names the first such line.
    bool AdjustPrices(const CStringArrayEx &answerLines, int dividendMethod, bool divideVolume,
                      int volumeDivisor, const QString &splitDividendText);

    QList<DateValue> m_dividends;
    QList<DateValue> m_splits;
    QList<QuoteRecord> m_records;
    QList<DateValue> m_pendingDividends;
    QList<DateValue> m_pendingSplits;
    QString m_strError;

private:
    void noteBadLine(const QString &reason);
};
