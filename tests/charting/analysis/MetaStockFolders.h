#pragma once

#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"

#include <QDate>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

// MetaStock folders of the "Online" source for the runs' tests.
namespace MetaStockFolders {

// The closes of the security numbered security, one a day for days days, wandering by whole
// boxes from the seed.
inline QList<double> wanderingCloses(uint32_t seed, int security, int days)
{
    QList<double> closes;
    uint32_t x = seed + uint32_t(security) * 97 + 3;
    double close = 50 + double(x % 20);
    for (int day = 0; day < days; ++day) {
        x = x * 1664525u + 1013904223u;
        close = std::max(5.0, close + double(int((x >> 24) % 7) - 3));
        closes << close;
    }
    return closes;
}

// Writes a folder of securities prefix00, prefix01, … named "<code> Ltd": the first withRecords
// have one bar a day for days days from firstDay, their closes wandering (wanderingCloses),
// different for every security; the rest (up to securities) have no records.
inline void writeWandering(const QString &folder, const QString &prefix, uint32_t seed, int securities,
                           int withRecords, int days, const QDate &firstDay)
{
    QDir().mkpath(folder);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    for (int s = 0; s < securities; ++s) {
        const QString code = prefix + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(writer.CreateSecurity(code, code + QStringLiteral(" Ltd"), 1), 0);
        if (s >= withRecords)
            continue;
        const QList<double> closes = wanderingCloses(seed, s, days);
        for (int day = 0; day < days; ++day) {
            const QDate d = firstDay.addDays(day);
            const float c = float(closes[day]);
            writer.AppendRecord(d.year() * 10000 + d.month() * 100 + d.day(), 0, c, c, c, c, 100, 0);
        }
    }
    writer.CloseDirectory();
}

// Makes the folders under root the program's "Online" source and mirrors them; their charts get
// a box of 1 and a three-box reversal.
inline void useAsOnlineSource(BullishPTestDatabase &data, const QString &root)
{
    EXPECT_FALSE(data.db().execute(u"UPDATE Options SET sTKHRootDir = ?, nDirectDataSourceID = ?",
                                   {root + u'/', DataSourceIds::Online}));
    EXPECT_EQ(data.facade().DirectDataSource(), DataSourceIds::Online);
    EXPECT_FALSE(data.db().execute(u"UPDATE Charts SET nBoxValue = 10000, nReversalBoxes = 3"
                                   u" WHERE nDirectDataSourceID = ?",
                                   {DataSourceIds::Online}));
}

// The source's messages, kept instead of shown.
class RecordedPrompts : public MetaStockPrompts
{
public:
    RecordedPrompts() { MetaStockPrompts::install(this); }
    ~RecordedPrompts() override { MetaStockPrompts::install(nullptr); }
    void notify(const QString &title, const QString &text, Icon, int) override { notices << title + u'|' + text; }

    QStringList notices;
};

} // namespace MetaStockFolders
