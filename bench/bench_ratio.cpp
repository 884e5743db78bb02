#include "bench_ratio.h"

// Runs the benchmarks, then prints the ratio of the measured case to its
// baseline: benchmarks named "<x>/measured" and "<x>/baseline".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
    }
    void PrintRatios() const
    {
        for (const auto& [name, t] : times_) {
            const auto slash = name.rfind("/measured");
            if (slash == std::string::npos) continue;
            const auto base = times_.find(name.substr(0, slash) + "/baseline");
            if (base == times_.end() || base->second <= 0) continue;
            std::printf("%s: %.3g ns vs baseline %.3g ns, ratio %.2f\n", name.c_str(), t,
                        base->second, t / base->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int RunBenchmarksWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
