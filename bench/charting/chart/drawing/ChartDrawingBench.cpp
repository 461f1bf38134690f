/*
 * Times the drawing of a 1,000-column chart, once as the display pass alone and once with the
 * chart surface painted into an image as well. Both benchmarks build their own Scene before the
 * timed loop, so loading the prices is not measured. The main function sets the Qt platform and
 * creates the application before the benchmarks run.
 */
#include "tests/charting/chart/drawing/ChartDrawingFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A chart of about 1,000 columns: prices swing four boxes up and down around a slow rise.
std::vector<double> swingingCloses(int columns)
{
    std::vector<double> closes;
    double price = 100;
    for (int i = 0; i < columns; ++i) {
        // The steps run +4, -4, +6, -3, +5, -5 and repeat, a gain of 3 every six columns: 100 goes
        // to 104, 100, 106, 103, 108, 103.
        const double swing = 4 + i % 3;
        price += i % 2 == 0 ? swing : -(swing - 1);
        closes.push_back(price);
    }
    return closes;
}

struct Scene
{
    DrawingTest::BuiltChart chart;
    Scene()
    {
        // The surfaces get their final value first, because bind is handed addresses inside them.
        chart.surfaces = DrawingTest::TestSurfaces(30000, 12000);
        chart.display.bind(chart.surfaces.all(), &chart.host, &chart.surfaces.printer);
        chart.load(swingingCloses(1000), DrawingTest::day(2020, 1, 2));
    }
};

// One display pass: grid, axes, boxes and volume onto the surfaces.
void BM_DisplayThousandColumns(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state)
        scene.chart.show();
    state.counters["columns"] = scene.chart.chart.lastColumn();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DisplayThousandColumns)->Unit(benchmark::kMillisecond);

// The display pass and the chart surface painted into a 1600 x 640 image.
void BM_DisplayAndPaintThousandColumns(benchmark::State &state)
{
    Scene scene;
    QImage image(1600, 640, QImage::Format_RGB32);
    for (auto _ : state) {
        scene.chart.show();
        // Wipes the previous frame before a painter is active on the image.
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.chart.surfaces.chart.render(painter, QRectF(0, 0, image.width(), image.height()));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DisplayAndPaintThousandColumns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
