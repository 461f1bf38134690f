/*
 * Times reading and writing a symbol list file. writeList makes the file through the list's own
 * Write, so the reading benchmark depends on the two agreeing on the format. The file is prepared
 * before each timed loop, in a folder that lives as long as the benchmark call.
 */
#include "downloader/app/CSymbolList.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A large symbol list, as a whole exchange's list is, read without the MetaStock check (the
// portfolio tree and the engine's list reads) and written back.
QString writeList(const QTemporaryDir &dir, int count)
{
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(QStringLiteral("USA"));
    // The three arrays are parallel: entry i of each describes the same security, so they must
    // grow together.
    for (int i = 0; i < count; ++i) {
        list.m_arrNames.Add(QStringLiteral("Security number %1 Incorporated").arg(i));
        list.m_arrSymbols.Add(QStringLiteral("S%1").arg(i));
        list.m_arrDownloadSymbols.Add(QStringLiteral("S%1.DE").arg(i));
    }
    const QString path = QDir(dir.path()).filePath(QStringLiteral("big.tkh"));
    list.Write(path);
    return path;
}

void BM_ReadSymbolList(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeList(dir, int(state.range(0)));
    for (auto _ : state) {
        // A new list for each pass, so nothing read earlier remains in it.
        TickhaulApp::CSymbolList list;
        benchmark::DoNotOptimize(list.Read(path, true, false));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSymbolList)->Arg(500)->Arg(10000);

void BM_WriteSymbolList(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeList(dir, int(state.range(0)));
    TickhaulApp::CSymbolList list;
    // Read once, untimed, so that the list written back is one that came from a file.
    list.Read(path, true, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Write(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteSymbolList)->Arg(10000);

} // namespace
