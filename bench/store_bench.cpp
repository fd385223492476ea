// Figures for the activity store: a counted event with its hourly-file write, a save of
// ten years of history, and loading ten and a hundred years.
#include "data/UnifiedDataManager.h"
#include "platform/Log.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
QByteArray yearsOfHistory(int years) {
    QList<DailyActivityData> days;
    const QDate start(2000, 1, 1);
    for (QDate d = start; d < start.addYears(years); d = d.addDays(1)) {
        DailyActivityData r(dayKey(d));
        r.keystrokes = 1000 + d.dayOfYear();
        r.mouseDistance = 12345.678 + d.day();
        r.scrollLaps = d.month();
        r.updateActivityScore();
        days.append(r);
    }
    return encodeHistory(days);
}

struct Quiet {
    Quiet() { setLogSink([](const QString&) {}); }
    ~Quiet() { setLogSink({}); }
};

void BM_RecordKeystroke(benchmark::State& state) {
    Quiet q;
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    for (auto _ : state)
        store.recordKeystroke();
}
BENCHMARK(BM_RecordKeystroke);

void BM_RecordMouseMovement(benchmark::State& state) {
    Quiet q;
    TestPlatform tp;
    UnifiedDataManager store(tp.platform());
    for (auto _ : state)
        store.recordMouseMovement(3.5);
}
BENCHMARK(BM_RecordMouseMovement);

void BM_SaveData10Years(benchmark::State& state) {
    Quiet q;
    TestPlatform tp(QDateTime(QDate(2010, 1, 2), QTime(12, 0)));
    writeFile(tp.historyFile(), yearsOfHistory(10));
    UnifiedDataManager store(tp.platform());
    state.counters["days"] = double(store.historyData().size());
    for (auto _ : state) {
        store.recordKeystroke();
        store.saveData();
    }
}
BENCHMARK(BM_SaveData10Years)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State& state) {
    Quiet q;
    TestPlatform tp(QDateTime(QDate(2200, 1, 1), QTime(12, 0)));
    writeFile(tp.historyFile(), yearsOfHistory(int(state.range(0))));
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
