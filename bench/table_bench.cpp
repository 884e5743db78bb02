// The 一括計算 window's paste: 100,000 spreadsheet rows from the clipboard's
// text into the table model, every row computed, beside tovela-batch's
// library alone correcting the same text into a CSV in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/table_model.h"
#include "batch/batch.h"
#include "bench_ratio.h"
#include "calc/day_number.h"

namespace {

constexpr int64_t kRows = 100'000;

const std::string& PastedText()
{
    static const std::string text = [] {
        std::string t = "sample\tmeasurement_date\ttotal_bq\n";
        char line[96];
        const auto first = static_cast<int64_t>(DayNumberFromDate(2011, 4, 1));
        for (int64_t i = 0; i < kRows; ++i) {
            const DateFields d = DateFromDayNumber(first + (i / 90) % 1100);
            const double total = 10.0 + static_cast<double>((i * 7919) % 100000) / 37.0;
            const int n = std::snprintf(line, sizeof line, "S%07lld\t%04d-%02d-%02d\t%.2f\n", static_cast<long long>(i),
                                        d.year, d.month, d.day, total);
            t.append(line, static_cast<size_t>(n));
        }
        return t;
    }();
    return text;
}

tovela::batch::BatchOptions Options()
{
    tovela::batch::BatchOptions o;
    o.release = DateFields{2011, 3, 11, 0, 0, 0};
    o.ratio = tovela::batch::ReleaseRatio{1.0, 0.9};
    o.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    o.headers = tovela::batch::Language::Japanese;
    return o;
}

void BM_Table_paste(benchmark::State& state)
{
    const std::string& text = PastedText();
    for (auto _ : state) {
        CTableModel model;
        model.SetOptions(Options());
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
        RowVerdicts verdicts;
        if (ReadPastedTable(text, &header, &rows, &verdicts) != PasteShape::Ok) state.SkipWithError("not read");
        model.SetTable(std::move(header), std::move(rows), std::move(verdicts));
        if (model.Rows() != static_cast<size_t>(kRows) || model.ErrorRows() != 0) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(model.Rows());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Table_paste)->Name("table/paste_to_model")->Unit(benchmark::kMillisecond);

void BM_Table_baseline(benchmark::State& state)
{
    const std::string& text = PastedText();
    const tovela::batch::BatchOptions options = Options();
    for (auto _ : state) {
        std::string out;
        tovela::batch::BatchSinks sinks;
        sinks.write = [&](std::string_view b) {
            out.append(b);
            return true;
        };
        sinks.message = [](std::string_view) {};
        const tovela::batch::BatchSummary s = tovela::batch::RunBatch(text, options, sinks);
        if (s.status != tovela::batch::kExitOk || s.rows != kRows) state.SkipWithError("the table did not run cleanly");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Table_baseline)->Name("table/baseline")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    SetRatioGoal("table/paste_to_model", 1.5);
    return RunBenchmarksWithRatios(argc, argv);
}
