// Figures for the activity store: a counted event with its hourly-file write, a save of
// ten years of history, and loading ten and a hundred years.
#include "data/UnifiedDataManager.h"
#include "platform/Log.h"
#include "support/StoreFixtures.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
void BM_RecordKeystroke(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    for (auto _ : state)
        store.recordKeystroke();
}
BENCHMARK(BM_RecordKeystroke);

void BM_RecordMouseMovement(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    for (auto _ : state)
        store.recordMouseMovement(3.5);
}
BENCHMARK(BM_RecordMouseMovement);

void BM_SaveData10Years(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp(QDateTime(QDate(2010, 1, 2), QTime(12, 0)));
    writeFile(tp.historyFile(),
              encodeHistory(generatedHistory(QDate(2000, 1, 1), QDate(2010, 1, 1))));
    UnifiedDataManager store(tp.platform());
    state.counters["days"] = double(store.historyData().size());
    for (auto _ : state) {
        store.recordKeystroke();
        store.saveData();
    }
}
BENCHMARK(BM_SaveData10Years)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp(QDateTime(QDate(2200, 1, 1), QTime(12, 0)));
    writeFile(tp.historyFile(), encodeHistory(generatedHistory(
                                    QDate(2000, 1, 1), QDate(2000 + int(state.range(0)), 1, 1))));
    UnifiedDataManager store(tp.platform());
    for (auto _ : state)
        store.loadHistoryData();
    state.counters["days"] = double(store.historyData().size());
}
BENCHMARK(BM_LoadHistory)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
