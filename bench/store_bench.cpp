// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the activity store: a counted event with its hourly-file write; a save tick's
// time on the main thread with ten and a hundred years of history, written there or handed
// to the background writer; loading ten and a hundred years; and the first start on a
// hundred years, when the older storage is merged.
#include "base/Log.h"
#include "data/UnifiedDataManager.h"
#include "support/StoreFixtures.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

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

// One save tick on the main thread: today's record folded into the history and the file
// written (Arg 0) or handed to the background writer (Arg 1), whose write is waited for
// outside the timing. A fixed number of ticks: the untimed waits would otherwise make the
// background cases run for minutes to fill the minimum time.
void BM_SaveTick(benchmark::State& state) {
    QuietLog q;
    const int years = int(state.range(0));
    const bool background = state.range(1) != 0;
    TestPlatform tp(QDateTime(QDate(2000 + years, 1, 2), QTime(12, 0)));
    writeFile(tp.historyFile(),
              encodeHistory(generatedHistory(QDate(2000, 1, 1), QDate(2000 + years, 1, 1))));
    UnifiedDataManager store(tp.platform(), background
                                                ? UnifiedDataManager::HistoryWrites::InBackground
                                                : UnifiedDataManager::HistoryWrites::AtOnce);
    state.counters["days"] = double(store.historyData().size());
    for (auto _ : state) {
        store.recordKeystroke();
        StoreSteps::saveData(store);
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveTick)
    ->ArgNames({"years", "background"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The first start on a hundred years of history: the merge of the older storage included,
// until the store is ready.
void BM_FirstStart100Years(benchmark::State& state) {
    QuietLog q;
    const QByteArray history =
        encodeHistory(generatedHistory(QDate(1925, 1, 1), QDate(2025, 1, 1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto tp = std::make_unique<TestPlatform>(QDateTime(QDate(2025, 1, 2), QTime(12, 0)));
        writeFile(tp->historyFile(), history);
        writeFile(tp->documentsDir() + QStringLiteral("/activity_history.json"), history);
        state.ResumeTiming();
        UnifiedDataManager store(tp->platform());
        benchmark::DoNotOptimize(store.historyData().size());
        state.PauseTiming();
        tp.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(history.size());
}
BENCHMARK(BM_FirstStart100Years)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp(QDateTime(QDate(2200, 1, 1), QTime(12, 0)));
    writeFile(tp.historyFile(), encodeHistory(generatedHistory(
                                    QDate(2000, 1, 1), QDate(2000 + int(state.range(0)), 1, 1))));
    UnifiedDataManager store(tp.platform());
    for (auto _ : state)
        StoreSteps::loadHistoryData(store);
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
