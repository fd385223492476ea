// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the data center: one full redraw of the tab, offscreen at 805 x 631, with an
// empty history and with ten years of it; and scrolling the year heatmap, 100 steps from
// January to December with the heatmap's part redrawn at every step, as a scroll frame is.
#include "base/Log.h"
#include "data/UnifiedDataManager.h"
#include "support/StoreFixtures.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/datacenter/HorizontalScrollArea.h"
#include "ui/datacenter/YearOverviewView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace kelpling;
using namespace kelpling::test;

namespace {

const QDate kToday(2024, 5, 1);

// Arguments: years of history, device pixel ratio.
void BM_DataCenterRedraw(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp(QDateTime(kToday, QTime(12, 0)));
    if (state.range(0) > 0)
        writeFile(tp.historyFile(),
                  encodeHistory(generatedHistory(kToday.addYears(-int(state.range(0))), kToday)));
    UnifiedDataManager store(tp.platform());
    for (int i = 0; i < 100; ++i)
        store.recordKeystroke();

    DataCenterView view(DataCenterContext{&store, &tp.time}, 1, 20);
    view.resize(805, 631);
    view.show();
    const qreal dpr = qreal(state.range(1));
    QImage image(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["days"] = double(store.historyData().size());
}
// Arguments: device pixel ratio. One iteration is 100 scroll steps; the counter is the mean
// time of one step (one frame).
void BM_HeatmapScroll(benchmark::State& state) {
    QuietLog q;
    TestPlatform tp(QDateTime(kToday, QTime(12, 0)));
    writeFile(tp.historyFile(), encodeHistory(generatedHistory(kToday.addYears(-10), kToday)));
    UnifiedDataManager store(tp.platform());
    DataCenterView view(DataCenterContext{&store, &tp.time}, 1, 20);
    view.resize(805, 631);
    view.show();
    QWidget* area = view.yearOverview()->scrollArea();
    QScrollBar* bar = view.yearOverview()->scrollArea()->horizontalScrollBar();
    const qreal dpr = qreal(state.range(0));
    QImage image(area->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    constexpr int kSteps = 100;
    QElapsedTimer clock;
    qint64 nanoseconds = 0, frames = 0;
    for (auto _ : state) {
        clock.start();
        for (int step = 0; step <= kSteps; ++step) {
            bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * step / kSteps);
            area->render(&image);
        }
        nanoseconds += clock.nsecsElapsed();
        frames += kSteps + 1;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["ms_per_step"] = double(nanoseconds) / 1e6 / double(std::max<qint64>(1, frames));
}
BENCHMARK(BM_HeatmapScroll)->Arg(1)->Arg(2)->ArgNames({"dpr"})->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DataCenterRedraw)
    ->Args({0, 1})
    ->Args({10, 1})
    ->Args({10, 2})
    ->ArgNames({"years", "dpr"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
