#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>

// The members of the AmiBroker program's automation server ("Broker.Application") that the
// program calls, late-bound as on Windows. A failing call throws RtException with the error
// the server raised.

// The bars of one stock.
class IBrokerQuotations
{
public:
    virtual ~IBrokerQuotations() = default;
    virtual int32_t Count() = 0;
    // Fills the seven arrays (index 0 the newest bar) and answers the number of bars. A date
    // element is a date or a number yyyymmdd; extra is never read by the program.
    virtual int32_t Retrieve(int16_t count, QVariantList &dates, QVariantList &opens, QVariantList &highs,
                             QVariantList &lows, QVariantList &closes, QVariantList &volumes,
                             QVariantList &extra) = 0;
};

class IBrokerStock
{
public:
    virtual ~IBrokerStock() = default;
    virtual QString Ticker() = 0;
    virtual QString FullName() = 0;
    virtual int32_t IndustryID() = 0;
    virtual int32_t MarketID() = 0;
    virtual int32_t WatchListBits() = 0;   // bit n: member of watch list n
    virtual bool Favourite() = 0;
    virtual bool Index() = 0;
    virtual std::shared_ptr<IBrokerQuotations> Quotations() = 0;
};

// The server's stock collection; an item that does not exist throws or answers nullptr.
class IBrokerStocks
{
public:
    virtual ~IBrokerStocks() = default;
    virtual int32_t Count() = 0;
    virtual std::shared_ptr<IBrokerStock> Item(int32_t index) = 0;
    virtual std::shared_ptr<IBrokerStock> Item(const QString &ticker) = 0;
};

class IBrokerApplication
{
public:
    virtual ~IBrokerApplication() = default;
    virtual QString DatabasePath() = 0;
    virtual bool LoadDatabase(QString &folder) = 0;
    virtual std::shared_ptr<IBrokerStocks> Stocks() = 0;
    // Markets without argument: its Count; with an index from 0: that market's Name.
    virtual int32_t MarketsCount() = 0;
    virtual QString MarketName(int32_t index) = 0;
};
