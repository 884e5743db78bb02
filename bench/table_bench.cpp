// The 一括計算 window's paste: 100,000 spreadsheet rows from the clipboard's
// text into the table model, every row computed, beside tovela-batch's
// library alone correcting the same text into a CSV in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <algorithm>
#include <vector>

#include "app/table_model.h"
#include "app/table_sort.h"
#include "batch/csv.h"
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

// Sorting 100,000 rows by the sample column's measured totals, as a header
// click does, beside its floor: std::stable_sort of the same keys, already
// read, with the same comparison.
CTableModel& SortedModel()
{
    static CTableModel* model = [] {
        auto* m = new CTableModel;
        m->SetOptions(Options());
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
        RowVerdicts verdicts;
        ReadPastedTable(PastedText(), &header, &rows, &verdicts);
        m->SetTable(std::move(header), std::move(rows), std::move(verdicts));
        return m;
    }();
    return *model;
}
constexpr int kSortColumn = 2;  // 総セシウム量 as the user typed it

void BM_TableSort_measured(benchmark::State& state)
{
    CTableSortProxy proxy;
    proxy.setSourceModel(&SortedModel());
    bool down = false;
    for (auto _ : state) {
        down = !down;
        proxy.sort(kSortColumn, down ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_TableSort_measured)->Name("table_sort/header_click")->Unit(benchmark::kMillisecond);

void BM_TableSort_baseline(benchmark::State& state)
{
    ColumnSortKeys keys;
    SortedModel().ReadSortKeys(kSortColumn, &keys);
    std::vector<int> rows(keys.keys.size());
    bool down = false;
    for (auto _ : state) {
        down = !down;
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const CellSortKey& ka = keys.keys[static_cast<size_t>(a)];
            const CellSortKey& kb = keys.keys[static_cast<size_t>(b)];
            if (ka.rank != kb.rank) return ka.rank < kb.rank;
            return down ? ValueLess(keys, kb, ka) : ValueLess(keys, ka, kb);
        });
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_TableSort_baseline)->Name("table_sort/baseline")->Unit(benchmark::kMillisecond);

// Ctrl+C over all 100,000 computed rows, beside tovela-batch's writing of the
// same rows, already computed, into a CSV in memory.
void BM_TableCopy_measured(benchmark::State& state)
{
    const CTableModel& model = SortedModel();
    std::vector<int> rows(model.Rows()), columns(static_cast<size_t>(model.columnCount()));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = static_cast<int>(i);
    for (auto _ : state) {
        const std::string text = model.FormatTsv(rows, columns);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_TableCopy_measured)->Name("table_copy/copy_all")->Unit(benchmark::kMillisecond);

void BM_TableCopy_baseline(benchmark::State& state)
{
    using namespace tovela::batch;
    const CTableModel& model = SortedModel();
    BatchTable table(Options());
    std::vector<std::string_view> fields(model.Header().begin(), model.Header().end());
    BatchMessage stop;
    if (!table.ReadHeader(fields, &stop)) state.SkipWithError("header");
    std::vector<std::vector<std::string>> inputs(model.Rows());
    std::vector<RowCells> computed(model.Rows());
    DecayCache cache;
    for (size_t r = 0; r < model.Rows(); ++r) {
        for (size_t c = 0; c < model.Header().size(); ++c) inputs[r].push_back(model.CellText(r, static_cast<int>(c)));
        fields.assign(inputs[r].begin(), inputs[r].end());
        RowInputs in;
        BatchMessage error;
        if (table.ReadRow(fields, &in, &error)) table.ComputeRow(in, &cache, &computed[r]);
        else table.ErrorRow(error, &computed[r]);
    }
    for (auto _ : state) {
        std::string out;
        out.reserve(model.Rows() * 160);
        AppendCsvCells(&out, model.Header(), '\t');
        table.AppendHeaderCells(&out, '\t');
        out.append("\r\n");
        for (size_t r = 0; r < computed.size(); ++r) {
            AppendCsvCells(&out, inputs[r], '\t');
            table.AppendRowCells(&out, computed[r], '\t');
            out.append("\r\n");
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TableCopy_baseline)->Name("table_copy/baseline")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    SetRatioGoal("table/paste_to_model", 1.5);
    SetRatioGoal("table_sort/header_click", 3.0);
    SetRatioGoal("table_copy/copy_all", 1.5);
    return RunBenchmarksWithRatios(argc, argv);
}
