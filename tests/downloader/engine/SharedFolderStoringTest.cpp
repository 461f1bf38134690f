#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CQuoteSeries.h"

#include "EngineFakes.h"
#include "tests/downloader/quotefiles/MetaStockFolderCheck.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int Securities = 40;
constexpr int Days = 30;

int dateOf(int day)
{
    const QDate date = QDate(2020, 1, 1).addDays(day);
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// Every security has prices of its own: a close tells the security and the day.
float closeOf(int security, int day)
{
    return float(security * 1000 + day);
}

// One download run storing a list of all the securities, as the workers of a run do one
// security at a time: each with the adjusted series of the days given.
class StoringRun
{
public:
    explicit StoringRun(const QString &root)
    {
        run = std::make_unique<CDownloadRun>(view, report, lists);
        run->m_bAsciiFormat = 0;
        run->m_bMetaStockFormat = 1;
        run->m_bAdjust = true;
        list.m_strMetaStockFolder = root;
        list.m_strListFile = u"shared.tkh"_qs;
        list.m_bDownload = true;
        for (int s = 0; s < Securities; ++s) {
            list.m_symbols << u"S%1"_qs.arg(s);
            list.m_storeSymbols << u"S%1"_qs.arg(s);
            list.m_storeNames << u"Security %1"_qs.arg(s);
        }
    }
    void store(int firstDay, int lastDay)
    {
        list.m_results.resize(Securities);
        for (int s = 0; s < Securities; ++s) {
            CQuoteSeries series;
            for (int day = firstDay; day <= lastDay; ++day) {
                QuoteRecord record;
                record.strDate = QString::number(dateOf(day));
                record.fOpen = record.fHigh = record.fLow = record.fClose = closeOf(s, day);
                record.nVolume = 100;
                series.m_records.append(record);
            }
            list.m_results[size_t(s)] = std::make_unique<CStringArrayEx>(QStringList{u"answered"_qs});
            QuoteStoring::StoreSymbolResult(*run, list, s, &series, QuoteSources::Yahoo);
        }
        run->m_msStore.Writer().CloseDirectory();
    }
    QStringList errors() const
    {
        QStringList texts;
        for (const auto &error : run->m_errors.Errors())
            texts << error.symbol + u": "_qs + error.reason;
        return texts;
    }

    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    std::unique_ptr<CDownloadRun> run;
    CDownloadList list;
};

// What is wrong with the folder as a reader sees it: each security must be listed once and
// hold the days given with its own prices, never fewer and never a record half there.
QStringList readFolder(const QString &root, int lastDay)
{
    QStringList problems;
    CMetaStockReader reader;
    if (const int32_t opened = reader.OpenDirectory(root); opened != 0)
        return {u"the folder cannot be read: %1"_qs.arg(opened)};
    QSet<QString> seen;
    QStringList paths;
    const int total = reader.GetSecurityCount();
    for (int i = 0; i < total; ++i) {
        if (const int32_t next = reader.ReadNextSecurity(); next < 0) {
            problems << u"security %1 cannot be read: %2"_qs.arg(i).arg(next);
            continue;
        }
        const QString symbol = reader.GetSecuritySymbol();
        if (seen.contains(symbol))
            problems << symbol + u" listed twice"_qs;
        seen.insert(symbol);
        paths << reader.GetDataFilePath();
    }
    for (const QString &path : std::as_const(paths)) {
        if (const int32_t found = reader.FindSecurityByPath(path); found != 0) {
            problems << path + u" cannot be read: %1"_qs.arg(found);
            continue;
        }
        const QString symbol = reader.GetSecuritySymbol();
        reader.ReadAllRecords(1.0f);
        const MetaStockColumns &c = reader.GetArrays();
        const int security = symbol.mid(1).toInt();
        if (c.size() != lastDay + 1)
            problems << u"%1 holds %2 records"_qs.arg(symbol).arg(c.size());
        for (qsizetype k = 0; k < c.size() && k <= lastDay; ++k) {
            if (c.dates[k] != dateOf(int(k)) || c.close[k] != closeOf(security, int(k))) {
                problems << u"%1 record %2: %3 closing %4"_qs.arg(symbol).arg(k).arg(c.dates[k]).arg(c.close[k]);
                break;
            }
        }
    }
    if (seen.size() != Securities)
        problems << u"%1 securities listed"_qs.arg(seen.size());
    return problems;
}

TEST(SharedFolderStoringTest, TwoRunsOnOneFolderStoreEachSecurityOnceWhileAReaderNeverSeesOneEmptyOrHalf)
{
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    StoringRun first(root), second(root);

    // Both runs start together on a new folder and store the same list.
    std::thread a([&] { first.store(0, Days - 1); });
    std::thread b([&] { second.store(0, Days - 1); });
    a.join();
    b.join();
    EXPECT_EQ(first.errors(), QStringList());
    EXPECT_EQ(second.errors(), QStringList());
    EXPECT_EQ(readFolder(root, Days - 1), QStringList());
    EXPECT_EQ(CheckMetaStockFolder(root), QStringList());

    // Both download the last twenty days again: each cuts the range out and stores it again,
    // while a reader goes over the folder again and again.
    std::atomic<bool> storing{true};
    QStringList seenByReader;
    int rounds = 0;
    std::thread reader([&] {
        while (storing) {
            seenByReader << readFolder(root, Days - 1);
            ++rounds;
        }
    });
    std::thread c([&] { first.store(10, Days - 1); });
    std::thread d([&] { second.store(10, Days - 1); });
    c.join();
    d.join();
    storing = false;
    reader.join();
    EXPECT_GT(rounds, 0);
    seenByReader.removeDuplicates();
    EXPECT_EQ(seenByReader, QStringList());
    EXPECT_EQ(first.errors(), QStringList());
    EXPECT_EQ(second.errors(), QStringList());
    EXPECT_EQ(readFolder(root, Days - 1), QStringList());
    EXPECT_EQ(CheckMetaStockFolder(root), QStringList());
}

} // namespace
