// One full paint of the chart at its on-screen size, against the memory
// traffic no paint can avoid: filling its bitmap once and copying it once;
// the same paint for a screen at 200 % against the one at 100 %, and at
// 175 % against 200 % per device pixel, each pair painted in turn; each
// scale on its own as a reading.
// The worst case is the largest point count a calculation can give, 2046 (a
// span of 1023 days); a span of millions of days, where the curves underflow,
// stands beside it.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "bench_ratio.h"
#include "calc/calculation.h"
#include "graph/decay_chart.h"
#include "graph/graph_view.h"
#include "platform/ui/widgets.h"

namespace {

// Control 1000 on screen: 320 x 211 dialog units at 7 x 13 base units.
constexpr int kWidth = 560, kHeight = 343;
constexpr double kWorstSpanDays = 1023.0;
constexpr double kLongSpanDays = 3.0e6;

// The chart as the calculation leaves it for a span from the release, on a
// screen at `ratio`, and the screen bitmap it paints onto.
class Screen {
public:
    explicit Screen(double spanDays, double ratio = 1, int width = kWidth, int height = kHeight)
        : m_bitmap(DeviceBitmap(ratio, width, height))
    {
        m_host.resize(width, height);
        m_view.SubclassWindow(&m_host);
        SetUpDecayChart(m_view);
        const SamplingPlan plan = PlanSampling(spanDays);
        FeedDecayCurves(m_view, SampleDecayCurves(plan, 1, 0.9));
        MarkDatesAndRescale(m_view, spanDays * 0.3, spanDays);
        m_points = plan.pointCount;
    }
    int Points() const { return m_points; }
    // The frame's bottom-right corner, in the bitmap's last device pixel:
    // drawn only when the paint covers the bitmap at its ratio.
    bool DrawsLastDevicePixel() const { return m_bitmap.Pixel(m_bitmap.Width() - 1, m_bitmap.Height() - 1) == 0; }

    void Paint()
    {
        m_view.Paint(m_dc);
        benchmark::DoNotOptimize(m_bitmap.Bits());
    }

private:
    // The bitmap has its ratio before the device context takes it over.
    static Bitmap DeviceBitmap(double ratio, int width, int height)
    {
        Bitmap bitmap(raster::DeviceSize(width, ratio), raster::DeviceSize(height, ratio));
        bitmap.SetRatio(ratio);
        return bitmap;
    }

