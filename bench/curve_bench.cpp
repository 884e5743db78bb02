// Sampling the two decay curves as the calculation command does, against the
// floor: the same number of bare pow calls at the same day offsets. Two spans:
// 1023 days, the largest point count (2046), and millions of days, where the
// step is thousands of days and pow underflows (Cs-134 from about 800 000
// days on).
#include <benchmark/benchmark.h>

#include <cmath>

#include "calc/calculation.h"
#include "graph/decay_chart.h"
#include "graph/graph_model.h"
#include "bench_ratio.h"
#include "pow_floor.h"

namespace {

void BM_Curves_measured(benchmark::State& state)
{
    const SamplingPlan plan = PlanSampling(static_cast<double>(state.range(0)));
    CGraphModel graph;
    for (auto _ : state) {
        FeedDecayCurves(graph, SampleDecayCurves(plan, 1.0, 0.9));
        benchmark::ClobberMemory();
    }
    state.counters["points"] = plan.pointCount;
}

void BM_Curves_baseline(benchmark::State& state)
{
    const SamplingPlan plan = PlanSampling(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(PowFloor(plan));
    }
    state.counters["points"] = plan.pointCount;
}

// Span in days: the largest point count, and about 11 000 years.
constexpr int64_t kWorstCaseDays = 1023;
constexpr int64_t kLongSpanDays = 4000000;

// What the floor does, printed above the ratios.
[[maybe_unused]] const bool kDescribed =
    (DescribeFloor("two bare pow calls (Cs-137, Cs-134) per sampled point, at the same day offsets as the curves"),
     true);

BENCHMARK(BM_Curves_measured)->Name("curves/measured")->Arg(kWorstCaseDays)->Arg(kLongSpanDays);
BENCHMARK(BM_Curves_baseline)->Name("curves/baseline")->Arg(kWorstCaseDays)->Arg(kLongSpanDays);

}  // namespace
