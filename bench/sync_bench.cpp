// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for several computers, one history: reading and adding up ten computers with ten
// years each, at start (every folder read) and after one computer's files changed (that one
// read again), and the all-computers lookups a year heatmap makes at a redraw.
#include "base/Log.h"
#include "data/AllComputers.h"
#include "data/AllComputersHistory.h"
#include "data/SyncDevices.h"
#include "support/StoreFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// Pads n with zeros to twelve decimal digits, so idOf(3) ends in 000000000003. Fixture and
// benchmarks both build ids here, which lets a benchmark find a folder the fixture wrote.
QString idOf(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Ten computers' folders, ten years each.
struct TenComputers {
    // Removed from disk with the fixture, so the fixture is declared before the AllComputers that
    // reads from it.
    QTemporaryDir dir;
    TenComputers() {
        // One list serves all ten computers, so their records fall on the same days and have to be
        // added up day by day.
        const QList<DailyActivityData> years =
            generatedHistory(QDate(2016, 12, 16), QDate(2026, 12, 16));
        for (int n = 1; n <= 10; ++n)
            write(n, years);
    }
    void write(int n, const QList<DailyActivityData>& history) const {
        sync::DeviceActivity d;
        d.info = {idOf(n), QStringLiteral("pc%1").arg(n), QDateTime::currentDateTimeUtc(), {}};
        d.history = history;
        sync::writeDevice(dir.path(), d);
    }
};

sync::DeviceActivity none() {
    return {};
}

void BM_MergeTenComputersTenYears(benchmark::State& state) {
    QuietLog q;
    TenComputers folder;
    for (auto _ : state) {
        // Built anew in each iteration, so no folder read earlier is remembered. Id 99 lies
        // outside the fixture's 1 to 10 and matches none of its folders.
        AllComputers all(folder.dir.path(), idOf(99), QStringLiteral("here"), none);
        all.refreshNow(60000);
        benchmark::DoNotOptimize(all.others().days.size());
    }
}
BENCHMARK(BM_MergeTenComputersTenYears)->Unit(benchmark::kMillisecond);

void BM_OneComputerChanged(benchmark::State& state) {
    QuietLog q;
    TenComputers folder;
    AllComputers all(folder.dir.path(), idOf(99), QStringLiteral("here"), none);
    // The first read of all ten folders happens before the loop, which keeps it out of the timing.
    all.refreshNow(60000);
    QList<DailyActivityData> history = generatedHistory(QDate(2016, 12, 16), QDate(2026, 12, 16));
    qint64 n = 0;
    for (auto _ : state) {
        // Rewriting ten years of records is preparation, so the clock stands still until the
        // refresh.
        state.PauseTiming();
        history.last().keystrokes = ++n; // the sync engine brings computer 3's new day
        folder.write(3, history);
        QFile changed(sync::deviceFolder(folder.dir.path(), idOf(3)) +
                      QStringLiteral("/activity_history.json"));
        // ReadWrite keeps the content just written, where WriteOnly alone would truncate it;
        // setFileTime needs an open file.
        changed.open(QIODevice::ReadWrite);
        // n grows with each iteration, so the time set keeps moving forward even when two writes
        // fall within one tick of the file system's clock.
        changed.setFileTime(QDateTime::currentDateTime().addSecs(n),
                            QFileDevice::FileModificationTime);
        changed.close();
        state.ResumeTiming();
        all.refreshNow(60000);
        benchmark::DoNotOptimize(all.others().days.size());
    }
    state.counters["folders_read"] = all.lastReads();
}
BENCHMARK(BM_OneComputerChanged)->Unit(benchmark::kMillisecond);

void BM_YearOfAllComputers(benchmark::State& state) {
    QuietLog q;
    TenComputers folder;
    StoreOnHistory s(QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                     generatedHistory(QDate(2016, 12, 16), QDate(2026, 12, 16)));
    AllComputers others(folder.dir.path(), idOf(99), QStringLiteral("here"), none);
    others.refreshNow(60000);
    AllComputersHistory all(*s.store, others);
    for (auto _ : state) {
        int found = 0;
        // 365 lookups, December 31 included; the last 15 days lie past the generated range, so
        // dates beyond the history are looked up too.
        for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1))
            found += all.day(dayKey(d)).has_value();
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(all.year(2026).size());
    }
}
BENCHMARK(BM_YearOfAllComputers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags out of argv, so it must come before the run for a filter to apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
