/*
 * Writes bars into a MetaStock folder and reads them back as the same Bar type, so a test can
 * prepare a tool's input and compare what the tool left. Dates are yyyymmdd integers: 20240102 is
 * 2 January 2024.
 */
#pragma once

#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include <QDir>
#include <QList>
#include <QString>

// Small MetaStock folders for the tools' window tests.
namespace MetaStockFixture {

struct Bar
{
    int date;
    float open, high, low, close, volume;
};

inline QList<Bar> plainBars()
{
    return {{20240102, 10, 12, 9, 11, 1000}, {20240103, 11, 13, 10, 12, 2000}, {20240104, 12, 14, 11, 13, 3000}};
}

inline bool addSecurity(const QString &folder, const QString &symbol, const QString &name, const QList<Bar> &bars)
{
    QDir().mkpath(folder);
    CMetaStockWriter writer;
    // Creating is tried only when opening fails, so a second call on the same folder adds its
    // security beside the earlier ones.
    if (writer.OpenDirectory(folder) < 0 && writer.CreateDirectory(folder, true) < 0)
        return false;
    if (writer.CreateSecurity(symbol, name, 1) < 0)
        return false;
    for (const Bar &bar : bars)
        writer.AppendRecord(bar.date, 0, bar.open, bar.high, bar.low, bar.close, bar.volume, 0.0f);
    writer.CloseDirectory();
    return true;
}

inline QList<Bar> readBars(const QString &folder, const QString &symbol)
{
    QList<Bar> bars;
    CMetaStockReader reader;
    // An unreadable folder or an unknown symbol gives the same empty list as a security without
    // bars.
    if (reader.OpenDirectory(folder) < 0 || reader.FindSecurity(symbol) < 0)
        return bars;
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns &c = reader.GetArrays();
    for (qsizetype i = 0; i < c.size(); ++i)
        bars.append({c.dates[i], c.open[i], c.high[i], c.low[i], c.close[i], c.volume[i]});
    reader.CloseDirectory();
    return bars;
}

} // namespace MetaStockFixture
