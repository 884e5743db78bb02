/*
 * Collects benchmark results through a console reporter subclass and, after the runs, prints
 * counter goals, then each case's median CPU time against its group's baseline, then ratio goals
 * that got no result. Goals and the floor text sit in function-local statics that the public
 * setters fill before RunBenchmarksWithRatios is called. That function adds default flags, runs
 * the benchmarks with the reporter, then calls PrintRatios. MeasureInTurn times two callables
 * alternately inside one benchmark and stores their ratio as a counter that counter goals can
 * judge.
 */
#include "bench_ratio.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Maximum ratios by benchmark key; a function-local static exists on first use, so setters work
// from any initialisation order.
std::map<std::string, double>& Goals()
{
    static std::map<std::string, double> goals;
    return goals;
}

// One bound on a named counter: SetCounterGoal stores a maximum, SetCounterMinimum a minimum.
struct CounterGoal {
    std::string counter;
    double bound;
    bool atLeast;  // a minimum (a rate), else a maximum (a ratio)
};

// By benchmark name; one benchmark may hold goals on several counters.
std::multimap<std::string, CounterGoal>& CounterGoals()
{
    static std::multimap<std::string, CounterGoal> goals;
    return goals;
}

std::string& FloorText()
{
    static std::string text;
    return text;
}

// CPU nanoseconds per iteration, whatever unit the benchmark displays in.
double CpuNanoseconds(const benchmark::BenchmarkReporter::Run& run)
{
    // The adjusted time is in the run's display unit, so dividing by its multiplier gives seconds:
    // 12.5 in milliseconds is 12.5 / 1e3 = 0.0125 s, or 1.25e7 ns.
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

// NaN (a measurement that failed) when any value is NaN.
double Median(std::vector<double> v)
{
    if (std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); })) return std::nan("");
    // Takes its argument by value, so sorting leaves the caller's vector untouched.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count averages the middle pair: {4, 1, 3, 2} sorts to {1, 2, 3, 4}, giving (2 + 3) /
    // 2 = 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A benchmark's name without aggregate suffix: function name and arguments.
