// The 一括計算 window's paste: 100,000 spreadsheet rows from the clipboard's
// text into the table model, every row computed, beside a floor that parses,
// computes and keeps the same numbers.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <algorithm>
#include <vector>

#include "app/table_model.h"
#include "app/table_sort.h"
#include "batch/csv.h"
#include "batch/batch.h"
#include "bench_ratio.h"
#include "calc/day_number.h"
#include "calc/decay_model.h"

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

// The floor does what the model does, the plainest fast way: the text split
// into rows of cell texts (kept, as a table the user edits keeps them), the
// date and the number parsed, each distinct day's two decay powers computed
// once, the model applied and its twelve numbers kept per row. No checks, no
// error texts, nothing formatted.
void BM_Table_baseline(benchmark::State& state)
{
    const std::string& text = PastedText();
    const double release = DayNumberFromDate(2011, 3, 11);
    const double calc = DayNumberFromDate(2027, 1, 1) - release;
    for (auto _ : state) {
        std::vector<std::vector<std::string>> rows;
        std::vector<double> numbers;
        std::map<double, DayDecay> days;
        const DayDecay calcPowers = DecayOnDay(calc);
        std::string_view rest(text);
        rest.remove_prefix(rest.find('\n') + 1);  // the header row
        while (!rest.empty()) {
            const std::string_view line = rest.substr(0, rest.find('\n'));
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            std::vector<std::string>& cells = rows.emplace_back();
            for (size_t a = 0;;) {
                const size_t b = std::min(line.find('\t', a), line.size());
                cells.emplace_back(line.substr(a, b - a));
                if (b == line.size()) break;
                a = b + 1;
            }
            const std::string& date = cells[1];
            const auto field = [&](size_t at, size_t n) {
                int v = 0;
                std::from_chars(date.data() + at, date.data() + at + n, v);
                return v;
            };
            const double tm = DayNumberFromDate(field(0, 4), field(5, 2), field(8, 2)) - release;
            double total = 0;
            std::from_chars(cells[2].data(), cells[2].data() + cells[2].size(), total);
            auto day = days.find(tm);
            if (day == days.end()) day = days.emplace(tm, DecayOnDay(tm)).first;
            const DecayResult r = ApplyMeasuredTotal(CombineDecayFactors(1.0, 0.9, day->second, calcPowers), total);
            numbers.insert(numbers.end(),
                           {tm, calc, r.ratioMeasure, r.ratioForecast, r.measured137, r.measured134, r.release137,
                            r.release134, r.releaseTotal, r.forecast137, r.forecast134, r.forecastTotal});
        }
        if (rows.size() != static_cast<size_t>(kRows)) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(numbers.data());
        benchmark::DoNotOptimize(rows.data());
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

}  // namespace

int main(int argc, char** argv)
{
    // Each side frees its 100,000 rows between iterations. glibc gives large
    // blocks back to the system, or keeps them, by thresholds it raises only
    // once a large block was freed: which side ran first then decided which
    // one paid fresh pages on every iteration (a third of the paste's time).
    // Fixed, both sides reuse their memory from the second iteration on.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    DescribeFloor("table/baseline splits the pasted text into rows of cell texts and keeps them, parses the date "
                  "and the number, computes each distinct day's decay powers once, applies the model and keeps "
                  "its twelve numbers per row; nothing checked, nothing formatted");
    SetRatioGoal("table/paste_to_model", 1.5);
    SetRatioGoal("table_sort/header_click", 3.0);
    SetRatioGoal("table_copy/copy_all", 1.5);
    return RunBenchmarksWithRatios(argc, argv);
}
