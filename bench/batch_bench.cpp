// tovela-batch on a million rows with totals, read from a file and written
// to one, beside the floor: a bare loop that only reads the same file and
// splits it into lines and fields. Prints rows per second and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "bench_ratio.h"
#include "batch/batch.h"
#include "calc/day_number.h"

namespace {

constexpr int64_t kRows = 1'000'000;

const std::string& TablePath()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("tovela-batch-bench-" + std::to_string(getpid()) + ".csv")).string();
        std::string text = "sample,measurement_date,total_bq\n";
        text.reserve(40 * kRows);
        char line[96];
        // Samples measured over about three years, a few hundred per day.
        const auto first = static_cast<int64_t>(DayNumberFromDate(2011, 4, 1));
        for (int64_t i = 0; i < kRows; ++i) {
            const DateFields d = DateFromDayNumber(first + (i / 900) % 1100);
            const double total = 10.0 + static_cast<double>((i * 7919) % 100000) / 37.0;
            const int n = std::snprintf(line, sizeof line, "S%07lld,%04d-%02d-%02d,%.2f\n", static_cast<long long>(i),
                                        d.year, d.month, d.day, total);
            text.append(line, static_cast<size_t>(n));
        }
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::string bytes(std::filesystem::file_size(path), '\0');
    FILE* f = std::fopen(path.c_str(), "rb");
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

void BM_Batch_measured(benchmark::State& state)
{
    const std::string input = TablePath();
    const std::string output = input + ".out";
    tovela::batch::BatchOptions options;
    options.release = DateFields{2011, 3, 11, 0, 0, 0};
    options.ratio = tovela::batch::ReleaseRatio{1.0, 0.9};
    options.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    for (auto _ : state) {
        const std::string bytes = ReadAll(input);
        FILE* out = std::fopen(output.c_str(), "wb");
        tovela::batch::BatchSinks sinks;
        sinks.write = [&](std::string_view b) { return std::fwrite(b.data(), 1, b.size(), out) == b.size(); };
        sinks.message = [](std::string_view) {};
        const int status = tovela::batch::RunBatch(bytes, options, sinks);
        std::fclose(out);
        if (status != tovela::batch::kExitOk) state.SkipWithError("the table did not run cleanly");
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
    std::remove(output.c_str());
}
BENCHMARK(BM_Batch_measured)->Name("batch/measured")->Unit(benchmark::kMillisecond);

void BM_Batch_baseline(benchmark::State& state)
{
    const std::string input = TablePath();
    for (auto _ : state) {
        const std::string bytes = ReadAll(input);
        // Every line split into its fields, as views into the text.
        std::vector<std::string_view> fields;
        size_t count = 0;
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == ',') {
                fields.emplace_back(bytes.data() + start, i - start);
                start = i + 1;
            } else if (bytes[i] == '\n') {
                fields.emplace_back(bytes.data() + start, i - start);
                start = i + 1;
                count += fields.size();
                benchmark::DoNotOptimize(fields.data());
                fields.clear();
            }
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Batch_baseline)->Name("batch/baseline")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int status = RunBenchmarksWithRatios(argc, argv);
    std::remove(TablePath().c_str());
    return status;
}