std::string Key(const benchmark::BenchmarkReporter::Run& run)
{
    // Iteration runs and the median aggregate of one benchmark share this key, so both fill the
    // same Sample.
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

// Prints the usual console table, then keeps, per benchmark, each repetition's CPU time and
// counters, or the median aggregate's, for PrintRatios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `everyBenchmarkRan`: no filter was given, so a goal whose benchmark
    // left no result is reported as not met rather than left out.
    RatioReporter(OutputOptions options, bool everyBenchmarkRan)
        : ConsoleReporter(options), everyBenchmarkRan_(everyBenchmarkRan)
    {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that reported an error leaves no sample, so its goal later prints as having no
            // result.
            if (r.error_occurred) continue;
            Sample& s = samples_[Key(r)];
            s.name = SplitName(r);
            s.repetitionCount = r.repetitions;
            // When only aggregates are displayed, no iteration runs arrive, and the median
            // aggregate below is the only source.
            if (r.run_type == Run::RT_Iteration) {
                s.repetitions.push_back(CpuNanoseconds(r));
                for (const auto& [name, counter] : r.counters) s.counters[name].push_back(counter.value);
            } else if (r.aggregate_name == "median" && r.aggregate_unit == benchmark::kTime) {
                s.median = CpuNanoseconds(r);
                for (const auto& [name, counter] : r.counters) s.counterMedians[name] = counter.value;
            }
        }
    }

    // Call once after RunSpecifiedBenchmarks, since it reads every sample gathered by ReportRuns.
    void PrintRatios() const
    {
        if (!FloorText().empty()) std::printf("floor: %s\n", FloorText().c_str());
        for (const auto& [key, goal] : CounterGoals()) {
            const auto sample = samples_.find(key);
            // Per-repetition counter values are preferred; the aggregate's median is the fallback.
            const auto values = sample == samples_.end() ? nullptr : Find(sample->second.counters, goal.counter);
            const auto median = sample == samples_.end() ? nullptr : Find(sample->second.counterMedians, goal.counter);
            const char* relation = goal.atLeast ? ">=" : "<=";
            if (!values && !median) {
                NotRun(key, relation, goal.bound);
                continue;
            }
            const double value = values ? Median(*values) : *median;
            const bool met = goal.atLeast ? value >= goal.bound : value <= goal.bound;
            // Reaching here means values or median was found, so sample points at a real entry.
            std::printf("%s: median %s %.3g over %lld repetitions%s, goal %s %.3g: %s\n", key.c_str(),
                        goal.counter.c_str(), value, static_cast<long long>(sample->second.repetitionCount),
                        Spread(values).c_str(), relation, goal.bound, met ? "met" : "NOT met");
        }
        std::set<std::string> judged;  // the ratio goals printed with their ratio
        for (const auto& [key, sample] : samples_) {
            // A baseline is the denominator of its group and is never compared with itself.
            if (sample.name.caseName == "baseline") continue;
            const Sample* base = BaselineOf(sample);
            if (!base) continue;
            const double t = MedianOf(sample), b = MedianOf(*base);
            // The negated comparisons also reject NaN, so a median with a failed repetition prints
            // no ratio.
            if (!(t > 0) || !(b > 0)) continue;
            // Median 300 ns against a baseline of 200 ns gives 1.50, which meets a goal of 1.5
            // because the test is <=.
            const double ratio = t / b;
            std::printf("%s: median CPU %.4g ns vs baseline %.4g ns over %lld repetitions, ratio %.2f", key.c_str(), t,
                        b, static_cast<long long>(sample.repetitionCount), ratio);
            // Pairs repetitions by index only when both sides showed every repetition and have the
            // same count.
            if (!sample.repetitions.empty() && sample.repetitions.size() == base->repetitions.size()) {
                // Repetition by repetition: the spread of the pairs.
                std::vector<double> pairs;
                for (size_t i = 0; i < sample.repetitions.size(); ++i) {
                    pairs.push_back(sample.repetitions[i] / base->repetitions[i]);
                }
                std::printf("%s", Spread(&pairs).c_str());
            }
            const auto goal = Goals().find(key);
            if (goal != Goals().end()) {
                std::printf(", goal <= %.2g: %s", goal->second, ratio <= goal->second ? "met" : "NOT met");
                judged.insert(key);
            }
            std::printf("\n");
        }
        // Ratio goals with no sample, no baseline or a non-positive median were never printed
        // above and fall through to here.
        for (const auto& [key, maxRatio] : Goals()) {
            if (!judged.count(key)) NotRun(key, "<=", maxRatio);
        }
        // Flushes so the ratios are not left buffered behind later output from the benchmark
        // library's shutdown.
        std::fflush(stdout);
    }

private:
    void NotRun(const std::string& key, const char* relation, double bound) const
    {
        // With a filter, an absent benchmark was most likely filtered out, so nothing is printed.
        if (everyBenchmarkRan_) std::printf("%s: no result, goal %s %.3g: NOT met\n", key.c_str(), relation, bound);
    }

    // " (from MIN to MAX)" over the repetitions' values, when there are some.
    static std::string Spread(const std::vector<double>* values)
    {
        if (!values || values->empty()) return {};
        const auto [low, high] = std::minmax_element(values->begin(), values->end());
        char text[64];
        std::snprintf(text, sizeof text, " (from %.3g to %.3g)", *low, *high);
        return text;
    }

    struct Split {
        std::string group, caseName, args;
    };
    struct Sample {
        Split name;
        std::vector<double> repetitions;
        double median = 0;                                    // from the median aggregate, when reported
        std::map<std::string, std::vector<double>> counters;  // each repetition's
        std::map<std::string, double> counterMedians;         // from the median aggregate
        int64_t repetitionCount = 0;
    };
    // "<group>/<case>": the function name up to its last '/' and after it.
    static Split SplitName(const Run& run)
    {
        // "batch_limit/measured" splits into group "batch_limit" and case "measured"; a name
        // without '/' gets an empty case.
        const std::string& name = run.run_name.function_name;
        const auto slash = name.rfind('/');
        if (slash == std::string::npos) return {name, "", run.run_name.args};
        return {name.substr(0, slash), name.substr(slash + 1), run.run_name.args};
    }

    // The median of each repetition's value when they were reported, else
    // the median aggregate's.
    static double MedianOr(const std::vector<double>& each, double aggregate)
    {
        // Empty `each` means only aggregates were displayed.
        return each.empty() ? aggregate : Median(each);
    }
    static double MedianOf(const Sample& s) { return MedianOr(s.repetitions, s.median); }

    template <class Value>
    static const Value* Find(const std::map<std::string, Value>& map, const std::string& name)
    {
        const auto found = map.find(name);
        return found == map.end() ? nullptr : &found->second;
    }

    // "<group>/baseline" with the same arguments, if it ran.
    const Sample* BaselineOf(const Sample& sample) const
    {
        const Split& k = sample.name;
        // Group "batch" with no arguments looks up "batch/baseline"; with arguments "64" it looks
        // up "batch/baseline/64".
        const auto base = samples_.find(k.group + "/baseline" + (k.args.empty() ? "" : "/" + k.args));
        return base == samples_.end() ? nullptr : &base->second;
    }

    std::map<std::string, Sample> samples_;
    bool everyBenchmarkRan_;
};

