// One full paint of the chart at its on-screen size with 2047 points, against
// touching every pixel of the same bitmap once.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>

#include "bench_ratio.h"
#include "calc/calculation.h"
#include "graph/graph_view.h"

namespace {

// Control 1000 on screen: 320 x 211 dialog units at 7 x 13 base units.
constexpr int kWidth = 560, kHeight = 343;

void BM_Paint_measured(benchmark::State& state)
{
    HostWidget host(nullptr, true);
    host.resize(kWidth, kHeight);
    CGraphView view;
    view.SubclassWindow(&host);
    view.SetPointMarks(FALSE);
    view.SetSeriesColor1(0xFF0000);
    view.SetSeriesPenStyle1(PS_SOLID);
    view.SetSeriesColor2(0x0000FF);
    view.SetSeriesPenStyle2(PS_SOLID);
    view.SetSeriesName1("137Cs");
    view.SetSeriesName2("137Cs + 134Cs");
    view.SetXTitle("[放出日からの経過年]");
    view.SetYTitle("[Cs比率]");
    const SamplingPlan plan = PlanSampling(2047.0 * 1024.0 / 2.0 + 100.0);
    view.SetPointCount(plan.pointCount);
    for (int i = 0; i < plan.pointCount; ++i) view.SetX(i, static_cast<double>(i * plan.stepDays) / DaysPerYear);
    for (int i = 0; i < plan.pointCount; ++i) {
        const CurveValues v = EvaluateCurves(1, 0.9, static_cast<double>(i * plan.stepDays));
        view.SetY1(i, v.cs137);
        view.SetY2(i, v.total);
    }
    view.SetMarker1("測定日", 300.0);
    view.SetMarker2("計算日", 800.0);
    view.Rescale(TRUE);
    double lo, hi;
    view.GetYRange(&lo, &hi);
    view.SetYRange(0.0, hi);
    view.Rescale(FALSE);
    state.counters["points"] = plan.pointCount;

    Bitmap screen(kWidth, kHeight);
    CDC dc(&screen);
    for (auto _ : state) {
        view.Paint(dc);
        benchmark::DoNotOptimize(screen.Bits());
    }
}
BENCHMARK(BM_Paint_measured)->Name("paint/measured");

void BM_Paint_baseline(benchmark::State& state)
{
    Bitmap screen(kWidth, kHeight);
    for (auto _ : state) {
        screen.Fill(0xFFFFFF);
        benchmark::DoNotOptimize(screen.Bits());
    }
}
BENCHMARK(BM_Paint_baseline)->Name("paint/baseline");

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RunBenchmarksWithRatios(argc, argv);
}
