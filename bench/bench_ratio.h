#pragma once
// Runs the benchmarks, then prints "<x>/measured" against "<x>/baseline".
int RunBenchmarksWithRatios(int argc, char** argv);
