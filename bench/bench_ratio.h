#pragma once
// Ratios of measured cases to their floor, printed after the benchmarks ran.
//
// Name the benchmarks "<group>/<case>" and the floor "<group>/baseline"
// (arguments, if any, must match). Every case of a group is printed as a
// ratio to that group's baseline. A ratio is taken from the median CPU time
// per iteration over the repetitions, so one noisy repetition on a loaded
// machine does not move it; the medians are found whether every repetition
// or only the aggregates are displayed.
//
// Unless the command line says otherwise, the benchmarks run with
// --benchmark_repetitions=9, --benchmark_enable_random_interleaving=true
// (case and floor see the same machine load) and
// --benchmark_display_aggregates_only=true.

#include <benchmark/benchmark.h>

#include <functional>

// Prints "goal <= max_ratio: met" (or "NOT met") beside the ratio of `name`,
// e.g. SetRatioGoal("paint/measured", 3.0). Call before RunBenchmarksWithRatios.
// In a run without --benchmark_filter, a goal whose benchmark left no result
// (renamed, failed) prints as not met.
void SetRatioGoal(const char* name, double max_ratio);

// For a benchmark that measures both sides of a ratio itself, one after the
// other within each repetition (so both see the same load), and reports it
// as the counter `counter`: prints the median over the repetitions and
// whether it is at most max_ratio. Call before RunBenchmarksWithRatios.
void SetCounterGoal(const char* name, const char* counter, double max_ratio);

// As SetCounterGoal, for a counter that must reach a value instead (a rate):
// prints the median and whether it is at least min_value.
void SetCounterMinimum(const char* name, const char* counter, double min_value);

// What the bench's floors do, printed above the ratios so that each reading
// says what it is held against.
void DescribeFloor(const char* text);

// Runs `measured` and `against` in turn within each iteration, each side
// `calls` times a turn after one untimed call, each going first every other
// time, so that both see the same load. Reports the ratio of their
// processor times as the counter "ratio" (held by SetCounterGoal; NaN when
// the against side took no time), and each side's microseconds per call as
// "us_measured" and "us_against". With `settleSeconds`, each side's untimed
// calls go on until that much processor time has passed: for a side whose
// wake (caches, clock) slows the other's calls for longer than one call.
void MeasureInTurn(benchmark::State& state, const std::function<void()>& measured, const std::function<void()>& against,
                   int calls, double settleSeconds = 0);

// benchmark::Initialize, runs the benchmarks, prints the ratios. Returns 0,
// or 1 when the command line has unknown arguments.
int RunBenchmarksWithRatios(int argc, char** argv);
