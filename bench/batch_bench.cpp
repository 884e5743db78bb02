// tovela-batch's library streaming a million-row table from standard input
// to a descriptor, beside a floor that does the same work in the plainest
// way: read blocks, split lines and fields, parse the date and the number,
// day numbers, decay factors cached per distinct date pair, fixed decimals
// by integer formatting, write blocks. Rows per second and the ratio to the
// floor are printed for each kind of table.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "batch/batch.h"
#include "calc/day_number.h"
#include "calc/decay_model.h"

namespace {

constexpr int64_t kRows = 1'000'000;

enum class Table {
    Shared,    // a few hundred samples per day over three years
    Random,    // measurement dates drawn at random over thirty years
    CalcDates  // and a calculation date of its own on every row
};

const std::string& TablePath(Table kind)
{
    static std::map<Table, std::string> paths;
    auto& path = paths[kind];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() /
            ("tovela-batch-bench-" + std::to_string(getpid()) + "-" + std::to_string(static_cast<int>(kind)) + ".csv"))
               .string();
    std::string text = kind == Table::CalcDates ? "sample,measurement_date,total_bq,calc_date\n"
                                                : "sample,measurement_date,total_bq\n";
    text.reserve(52 * kRows);
    std::mt19937_64 random(20110311);
    const auto first = static_cast<int64_t>(DayNumberFromDate(2011, 4, 1));
    char line[128];
    for (int64_t i = 0; i < kRows; ++i) {
        const int64_t offset = kind == Table::Shared ? (i / 900) % 1100 : static_cast<int64_t>(random() % 11000);
        const DateFields d = DateFromDayNumber(first + offset);
        const double total = 10.0 + static_cast<double>((i * 7919) % 100000) / 37.0;
        int n = std::snprintf(line, sizeof line, "S%07lld,%04d-%02d-%02d,%.2f", static_cast<long long>(i), d.year,
                              d.month, d.day, total);
        if (kind == Table::CalcDates) {
            const DateFields c = DateFromDayNumber(first + 5000 + static_cast<int64_t>(random() % 8000));
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ",%04d-%02d-%02d", c.year, c.month,
                               c.day);
        }
        text.append(line, static_cast<size_t>(n));
        text.push_back('\n');
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// The table on standard input, as a shell redirection gives it.
void TableOnStandardInput(Table kind)
{
    const int fd = open(TablePath(kind).c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void RunTool(benchmark::State& state, Table kind, bool limit)
{
    tovela::batch::BatchOptions options;
    options.release = DateFields{2011, 3, 11, 0, 0, 0};
    options.ratio = tovela::batch::ReleaseRatio{1.0, 0.9};
    options.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    if (limit) options.limit = 100.0;
    const int out = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TableOnStandardInput(kind);
        tovela::batch::BatchSinks sinks;
        sinks.write = [&](std::string_view b) { return WriteAll(out, b); };
        sinks.message = [](std::string_view) {};
        const auto source = [](char* buffer, size_t size) -> long {
            return static_cast<long>(read(STDIN_FILENO, buffer, size));
        };
        if (tovela::batch::RunBatch(source, options, sinks).status != tovela::batch::kExitOk) {
            state.SkipWithError("the table did not run cleanly");
        }
    }
    close(out);
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

// The floor: the same reading, arithmetic and writing, nothing else (no
// quotes, no checks, no error column text, no encodings).
void RunFloor(benchmark::State& state, Table kind)
{
    const double release = DayNumberFromDate(2011, 3, 11);
    const double defaultCalc = DayNumberFromDate(2027, 1, 1);
    const int out = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TableOnStandardInput(kind);
        // Whole days: the pair packs into one integer key.
        std::unordered_map<int64_t, DecayFactors> factors;
        std::string in(256 * 1024, '\0');
        std::string output;
        output.reserve(1 << 20);
        std::vector<std::string_view> fields;
        size_t have = 0;
        bool header = true;
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, in.data() + have, in.size() - have);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
            size_t start = 0;
            for (size_t end; (end = std::string_view(in.data(), have).find('\n', start)) != std::string_view::npos;
                 start = end + 1) {
                const std::string_view line(in.data() + start, end - start);
                output.append(line);
                if (header) {
                    output.append(",days_to_measurement,days_to_calc,ratio134_measurement,ratio134_calc,"
                                  "cs137_measured,cs134_measured,cs137_release,cs134_release,total_release,"
                                  "cs137_calc,cs134_calc,total_calc,error\n");
                    header = false;
                    continue;
                }
                fields.clear();
                for (size_t a = 0, b; a <= line.size(); a = b + 1) {
                    b = line.find(',', a);
                    if (b == std::string_view::npos) b = line.size();
                    fields.push_back(line.substr(a, b - a));
                }
                const auto date = [](std::string_view s) {
                    int y = 0, m = 0, d = 0;
                    std::from_chars(s.data(), s.data() + 4, y);
                    std::from_chars(s.data() + 5, s.data() + 7, m);
                    std::from_chars(s.data() + 8, s.data() + 10, d);
                    return DayNumberFromDate(y, m, d);
                };
                double total = 0;
                std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), total);
                const double tm = date(fields[1]) - release;
                const double tc = (fields.size() > 3 ? date(fields[3]) : defaultCalc) - release;
                const int64_t key = static_cast<int64_t>(tm) * (int64_t{1} << 32) + static_cast<int64_t>(tc);
                auto it = factors.find(key);
                if (it == factors.end()) it = factors.emplace(key, PrepareDecayModel(1.0, 0.9, tm, tc)).first;
                const DecayResult r = ApplyMeasuredTotal(it->second, total);
                char buf[64];
                for (const auto& [value, decimals] :
                     {std::pair{tm, 2}, {tc, 2}, {r.ratioMeasure, 4}, {r.ratioForecast, 4}, {r.measured137, 4},
                      {r.measured134, 4}, {r.release137, 4}, {r.release134, 4}, {r.releaseTotal, 4},
                      {r.forecast137, 4}, {r.forecast134, 4}, {r.forecastTotal, 4}}) {
                    output.push_back(',');
                    // Integer formatting, rounded once: the fastest plain way
                    // (not exact at ties, which a floor may ignore).
                    const int64_t scale = decimals == 2 ? 100 : 10000;
                    int64_t scaled = std::llround(value * static_cast<double>(scale));
                    if (scaled < 0) {
                        output.push_back('-');
                        scaled = -scaled;
                    }
                    char* p = std::to_chars(buf, buf + sizeof buf, scaled / scale).ptr;
                    *p++ = '.';
                    int64_t fraction = scaled % scale;
                    for (int64_t place = scale / 10; place > 0; place /= 10) {
                        *p++ = static_cast<char>('0' + fraction / place);
                        fraction %= place;
                    }
                    output.append(buf, p);
                }
                output.append(",\n");
            }
            std::memmove(in.data(), in.data() + start, have - start);
            have -= start;
            if (output.size() >= (1 << 20)) {
                WriteAll(out, output);
                output.clear();
            }
        }
        WriteAll(out, output);
    }
    close(out);
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Shared(benchmark::State& s) { RunTool(s, Table::Shared, false); }
void BM_SharedLimit(benchmark::State& s) { RunTool(s, Table::Shared, true); }
void BM_SharedFloor(benchmark::State& s) { RunFloor(s, Table::Shared); }
void BM_Random(benchmark::State& s) { RunTool(s, Table::Random, false); }
void BM_RandomFloor(benchmark::State& s) { RunFloor(s, Table::Random); }
void BM_CalcDates(benchmark::State& s) { RunTool(s, Table::CalcDates, false); }
void BM_CalcDatesFloor(benchmark::State& s) { RunFloor(s, Table::CalcDates); }

BENCHMARK(BM_Shared)->Name("batch/measured")->Unit(benchmark::kMillisecond);
// --limit beside the plain run's floor: what the search costs on top.
BENCHMARK(BM_SharedLimit)->Name("batch/limit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedFloor)->Name("batch/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random)->Name("batch_random_dates/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomFloor)->Name("batch_random_dates/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcDates)->Name("batch_row_calc_dates/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcDatesFloor)->Name("batch_row_calc_dates/baseline")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    SetRatioGoal("batch/measured", 1.5);
    SetRatioGoal("batch_random_dates/measured", 1.5);
    SetRatioGoal("batch_row_calc_dates/measured", 1.5);
    const int status = RunBenchmarksWithRatios(argc, argv);
    for (Table t : {Table::Shared, Table::Random, Table::CalcDates}) std::remove(TablePath(t).c_str());
    return status;
}
