/*
 * Each test writes a small MetaStock folder into a temporary directory, has SecuritySorter sort
 * one security picked by the path of its data file, and checks the return code. Where the outcome
 * is read back, the writer is closed first and a separate reader opens the folder, so the checks
 * see what was stored and not the writer's state. Records are appended out of date order on
 * purpose, except where an ordered file must stay unchanged.
 */
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/SecuritySorter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The date is a YYYYMMDD number. The close also serves as a tag that tells records of one date
// apart, such as 41 and 42 on 20240104.
struct Bar { int date; float close; };

// A daily security whose records were appended in the given order.
QString makeFolder(const QTemporaryDir &dir, const QList<Bar> &bars)
{
    const QString folder = dir.path() + QStringLiteral("/ms");
    CMetaStockWriter writer;
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_GE(writer.CreateDirectory(folder, true), 0);
    EXPECT_GE(writer.CreateSecurity(QStringLiteral("ABC"), QStringLiteral("Abc Corp"), 1), 0);
    for (const Bar &bar : bars)
        writer.AppendRecord(bar.date, 0, bar.close, bar.close, bar.close, bar.close, 100.0f, 0.0f);
    writer.CloseDirectory();
    return folder;
}

QList<Bar> readBack(const QString &folder, QString *firstDate = nullptr, QString *lastDate = nullptr)
{
    CMetaStockReader reader;
    EXPECT_GE(reader.OpenDirectory(folder), 0);
    EXPECT_GE(reader.FindSecurity(QStringLiteral("ABC")), 0);
    if (firstDate)
        *firstDate = reader.GetFirstDateText();
    if (lastDate)
        *lastDate = reader.GetLastDateText();
    QList<Bar> bars;
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns &c = reader.GetArrays();
    // Copied out by value, so the result outlives the local reader.
    for (qsizetype i = 0; i < c.size(); ++i)
        bars.append({c.dates[i], c.close[i]});
    reader.CloseDirectory();
    return bars;
}

QList<int> dates(const QList<Bar> &bars)
{
    QList<int> result;
    for (const Bar &bar : bars)
        result.append(bar.date);
    return result;
}

TEST(SecuritySorterTest, SortsStablyAndHonoursDuplicateRemoval)
{
    const QList<Bar> appended{{20240105, 5}, {20240103, 3}, {20240104, 41}, {20240104, 42}, {20240102, 2}};
    // Each pass builds its own folder, because the sort changes the file it is given.
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removing duplicates" : "keeping duplicates");
        QTemporaryDir dir;
        const QString folder = makeFolder(dir, appended);
        CMetaStockWriter writer;
        ASSERT_GE(writer.OpenDirectory(folder), 0);
        // The result is 0 in both passes, although one of them drops a record: it reports success,
        // not a number of removals.
        EXPECT_EQ(SecuritySorter::SortSecurity(writer, folder + QStringLiteral("/f1.dat"), remove), 0);
        writer.CloseDirectory();

        QString last;
        const QList<Bar> bars = readBack(folder, nullptr, &last);
        if (remove) {
            EXPECT_EQ(dates(bars), (QList<int>{20240102, 20240103, 20240104, 20240105}));
            EXPECT_EQ(bars.at(2).close, 42.0f);   // the last added of the equal dates stays
        } else {
            EXPECT_EQ(dates(bars), (QList<int>{20240102, 20240103, 20240104, 20240104, 20240105}));
            EXPECT_EQ(bars.at(2).close, 41.0f);   // equal dates keep their order
            EXPECT_EQ(bars.at(3).close, 42.0f);
        }
        // 20240105 less 19000000 gives 1240105; the text is compared as a number, so its decimals
        // do not matter.
        EXPECT_EQ(last.toDouble(), 1240105.0);   // the index stores 1YYMMDD
    }
}

TEST(SecuritySorterTest, OrderedRecordsStayAsTheyAre)
{
    QTemporaryDir dir;
    const QList<Bar> appended{{20240102, 2}, {20240103, 3}, {20240104, 4}};
    const QString folder = makeFolder(dir, appended);
    CMetaStockWriter writer;
    ASSERT_GE(writer.OpenDirectory(folder), 0);
    // Capitals here and small letters in the other tests: the entry must be found either way.
    EXPECT_EQ(SecuritySorter::SortSecurity(writer, folder + QStringLiteral("/F1.DAT"), true), 0);
    writer.CloseDirectory();
    EXPECT_EQ(dates(readBack(folder)), dates(appended));
}

TEST(SecuritySorterTest, MissingSecurityReportsTheLibraryCode)
{
    QTemporaryDir dir;
    const QString folder = makeFolder(dir, {{20240102, 2}});
    CMetaStockWriter writer;
    ASSERT_GE(writer.OpenDirectory(folder), 0);
    // The folder's one security is in f1, so no entry matches f9 and a negative code must come
    // back.
    EXPECT_LT(SecuritySorter::SortSecurity(writer, folder + QStringLiteral("/f9.dat"), true), 0);
}

TEST(SecuritySorterTest, SortsTheEntryChosenOfASymbolKeptTwice)
{
    // ABC daily (f1) and weekly (f2), both out of order: only the weekly one is sorted.
    QTemporaryDir dir;
    const QString folder = makeFolder(dir, {{20240105, 5}, {20240102, 2}});
    {
        CMetaStockWriter writer;
        ASSERT_GE(writer.OpenDirectory(folder), 0);
        // The same symbol with another period makes a second entry, and the appends below go to
        // it.
        ASSERT_GE(writer.CreateSecurity(QStringLiteral("ABC"), QStringLiteral("Abc Corp"), 2), 0);
        for (int date : {20240112, 20240105})
            writer.AppendRecord(date, 0, 1, 1, 1, 1, 100.0f, 0.0f);
        writer.CloseDirectory();
    }
    CMetaStockWriter writer;
    ASSERT_GE(writer.OpenDirectory(folder), 0);
    EXPECT_EQ(SecuritySorter::SortSecurity(writer, folder + QStringLiteral("/f2.dat"), true), 0);
    writer.CloseDirectory();
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(folder), 0);
    for (const auto &[file, expected] : {std::pair{"f1.dat", QList<int>{20240105, 20240102}},
                                         std::pair{"f2.dat", QList<int>{20240105, 20240112}}}) {
        SCOPED_TRACE(file);
        // Looked up by path, since the symbol ABC fits both entries. The f1 dates must still be in
        // descending order, which shows the sort left that file alone.
        ASSERT_GE(reader.FindSecurityByPath(folder + u'/' + QLatin1String(file)), 0);
        reader.ReadAllRecords(1.0f);
        EXPECT_EQ(reader.GetArrays().dates, expected);
    }
}

} // namespace
