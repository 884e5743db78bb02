// tovela-batch's library streaming a million-row table to a descriptor,
// beside a floor that does the same work in the plainest fast way. Each kind
// of table is one group: shared dates, random dates, a calculation date on
// every row, --limit (the floor running the same search) and the table
// arriving through a pipe on standard input. Rows per CPU-second and the
// ratio to the floor are printed for each.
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
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "batch/batch.h"
#include "calc/day_number.h"
#include "calc/decay_model.h"
#include "calc/limit_date.h"
#include "platform/system/system.h"

namespace {

constexpr int64_t kRows = 1'000'000;
constexpr double kLimit = 100.0;

enum class Table {
    Shared,    // a few hundred samples per day over three years
    Random,    // measurement dates drawn at random over thirty years
    CalcDates  // and a calculation date of its own on every row
};

// How the table reaches the tool: a file named on the command line, or a
// pipe on standard input (read as it comes, output sent before each wait).
enum class Input { File, Pipe };

std::map<Table, std::string>& TablePaths()
{
    static std::map<Table, std::string> paths;
    return paths;
}

const std::string& TablePath(Table kind)
{
    auto& path = TablePaths()[kind];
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

// The table on a descriptor for one run: the file itself, or the read end
// of a pipe that another thread fills from the file (its time is not the
// reader's: the benchmark counts the reading thread's CPU).
class TableInput {
public:
    TableInput(Table kind, Input input)
    {
        const int file = open(TablePath(kind).c_str(), O_RDONLY);
        if (input == Input::File) {
            m_fd = file;
            return;
        }
        int ends[2];
        if (pipe(ends) != 0) return;
        m_fd = ends[0];
        m_writer = std::thread([file, out = ends[1]] {
            std::vector<char> block(64 * 1024);
            for (ssize_t n; (n = read(file, block.data(), block.size())) > 0;) {
                if (!tovela::sys::WriteAll(out, std::string_view(block.data(), static_cast<size_t>(n)))) break;
            }
            close(out);
            close(file);
        });
    }
    ~TableInput()
    {
        close(m_fd);
        if (m_writer.joinable()) m_writer.join();
    }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::thread m_writer;
};

void SetRowsPerSecond(benchmark::State& state)
{
    // A rate over the CPU time the benchmark counts: rows per CPU-second.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void RunTool(benchmark::State& state, Table kind, Input input, bool limit)
{
    tovela::batch::BatchOptions options;
    options.release = DateFields{2011, 3, 11, 0, 0, 0};
    options.ratio = tovela::batch::ReleaseRatio{1.0, 0.9};
    options.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    if (limit) options.limit = kLimit;
    const int out = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TableInput table(kind, input);
        tovela::batch::BatchSinks sinks;
        sinks.write = [&](std::string_view b) { return tovela::sys::WriteAll(out, b); };
        sinks.message = [](std::string_view) {};
        const int fd = table.Fd();
        const auto source = [fd](char* buffer, size_t size) -> long {
            return static_cast<long>(read(fd, buffer, size));
        };
        // A pipe and a file are read alike: the first 64 KiB decide either way.
        if (tovela::batch::RunBatch(source, options, sinks).status != tovela::batch::kExitOk) {
            state.SkipWithError("the table did not run cleanly");
        }
    }
    close(out);
    SetRowsPerSecond(state);
}

// The floor's decay factors: each distinct day's two powers, computed once,
// in a table indexed by the day (16384 slots, so memory stays fixed however
// the dates combine).
class DayPowers {
public:
    DayDecay Of(int64_t day)
    {
        Slot& s = m_slots[static_cast<size_t>(day) & (m_slots.size() - 1)];
        if (s.day != day) s = {day, DecayOnDay(static_cast<double>(day))};
        return s.decay;
    }

private:
    struct Slot {
        int64_t day;
        DayDecay decay;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(16384, Slot{INT64_MIN, {}});
};

// Fixed decimals from one rounded integer (not exact at ties, which a floor
// may ignore; the bench's values fit in 64 bits).
template <int Decimals>
char* FixedDecimals(char* p, double value)
{
    constexpr int64_t kScale = Decimals == 2 ? 100 : 10000;
    const double x = value * static_cast<double>(kScale);
    int64_t scaled = static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5);
    if (scaled < 0) {
        *p++ = '-';
        scaled = -scaled;
    }
    p = std::to_chars(p, p + 24, scaled / kScale).ptr;
    *p++ = '.';
    int64_t fraction = scaled % kScale;
    for (int i = Decimals - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return p + Decimals;
}

char* TwoDigits(char* p, int v)
{
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

// The first day below the limit, searched as the tool searches, as a date.
char* LimitCell(char* p, const DecayResult& r, int64_t release, int64_t tm)
{
    const LimitSearch s = FirstDayBelow(r.release137, r.release134, tm, kLimit);
    if (s.outcome != LimitOutcome::Found) {
        std::memcpy(p, "never", 5);
        return p + 5;
    }
    const DateFields d = DateFromDayNumber(release + s.day);
    p = std::to_chars(p, p + 8, d.year).ptr;
    *p++ = '-';
    p = TwoDigits(p, d.month);
    *p++ = '-';
    return TwoDigits(p, d.day);
}

// One data row of the floor: split, parse, the model, the cells.
char* FloorRow(std::string_view line, DayPowers* powers, bool limit, char* p)
{
    std::string_view fields[8];
    size_t count = 0;
    for (size_t a = 0; count < 8;) {
        const size_t b = std::min(line.find(',', a), line.size());
        fields[count++] = line.substr(a, b - a);
        if (b == line.size()) break;
        a = b + 1;
    }
    const auto day = [](std::string_view s) {
        int y = 0, m = 0, d = 0;
        std::from_chars(s.data(), s.data() + 4, y);
        std::from_chars(s.data() + 5, s.data() + 7, m);
        std::from_chars(s.data() + 8, s.data() + 10, d);
        return static_cast<int64_t>(DayNumberFromDate(y, m, d));
    };
    static const auto release = static_cast<int64_t>(DayNumberFromDate(2011, 3, 11));
    static const auto defaultCalc = static_cast<int64_t>(DayNumberFromDate(2027, 1, 1));
    double total = 0;
    std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), total);
    const int64_t tm = day(fields[1]) - release;
    const int64_t tc = (count > 3 ? day(fields[3]) : defaultCalc) - release;
    const DecayResult r = ApplyMeasuredTotal(CombineDecayFactors(1.0, 0.9, powers->Of(tm), powers->Of(tc)), total);
    const double days[] = {static_cast<double>(tm), static_cast<double>(tc)};
    const double values[] = {r.ratioMeasure, r.ratioForecast, r.measured137, r.measured134, r.release137,
                             r.release134,   r.releaseTotal,  r.forecast137, r.forecast134, r.forecastTotal};
    std::memcpy(p, line.data(), line.size());
    p += line.size();
    for (double v : days) {
        *p++ = ',';
        p = FixedDecimals<2>(p, v);
    }
    for (double v : values) {
        *p++ = ',';
        p = FixedDecimals<4>(p, v);
    }
    if (limit) {
        *p++ = ',';
        p = LimitCell(p, r, release, tm);
    }
    *p++ = ',';
    *p++ = '\n';
    return p;
}

// The floor: read blocks, split lines and fields, parse the date and the
// number, day numbers, the decay factors of each distinct day, the model,
// fixed decimals by integer formatting, write blocks; nothing else (no
// quotes, no checks, no error texts, no encodings).
void RunFloor(benchmark::State& state, Table kind, Input input, bool limit)
{
    const int out = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        TableInput table(kind, input);
        DayPowers powers;
        std::vector<char> in(256 * 1024);
        std::vector<char> output(1 << 20);
        char* o = output.data();
        size_t have = 0;
        bool header = true;
        for (;;) {
            const ssize_t n = read(table.Fd(), in.data() + have, in.size() - have);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
            const std::string_view block(in.data(), have);
            size_t start = 0;
            for (size_t end; (end = block.find('\n', start)) != std::string_view::npos; start = end + 1) {
                const std::string_view line = block.substr(start, end - start);
                if (header) {
                    header = false;
                    continue;
                }
                o = FloorRow(line, &powers, limit, o);
                if (o > output.data() + output.size() - 1024) {
                    tovela::sys::WriteAll(out, std::string_view(output.data(), static_cast<size_t>(o - output.data())));
                    o = output.data();
                }
            }
            std::memmove(in.data(), in.data() + start, have - start);
            have -= start;
        }
        tovela::sys::WriteAll(out, std::string_view(output.data(), static_cast<size_t>(o - output.data())));
    }
    close(out);
    SetRowsPerSecond(state);
}

void BM_Shared(benchmark::State& s) { RunTool(s, Table::Shared, Input::File, false); }
void BM_SharedFloor(benchmark::State& s) { RunFloor(s, Table::Shared, Input::File, false); }
void BM_Random(benchmark::State& s) { RunTool(s, Table::Random, Input::File, false); }
void BM_RandomFloor(benchmark::State& s) { RunFloor(s, Table::Random, Input::File, false); }
void BM_CalcDates(benchmark::State& s) { RunTool(s, Table::CalcDates, Input::File, false); }
void BM_CalcDatesFloor(benchmark::State& s) { RunFloor(s, Table::CalcDates, Input::File, false); }
void BM_Limit(benchmark::State& s) { RunTool(s, Table::Shared, Input::File, true); }
void BM_LimitFloor(benchmark::State& s) { RunFloor(s, Table::Shared, Input::File, true); }
void BM_Pipe(benchmark::State& s) { RunTool(s, Table::Shared, Input::Pipe, false); }
void BM_PipeFloor(benchmark::State& s) { RunFloor(s, Table::Shared, Input::Pipe, false); }

BENCHMARK(BM_Shared)->Name("batch/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedFloor)->Name("batch/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random)->Name("batch_random_dates/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomFloor)->Name("batch_random_dates/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcDates)->Name("batch_row_calc_dates/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcDatesFloor)->Name("batch_row_calc_dates/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Limit)->Name("batch_limit/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitFloor)->Name("batch_limit/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipe)->Name("batch_standard_input/measured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipeFloor)->Name("batch_standard_input/baseline")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    DescribeFloor("each group's baseline reads the same table in blocks, splits lines and fields, parses the "
                  "date and the number, takes day numbers, computes each distinct day's two decay powers once "
                  "(a table indexed by the day), applies the model, writes the twelve numbers as fixed decimals "
                  "from rounded integers (with --limit: the same first-day-below search and its date), and "
                  "writes blocks to /dev/null; no quoting, checks, error texts or encodings");
    for (const char* group : {"batch/measured", "batch_random_dates/measured", "batch_row_calc_dates/measured",
                              "batch_limit/measured", "batch_standard_input/measured"}) {
        SetRatioGoal(group, 1.5);
    }
    SetCounterMinimum("batch/measured", "rows_per_second", 3e6);
    const int status = RunBenchmarksWithRatios(argc, argv);
    // Only the tables this run made (a filtered run makes fewer).
    for (const auto& made : TablePaths()) {
        if (!made.second.empty()) std::remove(made.second.c_str());
    }
    return status;
}