// CPU time of the calling thread only, so work on other threads, such as a pipe writer, is not
// counted.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The do-while makes at least one untimed call; with settleSeconds 0 that is exactly one, then
// `calls` timed calls follow.
double TimedTurn(const std::function<void()>& side, int calls, double settleSeconds)
{
    const double settled = ThreadSeconds() + settleSeconds;
    do side();
    while (ThreadSeconds() < settled);
    const double start = ThreadSeconds();
    for (int i = 0; i < calls; ++i) side();
    return ThreadSeconds() - start;
}

bool HasFlag(int argc, char** argv, const char* flag)
{
    const size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i) {
        // Matches the flag alone or followed by '=': "--benchmark_filter=x" matches,
        // "--benchmark_filters" does not.
        if (std::strncmp(argv[i], flag, n) == 0 && (argv[i][n] == '=' || argv[i][n] == '\0')) return true;
    }
    return false;
}

}  // namespace

// A second call for the same name replaces the earlier bound.
void SetRatioGoal(const char* name, double max_ratio) { Goals()[name] = max_ratio; }

void SetCounterGoal(const char* name, const char* counter, double max_ratio)
{
    // A multimap keeps every goal, so one benchmark can carry bounds on several counters.
    CounterGoals().insert({name, {counter, max_ratio, false}});
}

void SetCounterMinimum(const char* name, const char* counter, double min_value)
{
    CounterGoals().insert({name, {counter, min_value, true}});
}

void DescribeFloor(const char* text) { FloorText() = text; }

void MeasureInTurn(benchmark::State& state, const std::function<void()>& measured, const std::function<void()>& against,
                   int calls, double settleSeconds)
{
    double measuredSeconds = 0, againstSeconds = 0;
    // Iteration one times measured then against, iteration two against then measured, and so on,
    // so neither side always runs right after the other.
    bool measuredFirst = true;
    for (auto _ : state) {
        if (measuredFirst) measuredSeconds += TimedTurn(measured, calls, settleSeconds);
        againstSeconds += TimedTurn(against, calls, settleSeconds);
        if (!measuredFirst) measuredSeconds += TimedTurn(measured, calls, settleSeconds);
        measuredFirst = !measuredFirst;
    }
    // Sums over all iterations, so one ratio of totals is reported, not a mean of per-iteration
    // ratios.
    state.counters["ratio"] = againstSeconds > 0 ? measuredSeconds / againstSeconds : std::nan("");
    // Ten iterations of 16 calls give n = 160, so 0.0032 s measured reports 20 microseconds per
    // call.
    const double n = static_cast<double>(state.iterations()) * calls;
    if (n > 0) {
        state.counters["us_measured"] = 1e6 * measuredSeconds / n;
        state.counters["us_against"] = 1e6 * againstSeconds / n;
    }
}

int RunBenchmarksWithRatios(int argc, char** argv)
{
    // Copies argv so default flags can be appended without touching the caller's array.
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave);
    if (!HasFlag(argc, argv, "--benchmark_display_aggregates_only") &&
        !HasFlag(argc, argv, "--benchmark_report_aggregates_only")) {
        args.push_back(aggregates);
    }
    // The count excludes the trailing null entry that argv conventionally carries.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    // Initialize removes the flags it recognises and lowers count, so only unknown arguments
    // remain for the check below.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // Tabular output when stdout is not a terminal, for example when redirected to a file.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular,
                           !HasFlag(argc, argv, "--benchmark_filter"));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    // Returns 0 even when goals are not met; unmet goals appear only in the printed text.
    return 0;
}
