/*
 * Runs all registered benchmarks through the ratio-printing runner and returns its status.
 */
#include "bench_ratio.h"

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
