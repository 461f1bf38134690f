/*
 * Plays the TC2000 automation server from lists held in memory. A test scripts securities, chart
 * lists, list members and bars, and the server copies them into the caller's arrays as parallel
 * columns, where one index means one security, list or bar. An array can also be left as the
 * caller passed it, which is how a server that allocated nothing is imitated. The factory puts the
 * server in place of the real one while it lives and notes the prog ids asked for.
 */
#pragma once

#include "platform/automation/AutomationFactory.h"
#include "platform/automation/TC2000Server.h"

#include <QMap>

// A scripted TC2000 server: securities, chart lists and daily bars.
struct StandInSecurity
{
    int32_t number = 0;
    QString symbol;
    QString name;
};

struct StandInTCBar
{
    int32_t date = 0;   // yyyymmdd
    float close = 0;
    // Not 0 by default, so a test that wants a bar without volume has to say so.
    int32_t volume = 100;
};

class StandInTC2000 : public ITC2000Server
{
public:
    bool TCEnabled() override { return enabled; }
    void GetAllChartLists(TextArray &names, Array<int32_t> &types) override
    {
        // Returning here leaves both arrays as they came in, which differs from answering with
        // allocated but empty ones.
        if (!listsAllocated)
            return;
        names = QStringList();
        types = QList<int32_t>();
        for (const auto &list : lists) {
            *names << list.first;
            *types << list.second;
        }
    }
    void GetSymbols(TextArray &symbols, Array<int32_t> &numbers) override
    {
        ++getSymbolsCalls;
        fill(securities, symbols, numbers);
    }
    void GetCompanyNames(TextArray &names) override
    {
        names = QStringList();
        for (const auto &s : securities)
            *names << s.name;
    }
    // An unknown position gives three empty, allocated arrays. The unnamed array and string are
    // not written.
    void GetSymbolsForChartListEx(int32_t listPosition, TextArray &symbols, Array<int32_t> &numbers, TextArray &names,
                                  Array<int32_t> &, QString &) override
    {
        // Lets a test check which position was sent, and that no call was made when all charts are
        // wanted.
        askedLists << listPosition;
        const auto members = listMembers.value(listPosition);
        fill(members, symbols, numbers);
        names = QStringList();
        for (const auto &s : members)
            *names << s.name;
    }
    // An unknown number gives an empty string, not an error.
    QString Symbol(int32_t number) override
    {
        for (const auto &s : securities)
            if (s.number == number)
                return s.symbol;
        return {};
    }
    QString CompanyName(int32_t number) override
    {
        for (const auto &s : securities)
            if (s.number == number)
                return s.name;
        return {};
    }
    // A number without an entry leaves the arrays untouched, while an entry with no bars gives
    // allocated empty ones. The open equals the close: a close of 3 gives open 3, high 4, low 2.
    // The last argument is ignored.
    void GetPrices(int32_t &number, Array<float> &opens, Array<float> &highs, Array<float> &lows, Array<float> &closes,
                   Array<int32_t> &volumes, Array<int32_t> &dates, int16_t) override
    {
        if (!bars.contains(number))
            return;
        opens = highs = lows = closes = QList<float>();
        volumes = dates = QList<int32_t>();
        for (const auto &bar : bars.value(number)) {   // newest first
            *opens << bar.close;
            *highs << bar.close + 1;
            *lows << bar.close - 1;
            *closes << bar.close;
            *volumes << bar.volume;
            *dates << bar.date;
        }
    }

    bool enabled = true;
    bool listsAllocated = true;
    QList<QPair<QString, int32_t>> lists;
    QList<StandInSecurity> securities;
    // Keyed by the position passed to GetSymbolsForChartListEx, not by an index into lists.
    QMap<int32_t, QList<StandInSecurity>> listMembers;
    QMap<int32_t, QList<StandInTCBar>> bars;
    int getSymbolsCalls = 0;
    QList<int32_t> askedLists;

private:
    // Assigning new lists first drops whatever the arrays held, so repeated calls do not pile up.
    static void fill(const QList<StandInSecurity> &from, TextArray &symbols, Array<int32_t> &numbers)
    {
        symbols = QStringList();
        numbers = QList<int32_t>();
        for (const auto &s : from) {
            *symbols << s.symbol;
            *numbers << s.number;
        }
    }
};

class StandInTCFactory : public AutomationFactory
{
public:
    StandInTCFactory() { AutomationFactory::install(this); }
    ~StandInTCFactory() override { AutomationFactory::install(nullptr); }
    // Notes the prog id first, then either hands out the one shared server or leaves both the
    // result and the error to the base class. The server can be swapped for another before the
    // first call.
    std::shared_ptr<ITC2000Server> createTC2000(const QString &progId, RtStatus &error) override
    {
        asked << progId;
        if (!installed)
            return AutomationFactory::createTC2000(progId, error);
        return server;
    }
    bool installed = true;
    QStringList asked;
    std::shared_ptr<StandInTC2000> server = std::make_shared<StandInTC2000>();
};
