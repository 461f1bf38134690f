/*
 * Plays the AmiBroker automation server from plain memory, so code that reads it can be tested
 * without the program. The factory installs itself when built and hands out one broker, which
 * leads to its stocks, and from each stock to its quotations. Tests fill the public fields first,
 * run the code under test, then read back what was recorded: the paths loaded, the prog ids asked
 * for and the last bar count requested. Failures are scripted through flags, or follow from an
 * index or ticker that is not there.
 */
#pragma once

#include "platform/automation/AutomationFactory.h"
#include "platform/automation/BrokerServer.h"

#include <QStringList>

#include <vector>

// A scripted AmiBroker server: stocks with their groupings and bars, markets, and the
// database it has open.
struct StandInBar
{
    QVariant date;   // a QDate or a number yyyymmdd
    double close = 0;
};

class StandInQuotations : public IBrokerQuotations
{
public:
    int32_t Count() override { return int32_t(bars.size()); }
    // Appends to the caller's lists without clearing them, and leaves the last list untouched. The
    // requested count is only recorded and does not limit the answer. Prices derive from the
    // close: a close of 10 gives open 9.5, high 11 and low 9.
    int32_t Retrieve(int16_t count, QVariantList &dates, QVariantList &opens, QVariantList &highs, QVariantList &lows,
                     QVariantList &closes, QVariantList &volumes, QVariantList &) override
    {
        // Recorded before the scripted failure, so a test can check the count even when the call
        // throws.
        lastCount = count;
        if (failRetrieve)
            throw RtException(RtError::fromNumber(RtErrorNumber::InvalidProcedureCall));
        // Newest first.
        for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
            dates << it->date;
            opens << it->close - 0.5;
            highs << it->close + 1;
            lows << it->close - 1;
            closes << it->close;
            volumes << 1000.0;
        }
        return int32_t(bars.size());
    }
    std::vector<StandInBar> bars;   // oldest first
    bool failRetrieve = false;
    int lastCount = 0;
};

class StandInStock : public IBrokerStock
{
public:
    QString Ticker() override { return ticker; }
    QString FullName() override { return ticker + QStringLiteral(" Ltd"); }
    int32_t IndustryID() override { return industry; }
    int32_t MarketID() override { return market; }
    int32_t WatchListBits() override { return watchLists; }
    bool Favourite() override { return favourite; }
    bool Index() override { return index; }
    std::shared_ptr<IBrokerQuotations> Quotations() override { return quotations; }

    QString ticker;
    int32_t industry = 0;
    int32_t market = 0;
    int32_t watchLists = 0;
    bool favourite = false;
    bool index = false;
    // Starts as an empty object, not null, so a stock without bars answers a count of 0.
    std::shared_ptr<StandInQuotations> quotations = std::make_shared<StandInQuotations>();
};

class StandInStocks : public IBrokerStocks
{
public:
    int32_t Count() override { return int32_t(stocks.size()); }
    std::shared_ptr<IBrokerStock> Item(int32_t index) override
    {
        // Indexes run from 0 to Count() - 1. The check comes before the cast, since a negative
        // index would turn into a huge size_t.
        if (index < 0 || index >= int32_t(stocks.size()))
            throw RtException(RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
        return stocks[size_t(index)];
    }
    std::shared_ptr<IBrokerStock> Item(const QString &ticker) override
    {
        // The match is exact, letter case included, and the first of two equal tickers wins.
        for (const auto &stock : stocks)
            if (stock->ticker == ticker)
                return stock;
        throw RtException(RtError::fromNumber(RtErrorNumber::SubscriptOutOfRange));
    }
    std::vector<std::shared_ptr<StandInStock>> stocks;
};

class StandInBroker : public IBrokerApplication
{
public:
    QString DatabasePath() override
    {
        ++pathCalls;
        return openPath;
    }
    // The folder is recorded even when the load is refused, but the open path changes only on
    // success, so after a refusal DatabasePath() still gives the earlier database.
    bool LoadDatabase(QString &folder) override
    {
        loaded << folder;
        if (loadAnswer)
            openPath = folder;
        return loadAnswer;
    }
    std::shared_ptr<IBrokerStocks> Stocks() override { return stocks; }
    int32_t MarketsCount() override { return int32_t(markets.size()); }
    // QStringList::value gives an empty string for an index out of range, so no exception is
    // raised here, unlike in Item().
    QString MarketName(int32_t index) override { return markets.value(index); }

    // The returned pointer shares the stock with the list, so a test can set its groupings and
    // bars after adding it. Duplicate tickers are not refused.
    std::shared_ptr<StandInStock> add(const QString &ticker)
    {
        auto stock = std::make_shared<StandInStock>();
        stock->ticker = ticker;
        stocks->stocks.push_back(stock);
        return stock;
    }

    QString openPath;
    int pathCalls = 0;
    bool loadAnswer = true;
    QStringList loaded;
    QStringList markets;
    std::shared_ptr<StandInStocks> stocks = std::make_shared<StandInStocks>();
};

// Hands out the stand-in server while installed; otherwise the program is not installed.
class StandInFactory : public AutomationFactory
{
public:
    StandInFactory() { AutomationFactory::install(this); }
    // Takes the pointer to this object away before it dies. It installs null and not an earlier
    // factory, so two of these should not overlap.
    ~StandInFactory() override { AutomationFactory::install(nullptr); }
    std::shared_ptr<IBrokerApplication> createBroker(const QString &progId, RtStatus &error) override
    {
        // Noted before the installed check, so failed attempts are listed too.
        asked << progId;
        if (!installed)
            return AutomationFactory::createBroker(progId, error);
        // The same broker is given on each call, so its counters and open path carry over from one
        // connection to the next.
        return broker;
    }
    bool installed = true;
    QStringList asked;
    std::shared_ptr<StandInBroker> broker = std::make_shared<StandInBroker>();
};
