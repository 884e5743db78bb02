// Sampling the two decay curves for the largest span, as the calculation
// command does, against the floor: the same number of bare pow calls.
#include <benchmark/benchmark.h>

#include <cmath>

#include "calc/calculation.h"
#include "calc/decay_model.h"
#include "graph/graph_model.h"

namespace {

constexpr double kLongSpanDays = 2047.0 * 1024.0;

void BM_Curves_measured(benchmark::State& state)
{
    CGraphModel graph;
    for (auto _ : state) {
        const SamplingPlan plan = PlanSampling(kLongSpanDays);
        graph.SetPointCount(plan.pointCount);
        for (int i = 0; i < plan.pointCount; ++i) {
            graph.SetX(i, static_cast<double>(i * plan.stepDays) / DaysPerYear);
        }
        for (int i = 0; i < plan.pointCount; ++i) {
            const CurveValues v = EvaluateCurves(1.0, 0.9, static_cast<double>(i * plan.stepDays));
            graph.SetY1(i, v.cs137);
            graph.SetY2(i, v.total);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Curves_measured)->Name("curves/measured");

void BM_Curves_baseline(benchmark::State& state)
{
    const SamplingPlan plan = PlanSampling(kLongSpanDays);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < plan.pointCount; ++i) {
            const double s = static_cast<double>(i * plan.stepDays);
            sum += std::pow(0.5, s / HalfLifeCs137Days);
            sum += std::pow(0.5, s / HalfLifeCs134Days);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Curves_baseline)->Name("curves/baseline");

} // namespace
