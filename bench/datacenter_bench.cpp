// Figures for the data center: one full redraw of the tab, offscreen at 805 x 631, with an
// empty history and with ten years of it. The views read the store at every redraw.
#include "data/UnifiedDataManager.h"
#include "platform/Log.h"
#include "support/StoreFixtures.h"
#include "ui/datacenter/DataCenterView.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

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
