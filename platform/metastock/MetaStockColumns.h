#pragma once

#include <QList>

#include <cstdint>
#include <vector>

// The eight column arrays of a security's price records (date and time as integers YYYYMMDD
// and HHMMSS, the six values as singles), as the reader fills them and the writer takes them.
struct MetaStockColumns
{
    QList<int32_t> dates;
    QList<int32_t> times;
    QList<float> open;
    QList<float> high;
    QList<float> low;
    QList<float> close;
    QList<float> volume;
    QList<float> openInterest;

    qsizetype size() const { return dates.size(); }
    void clear()
    {
        dates.clear(); times.clear(); open.clear(); high.clear();
        low.clear(); close.clear(); volume.clear(); openInterest.clear();
    }
    void resize(qsizetype n)
    {
        dates.resize(n); times.resize(n); open.resize(n); high.resize(n);
        low.resize(n); close.resize(n); volume.resize(n); openInterest.resize(n);
    }
    // The rows in the order given: row i of the result is row order[i] of this.
    MetaStockColumns reordered(const std::vector<qsizetype> &order) const
    {
        MetaStockColumns out;
        out.resize(qsizetype(order.size()));
        for (size_t i = 0; i < order.size(); ++i) {
            const qsizetype from = order[i];
            const auto to = qsizetype(i);
            out.dates[to] = dates[from];
            out.times[to] = times[from];
            out.open[to] = open[from];
            out.high[to] = high[from];
            out.low[to] = low[from];
            out.close[to] = close[from];
            out.volume[to] = volume[from];
            out.openInterest[to] = openInterest[from];
        }
        return out;
    }
};
