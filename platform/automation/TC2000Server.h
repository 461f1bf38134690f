#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The members of the TC2000 program's automation servers ("TC2000Dev.cTC2000",
// "TC2000DevFunds.cTC2000") that the program calls, late-bound as on Windows. The server's
// arrays start at index 1: element i of a list is index i + 1, so a list's size is its upper
// bound. An array the server leaves unallocated is std::nullopt. A failing call throws
// RtException with the error the server raised.
class ITC2000Server
{
public:
    template <typename T>
    using Array = std::optional<QList<T>>;
    using TextArray = std::optional<QStringList>;

    virtual ~ITC2000Server() = default;
    virtual bool TCEnabled() = 0;
    virtual void GetAllChartLists(TextArray &names, Array<int32_t> &types) = 0;
    virtual void GetSymbols(TextArray &symbols, Array<int32_t> &numbers) = 0;
    virtual void GetCompanyNames(TextArray &names) = 0;
    virtual void GetSymbolsForChartListEx(int32_t listPosition, TextArray &symbols, Array<int32_t> &numbers,
                                          TextArray &names, Array<int32_t> &unused, QString &unusedText) = 0;
    // Empty when there is no such security.
    virtual QString Symbol(int32_t number) = 0;
    virtual QString CompanyName(int32_t number) = 0;
    // Daily bars, newest at index 1; dates are yyyymmdd; 0 stands for a missing value.
    virtual void GetPrices(int32_t &number, Array<float> &opens, Array<float> &highs, Array<float> &lows,
                           Array<float> &closes, Array<int32_t> &volumes, Array<int32_t> &dates, int16_t flag) = 0;
};