    HostWidget m_host{nullptr, true};
    CGraphView m_view;
    Bitmap m_bitmap;
    CDC m_dc{&m_bitmap};
    int m_points = 0;
};

void PaintCase(benchmark::State& state, double spanDays, double ratio = 1)
{
    Screen screen(spanDays, ratio);
    state.counters["points"] = screen.Points();
    for (auto _ : state) screen.Paint();
}

void BM_Paint_worst(benchmark::State& state) { PaintCase(state, kWorstSpanDays); }
BENCHMARK(BM_Paint_worst)->Name("paint/worst_2046_points");

void BM_Paint_longSpan(benchmark::State& state) { PaintCase(state, kLongSpanDays); }
BENCHMARK(BM_Paint_longSpan)->Name("paint/long_span");

// A screen at 200 %: four times the pixels, against the same paint at 100 %,
// each measured on its own: a reading beside the floor's (the goal is held
// by the pair below, measured in turn).
void BM_Scale_one(benchmark::State& state) { PaintCase(state, kWorstSpanDays, 1); }
BENCHMARK(BM_Scale_one)->Name("paint_2x/baseline");

void BM_Scale_two(benchmark::State& state) { PaintCase(state, kWorstSpanDays, 2); }
BENCHMARK(BM_Scale_two)->Name("paint_2x/worst_2046_points");

// A screen at 175 %, against the same paint at 200 %. Its fill and copy
// shrink with the pixels (0.77), its lines only with their length (0.875),
// and its texts, labels and points not at all, so the whole paint lies above
// the share of pixels by what those cost: a reading beside the floor's.
void BM_Scale_oneSevenFive(benchmark::State& state) { PaintCase(state, kWorstSpanDays, 1.75); }
BENCHMARK(BM_Scale_oneSevenFive)->Name("paint_1.75x/worst_2046_points");

void BM_Scale_twoAgain(benchmark::State& state) { PaintCase(state, kWorstSpanDays, 2); }
BENCHMARK(BM_Scale_twoAgain)->Name("paint_1.75x/baseline");

// Each side of a pair painted 16 times a turn, after one untimed paint: the
// first paints after the other side ran are slower (its bitmaps are out of
// the caches, the spare pixel buffer is refilled to its size), and over 16
// each costs what a window repainting at its own size pays.
void PairedCase(benchmark::State& state, Screen& measured, Screen& against)
{
    MeasureInTurn(
        state, [&measured] { measured.Paint(); }, [&against] { against.Paint(); }, 16);
}

// A screen at 200 % against one at 100 %, the chart at the same size: four
// times the pixels.
void BM_Scale_paired(benchmark::State& state)
{
    Screen two(kWorstSpanDays, 2), one(kWorstSpanDays, 1);
    PairedCase(state, two, one);
}
BENCHMARK(BM_Scale_paired)->Name("paint_2x_against_1x/paired");

// Per device pixel: the chart at 175 % against a chart of the same data at
// 200 % whose device pixels are as many (980 x 600). Grid steps and labels
// follow the data, not the size, so both draw the same ones; the 175 % side
// has some more path points, the 200 % side larger glyphs. The fractional
// paint may cost no more than the whole one.
constexpr int kSameDeviceWidth = 490, kSameDeviceHeight = 300;

void BM_PerPixel(benchmark::State& state)
{
    Screen fractional(kWorstSpanDays, 1.75), whole(kWorstSpanDays, 2, kSameDeviceWidth, kSameDeviceHeight);
    PairedCase(state, fractional, whole);
}
BENCHMARK(BM_PerPixel)->Name("paint_1.75x_per_device_pixel/paired");

void BM_Paint_fill(benchmark::State& state)
{
    Bitmap bitmap(kWidth, kHeight);
    for (auto _ : state) {
        bitmap.Fill(0xFFFFFF);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}
BENCHMARK(BM_Paint_fill)->Name("paint/fill");

// The floor: one fill of the off-screen bitmap and one copy of it, at a
// screen's ratio.
void FloorCase(benchmark::State& state, double ratio)
{
    const int w = raster::DeviceSize(kWidth, ratio), h = raster::DeviceSize(kHeight, ratio);
    Bitmap bitmap(w, h), screen(w, h);
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (auto _ : state) {
        bitmap.Fill(0xFFFFFF);
        benchmark::DoNotOptimize(bitmap.Bits());
        std::copy(bitmap.Bits(), bitmap.Bits() + n, screen.Bits());
        benchmark::DoNotOptimize(screen.Bits());
    }
}

void BM_Paint_floor(benchmark::State& state) { FloorCase(state, 1); }
BENCHMARK(BM_Paint_floor)->Name("paint/baseline");

// The floor alone against the scale goals above, for reading them: what the
// memory traffic of a paint costs at 200 % against 100 %, and at 175 %
// against 200 %, on this machine's caches.
void BM_Floor_two(benchmark::State& state) { FloorCase(state, 2); }
BENCHMARK(BM_Floor_two)->Name("floor_2x/fill_and_copy");
void BM_Floor_one(benchmark::State& state) { FloorCase(state, 1); }
BENCHMARK(BM_Floor_one)->Name("floor_2x/baseline");
void BM_Floor_oneSevenFive(benchmark::State& state) { FloorCase(state, 1.75); }
BENCHMARK(BM_Floor_oneSevenFive)->Name("floor_1.75x/fill_and_copy");
void BM_Floor_twoAgain(benchmark::State& state) { FloorCase(state, 2); }
BENCHMARK(BM_Floor_twoAgain)->Name("floor_1.75x/baseline");

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    DescribeFloor("filling the chart's bitmap once and copying it once, at the same size and screen scale: the "
                  "memory traffic no paint avoids; the paired goals hold one scale's paint against another's");
    SetRatioGoal("paint/worst_2046_points", 3.0);
    SetCounterGoal("paint_2x_against_1x/paired", "ratio", 4.5);
    SetCounterGoal("paint_1.75x_per_device_pixel/paired", "ratio", 1.0);
    if (raster::DeviceSize(kWidth, 1.75) != 2 * kSameDeviceWidth ||
        raster::DeviceSize(kHeight, 1.75) != 2 * kSameDeviceHeight) {
        std::fprintf(stderr, "paint_bench: the per-pixel pair no longer has one device size\n");
        return 1;
    }
    for (const double ratio : {1.0, 1.75, 2.0}) {
        Screen screen(kWorstSpanDays, ratio);
        screen.Paint();
        if (!screen.DrawsLastDevicePixel()) {
            std::fprintf(stderr, "paint_bench: the chart at %g does not cover its screen bitmap\n", ratio);
            return 1;
        }
    }
    return RunBenchmarksWithRatios(argc, argv);
}
