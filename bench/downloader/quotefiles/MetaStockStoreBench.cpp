/*
 * Times writing, reading and appending price records in one temporary folder that the benchmarks
 * share through a static fixture. The bulk write fills that folder; the decoding read, the raw
 * byte read and the append then work on the files it left, so they depend on its having run first
 * in the same process. Stores and readers are made anew in each iteration, so opening and closing
 * the directory is part of the measured time.
 */
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockStore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// A folder of 2,000 securities of 2,500 daily records each, written through the store adapter,
// read back through the reader, and grown by one day per security.
namespace {

constexpr int securities = 2000;
constexpr int days = 2500;

struct Fixture
{
    Fixture()
    {
        // Set before a store or reader is made, so code that finds its configuration folder
        // through this variable lands in the temporary folder.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QDate day(2000, 1, 3);
        // Runs to days inclusive: entries 0 to 2499 are for the bulk write and entry 2500 is the
        // day to append. Dates are yyyymmdd numbers, 20000103 being the first, and weekends are
        // not skipped.
        for (int i = 0; i <= days; ++i, day = day.addDays(1))
            dates.push_back(day.year() * 10000 + day.month() * 100 + day.day());
        folder = dir.filePath(QStringLiteral("MS"));
    }
    QTemporaryDir dir;
    QString folder;
    std::vector<int> dates;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QString symbolOf(int i) { return QStringLiteral("S%1").arg(i); }

void BM_StoreWrite(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        CMetaStockStore store;
        store.OpenEntryFolder(f.folder, false);
        for (int s = 0; s < securities; ++s) {
            store.OpenFolderFor(symbolOf(s), symbolOf(s));
            for (int d = 0; d < days; ++d) {
                const float price = 10.0f + float(d % 50);
                store.StoreRecord(f.dates[size_t(d)], 0, price, price + 1, price - 1, price + 0.5f, 1000.0f + d, 0);
            }
            store.FinishSecurity();
        }
        store.Writer().CloseDirectory();
    }
    state.counters["records/s"] = benchmark::Counter(double(securities) * days * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_ReaderReadAll(benchmark::State &state)
{
    Fixture &f = fixture();
    int64_t records = 0;
    for (auto _ : state) {
        CMetaStockReader reader;
        reader.OpenDirectory(f.folder);
        const int count = reader.GetSecurityCount();
        for (int s = 0; s < count; ++s) {
            reader.ReadNextSecurity();
            reader.FindSecurityByPath(reader.GetDataFilePath());
            reader.ReadAllRecords(1.0f);
            records += reader.GetArrays().size();
            benchmark::DoNotOptimize(reader.GetArrays().close.constData());
            reader.FreeArrays();
            reader.CloseSecurity();
        }
        reader.CloseDirectory();
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

// The yardstick for the reader: the same data files read whole from the page cache, nothing decoded.
void BM_RawBytesRead(benchmark::State &state)
{
    Fixture &f = fixture();
    const QStringList files = QDir(f.folder).entryList({QStringLiteral("F*")}, QDir::Files);
    // (2500 + 1) * 32 = 80,032 bytes is the most that the single read per file can take; a longer
    // file would be counted only up to there.
    std::vector<char> buffer(size_t(days + 1) * 32);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const QString &name : files) {
            QFile file(f.folder + u'/' + name);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                continue;
            bytes += file.read(buffer.data(), qint64(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["bytes/s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate);
}

void BM_StoreAppendOneDay(benchmark::State &state)
{
    Fixture &f = fixture();
    int next = days;
    for (auto _ : state) {
        CMetaStockStore store;
        store.OpenEntryFolder(f.folder, false);
        for (int s = 0; s < securities; ++s) {
            store.OpenFolderFor(symbolOf(s), symbolOf(s));
            // The first iteration stores 20061107. Each further one adds 1 to the yyyymmdd number,
            // not to a calendar date, so the month's end bounds the usable iterations at 24.
            store.StoreRecord(f.dates[size_t(days)] + (next - days), 0, 11, 12, 10, 11.5f, 2000, 0);
            store.FinishSecurity();
        }
        store.Writer().CloseDirectory();
        ++next;
    }
    state.counters["records/s"] = benchmark::Counter(double(securities) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

} // namespace

// Registration order is run order: the append comes last so that both read benchmarks see the
// files as the bulk write left them. The write has one iteration because a second would store onto
// files already filled.
BENCHMARK(BM_StoreWrite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderReadAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBytesRead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAppendOneDay)->Iterations(1)->Unit(benchmark::kMillisecond);
