#include "charting/setup/Tickhaul.h"
#include "charting/setup/clsFindMSFolders.h"

#include <benchmark/benchmark.h>

#include <QStringList>

// The notice check runs for every message the program receives: all but one number pass.
static void BM_NoticeCheckPassesOtherMessages(benchmark::State &state)
{
    uint32_t message = 0x400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tickhaul::WindowsEvent(message, 1, 2));
        message = message == 0x233F ? 0x400 : message + 1;
    }
}
BENCHMARK(BM_NoticeCheckPassesOtherMessages);

// Working out the root folder after a walk that found many folders.
static void BM_RootFolderOfManyFound(benchmark::State &state)
{
    QStringList found;
    for (int i = 0; i < state.range(0); ++i)
        found << QStringLiteral("/data/ms/group%1/folder%2").arg(i % 20).arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(clsFindMSFolders::GetRootFolder(found));
}
BENCHMARK(BM_RootFolderOfManyFound)->Arg(100)->Arg(1000);
