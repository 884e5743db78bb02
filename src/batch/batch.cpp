/*
 * Turns a CSV table of measurements into the same table with computed columns added, one row at a
 * time. BatchRun drives a run: Run peeks at the first bytes to settle the byte order mark, the
 * encoding and the delimiter, then reads the header into BatchTable, and then passes each record
 * through Decode, ReadRow and then ComputeRow or ErrorRow, and finally AppendRowCells.
 * BatchTable::ReadHeader must succeed before any row is read, because it fills the column index
 * and the list of added columns that every later step uses. Output gathers in m_out and leaves
 * through Flush when it grows large, when the run ends, and before each further block of a
 * streamed input is read.
 */
#include "batch/batch.h"

#include <cmath>
#include <cstring>

#include "batch/encoding.h"
#include "batch/messages.h"
#include "calc/calculation.h"
#include "calc/limit_date.h"
#include "calc/text_rules.h"
#include "calc/uncertainty.h"
#include "platform/system/system.h"

namespace tovela::batch {

namespace {

using tovela::IsoDateText;
using tovela::Trim;

// Used only to show a cell's text inside an error message; reserving two extra bytes lets the
// string be built with a single allocation.
std::string Quoted(std::string_view s)
{
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('"');
    q.append(s);
    q.push_back('"');
    return q;
}

// An empty string holds no byte at or above 0x80, so it counts as ASCII and the function returns
// true.
bool IsAscii(std::string_view s)
{
    // Eight bytes at a time: every cell of every row is checked.
    size_t i = 0;
    // Writing the bound as i + 8 <= size stops the loop before a partial word. With 11 bytes,
    // bytes 0–7 are tested as one word and bytes 8–10 by the loop after it.
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        // memcpy reads the eight bytes without needing the data to be aligned for a uint64_t.
        std::memcpy(&word, s.data() + i, 8);
        // The mask keeps the top bit of each of the eight bytes, so any byte of 0x80 or above
        // makes the word nonzero, whatever the byte order.
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

} // namespace

// Each check below stops at the first problem, so the order of the checks decides which reason the
// user sees when a header has several.
bool BatchTable::ReadHeader(const std::vector<std::string_view>& header, BatchMessage* stop)
{
    // Stores both texts of the message and returns false, so each check below is a single return.
    const auto fail = [&](std::string english, std::string japanese) {
        *stop = {std::move(english), std::move(japanese)};
        return false;
    };
    // A value of -1 marks a role with no column, which Has and Cell rely on. Resetting it lets the
    // same table read a new header.
    m_index.fill(-1);
    m_columnCount = header.size();
    for (size_t i = 0; i < header.size(); ++i) {
        const InputColumn c = FindInputColumn(header[i]);
        // A header cell with no known role is still copied to the output with its row cells, but
        // it is never read.
        if (c == InputColumn::Count) continue;
        const size_t k = static_cast<size_t>(c);
        if (m_index[k] >= 0) {
            const std::string name(NameOf(c).english);
            return fail("the column " + name + " is named twice in the header row",
                        "列 " + name + " が見出し行に2回あります");
        }
        // The position is kept as an int so that -1 can mean absent, and Cell turns it back into
        // an index.
        m_index[k] = static_cast<int>(i);
        // The header's own trimmed spelling is kept, so a cell error names the column as the user
        // wrote it.
        m_headerNames[k] = std::string(Trim(header[i]));
    }
    if (!Has(InputColumn::MeasurementDate)) {
        return fail("the required column measurement_date (測定日) is missing",
                    "必要な列 measurement_date (測定日) がありません");
    }
    // A table can hold total_bq and both nuclide columns at once; ReadRow then decides row by row
    // which side is used.
    const bool nuclides = Has(InputColumn::Cs137Bq) && Has(InputColumn::Cs134Bq);
    if (Has(InputColumn::Cs137Bq) != Has(InputColumn::Cs134Bq)) {
        return fail("cs137_bq and cs134_bq come only together",
                    "cs137_bq (137Cs量) と cs134_bq (134Cs量) は両方の列が必要です");
    }
    if (!Has(InputColumn::TotalBq) && !nuclides) {
        return fail("a measured value is needed: the column total_bq (総セシウム量), or cs137_bq and cs134_bq",
                    "測定値の列が必要です: total_bq (総セシウム量)、または cs137_bq と cs134_bq");
    }
    if (Has(InputColumn::Ratio137) != Has(InputColumn::Ratio134)) {
        return fail("ratio137 and ratio134 come only together",
                    "ratio137 (放出比率137Cs) と ratio134 (放出比率134Cs) は両方の列が必要です");
    }
    if (Has(InputColumn::UCs137Bq) != Has(InputColumn::UCs134Bq)) {
        return fail("u_cs137_bq and u_cs134_bq come only together", "u_cs137_bq と u_cs134_bq は両方の列が必要です");
    }
    // An uncertainty column without its measured value could never be used, so it stops the run
    // here rather than failing every row.
    if ((Has(InputColumn::UTotalBq) && !Has(InputColumn::TotalBq)) || (Has(InputColumn::UCs137Bq) && !nuclides)) {
        return fail("an uncertainty column needs the column of its measured value",
                    "標準不確かさの列には、その測定値の列が必要です");
    }
    // Without the column and without a default every row would fail alike.
    if (!Has(InputColumn::ReleaseDate) && !m_opt.release) {
        return fail("no release date: give a release_date (放出日) column, --release or --preset",
                    "放出日がありません: release_date (放出日) 列、--release または --preset で指定してください");
    }
    if (!Has(InputColumn::Ratio137) && !m_opt.ratio) {
        return fail("no release ratio: give ratio137 and ratio134 columns, --ratio or --preset",
                    "放出比率がありません: ratio137 と ratio134 の列、--ratio または --preset で指定してください");
    }
    // Either uncertainty column turns on the uncertainty outputs. The nuclide-only uncertainty
    // columns also need the nuclide columns.
    const bool uncertainty = Has(InputColumn::UTotalBq) || Has(InputColumn::UCs137Bq);
    m_added.clear();
    // The added columns come out in the order of the OutputColumn enumeration, filtered by group.
    // For example, a header with measurement_date, total_bq and u_total_bq and no --limit gets the
    // Always and Uncertainty groups only.
    for (int i = 0; i < static_cast<int>(OutputColumn::Count); ++i) {
        const auto c = static_cast<OutputColumn>(i);
        bool on = false;
        switch (GroupOf(c)) {
        case ColumnGroup::Always: on = true; break;
        case ColumnGroup::Nuclides: on = nuclides; break;
        case ColumnGroup::Limit: on = m_opt.limit.has_value(); break;
        case ColumnGroup::Uncertainty: on = uncertainty; break;
        case ColumnGroup::UncertaintyNuclides: on = uncertainty && nuclides; break;
        }
        if (on) m_added.push_back(c);
    }
    m_addedKinds.clear();
    // The kinds are kept parallel to m_added, so that AppendRowCells reads the kind of each cell
    // without looking it up every row.
    for (OutputColumn c : m_added) m_addedKinds.push_back(KindOf(c));
    return true;
}

std::string_view BatchTable::AddedName(OutputColumn c, Language l) const
{
    const ColumnName n = NameOf(c);
    return l == Language::Japanese ? n.japanese : n.english;
}

// A column the table lacks, or a row shorter than the header, reads as an empty cell rather than
// an error.
std::string_view BatchTable::Cell(const std::vector<std::string_view>& fields, InputColumn c) const
{
    const int i = m_index[static_cast<size_t>(c)];
    if (i < 0 || static_cast<size_t>(i) >= fields.size()) return {};
    return Trim(fields[static_cast<size_t>(i)]);
}

bool BatchTable::ReadDateCell(const std::vector<std::string_view>& fields, InputColumn c,
                              std::optional<DateFields>* date, BatchMessage* error) const
{
    const std::string_view text = Cell(fields, c);
    // An empty cell leaves the optional as it was and succeeds, so the caller's default from the
    // options applies. Only text that fails to parse is an error.
    if (text.empty()) return true;
    DateFields d{};
    if (!ParseDate(text, &d)) {
        const std::string& name = m_headerNames[static_cast<size_t>(c)];
        *error = {name + ": " + Quoted(text) + " is not a date (write 2011-03-12 or 2011/3/12)",
                  name + ": " + Quoted(text) + " は日付ではありません (2011-03-12 または 2011/3/12 の形で書いてください)"};
        return false;
    }
    *date = d;
    return true;
}

bool BatchTable::ReadNumberCell(const std::vector<std::string_view>& fields, InputColumn c,
                                std::optional<double>* value, BatchMessage* error) const
{
    const std::string_view text = Cell(fields, c);
    if (text.empty()) return true;
    double v = 0;
    const NumberText result = ParseNumber(text, &v);
    if (result != NumberText::Ok) {
        const std::string& name = m_headerNames[static_cast<size_t>(c)];
        // Text that is too large to be a number gets its own message, apart from text that is not
        // a number at all.
        if (result == NumberText::OutOfRange) {
            *error = Named(name, OutOfRangeMessage(text));
        } else {
            *error = {name + ": " + Quoted(text) + " is not a number", name + ": " + Quoted(text) + " は数値ではありません"};
        }
        return false;
    }
    *value = v;
    return true;
}

// The checks run in a fixed order (dates, ratio, measured values, uncertainties, then the order of
// the dates), and the first failure is the one reported. Clearing *in first keeps nothing from the
// previous row.
bool BatchTable::ReadRow(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const
{
    *in = RowInputs{};
    std::optional<DateFields> measure, release, calc;
    if (!ReadDateCell(fields, InputColumn::MeasurementDate, &measure, error)) return false;
    if (!measure) {
        const std::string& name = m_headerNames[static_cast<size_t>(InputColumn::MeasurementDate)];
        *error = {name + " is empty", name + " が空です"};
        return false;
    }
    if (!ReadDateCell(fields, InputColumn::ReleaseDate, &release, error)) return false;
    // A release date in the row takes precedence over --release or --preset.
    if (!release) release = m_opt.release;
    if (!release) {
        *error = {"no release date: give a release_date column, --release or --preset",
                  "放出日がありません: release_date (放出日) 列、--release または --preset で指定してください"};
        return false;
    }
    if (!ReadDateCell(fields, InputColumn::CalcDate, &calc, error)) return false;
    // The calculation date falls back to the options, and that value is always present, so calc
    // always holds a value below.
    if (!calc) calc = m_opt.calcDate;

    std::optional<double> r137, r134;
    if (!ReadNumberCell(fields, InputColumn::Ratio137, &r137, error)) return false;
    if (!ReadNumberCell(fields, InputColumn::Ratio134, &r134, error)) return false;
    // Each row is checked on its own: a row may fill both ratio cells or neither, and only an
    // empty pair falls back to --ratio.
    if (r137.has_value() != r134.has_value()) {
        *error = {"only one part of the release ratio is given: fill both ratio137 and ratio134",
                  "放出比率が片方しかありません: ratio137 と ratio134 の両方を書いてください"};
        return false;
    }
    if (r137) in->ratio = {*r137, *r134};
    else if (m_opt.ratio) in->ratio = *m_opt.ratio;
    else {
        *error = {"no release ratio: give ratio137 and ratio134 columns, --ratio or --preset",
                  "放出比率がありません: ratio137 と ratio134 の列、--ratio または --preset で指定してください"};
        return false;
    }

    std::optional<double> total, m137, m134;
    if (!ReadNumberCell(fields, InputColumn::TotalBq, &total, error)) return false;
    if (!ReadNumberCell(fields, InputColumn::Cs137Bq, &m137, error)) return false;
    if (!ReadNumberCell(fields, InputColumn::Cs134Bq, &m134, error)) return false;
    if (!ReadNumberCell(fields, InputColumn::UTotalBq, &in->uTotal, error)) return false;
    if (!ReadNumberCell(fields, InputColumn::UCs137Bq, &in->u137, error)) return false;
    if (!ReadNumberCell(fields, InputColumn::UCs134Bq, &in->u134, error)) return false;
    // Even when the header has both kinds of column, each row must fill exactly one side.
    if (total && (m137 || m134)) {
        *error = {"both a total and separate nuclides are given: fill either total_bq or cs137_bq and cs134_bq",
                  "総セシウム量と核種別の値の両方があります: total_bq か、cs137_bq と cs134_bq のどちらかにしてください"};
        return false;
    }
    if (!total && m137.has_value() != m134.has_value()) {
        *error = {"only one nuclide is given: fill both cs137_bq and cs134_bq",
                  "核種の値が片方しかありません: cs137_bq と cs134_bq の両方を書いてください"};
        return false;
    }
    if (!total && !m137) {
        *error = {"no measured value", "測定値がありません"};
        return false;
    }
    // The row's own cells decide the side: a row with total_bq uses the total even in a table that
    // also has nuclide columns.
    in->nuclides = !total;
    // An uncertainty must belong to the side this row measured, for example no u_total_bq on a row
    // of separate nuclides.
    if ((in->nuclides && in->uTotal) || (!in->nuclides && (in->u137 || in->u134))) {
        *error = {"the uncertainty given does not belong to the measured value of this row",
                  "この行の測定値に対応しない標準不確かさがあります"};
        return false;
    }
    if (in->u137.has_value() != in->u134.has_value()) {
        *error = {"only one uncertainty is given: fill both u_cs137_bq and u_cs134_bq",
                  "標準不確かさが片方しかありません: u_cs137_bq と u_cs134_bq の両方を書いてください"};
        return false;
    }
    for (const auto& u : {in->uTotal, in->u137, in->u134}) {
        if (u && *u < 0) {
            *error = {"a standard uncertainty cannot be negative", "標準不確かさは負にできません"};
            return false;
        }
    }
    // Both are real calendar dates, so their order is that of the fields.
    const auto key = [](const DateFields& d) { return (int64_t{d.year} * 16 + d.month) * 32 + d.day; };
    // The month fits in 16 slots and the day in 32, so the key orders dates as (year, month, day)
    // do. For 2011-03-12: (2011·16+3)·32+12 = 1029740. A measurement on the release day itself
    // passes.
    if (key(*measure) < key(*release)) {
        *error = {"the measurement date is before the release date", "測定日が放出日より前です"};
        return false;
    }
    in->measure = *measure;
    in->release = *release;
    in->calc = *calc;
    // The side that was not measured is stored as 0; nuclides tells ComputeRow which side to read.
    in->total = total.value_or(0);
    in->measured137 = m137.value_or(0);
    in->measured134 = m134.value_or(0);
    return true;
}

// Clears the row's cells, then turns the three dates into day numbers through the cache and takes
// the decay factors for the ratio and the two elapsed times. It applies them to the total or the
// two nuclides and fills the columns every row gets. The ratio check, the limit date and the
// uncertainties are filled only when the row or the options ask for them.
void BatchTable::ComputeRow(const RowInputs& in, DecayCache* cache, RowCells* cells) const
{
    RowCells& out = *cells;
    for (auto& c : out.cells) c = {};
    out.date.clear();
    out.error.clear();
    out.disagrees = false;
    const auto set = [&](OutputColumn c, double v) { out[c] = {true, v, {}}; };
    const auto word = [&](OutputColumn c, std::string_view w) { out[c] = {true, 0, w}; };

    const double dRelease = cache->DayNumber(in.release, 0);
    const double dMeasure = cache->DayNumber(in.measure, 1);
    const double dCalc = cache->DayNumber(in.calc, 2);
    // Both counts are days since release. A release on 2011-03-12 and a measurement on 2011-03-22
    // give tm = 10. tc is not compared with the release, so a calculation date before the release
    // gives a negative tc.
    const double tm = dMeasure - dRelease;
    const double tc = dCalc - dRelease;
    // The factors are referenced from the cache and are then shared by the result, the ratio check
    // and the uncertainty propagation below.
    const DecayFactors& f = cache->Get(in.ratio.part137, in.ratio.part134, tm, tc);
    const DecayResult r = in.nuclides ? ApplyMeasuredNuclides(f, in.measured137, in.measured134)
                                      : ApplyMeasuredTotal(f, in.total);
    set(OutputColumn::DaysToMeasurement, tm);
    set(OutputColumn::DaysToCalc, tc);
    set(OutputColumn::Ratio134Measurement, r.ratioMeasure);
    set(OutputColumn::Ratio134Calc, r.ratioForecast);
    set(OutputColumn::Cs137Measured, r.measured137);
    set(OutputColumn::Cs134Measured, r.measured134);
    set(OutputColumn::Cs137Release, r.release137);
    set(OutputColumn::Cs134Release, r.release134);
    set(OutputColumn::TotalRelease, r.releaseTotal);
    set(OutputColumn::Cs137Calc, r.forecast137);
    set(OutputColumn::Cs134Calc, r.forecast134);
    set(OutputColumn::TotalCalc, r.forecastTotal);

    // NaN stands for "no ratio uncertainty" when the row gives no nuclide uncertainties;
    // CheckMeasuredRatio takes it either way.
    const double uRatio =
        in.nuclides && in.u137 ? RatioUncertainty(in.measured137, in.measured134, *in.u137, *in.u134) : std::nan("");
    if (in.nuclides) {
        const RatioCheck c = CheckMeasuredRatio(r, m_opt.tolerancePercent, uRatio);
        set(OutputColumn::Ratio134Observed, c.observed);
        set(OutputColumn::Ratio134Predicted, c.predicted);
        set(OutputColumn::RatioDifference, c.differencePercent);
        set(OutputColumn::RatioReleaseImplied, c.impliedRelease134);
        const Language l = m_opt.headers;
        // Only an explicit Disagree marks the row; an Undefined verdict leaves disagrees false.
        out.disagrees = c.verdict == RatioVerdict::Disagree;
        word(OutputColumn::RatioFlag, c.verdict == RatioVerdict::Undefined ? std::string_view(kUndefinedValueText)
                                      : c.verdict == RatioVerdict::Agree   ? Pick(l, "ok", "一致")
                                                                           : Pick(l, "disagree", "不一致"));
    }
    if (m_opt.limit) {
        // The search starts from the whole days to the measurement, tm cut toward zero. The day it
        // returns counts from the release, so adding the release's day number gives a calendar
        // day.
        const LimitSearch s = FirstDayBelow(r.release137, r.release134, static_cast<int64_t>(tm), *m_opt.limit);
        if (s.outcome == LimitOutcome::Found) {
            const int64_t day = static_cast<int64_t>(dRelease) + s.day;
            // A day past 9999-12-31 cannot be written as a date, so the cell takes the constant
            // text instead.
            if (day > static_cast<int64_t>(DayNumberFromDate(9999, 12, 31))) {
                word(OutputColumn::BelowLimitDate, kAfterLastDateText);
            } else {
                out.date = IsoDateText(DateFromDayNumber(day));
                // The cell is marked filled with no word. The writers print out.date for this
                // column whenever it is not empty.
                word(OutputColumn::BelowLimitDate, {});
            }
        } else if (s.outcome == LimitOutcome::Never) {
            word(OutputColumn::BelowLimitDate, Pick(m_opt.headers, "never", "なし"));
        } else {
            word(OutputColumn::BelowLimitDate, kUndefinedValueText);
        }
    }
    // Uncertainties are propagated only for the side the row measured: the nuclide pair or the
    // total.
    if (in.nuclides ? in.u137.has_value() : in.uTotal.has_value()) {
        const ActivityUncertainties u =
            in.nuclides ? PropagateNuclideUncertainties(f, *in.u137, *in.u134) : PropagateTotalUncertainty(f, *in.uTotal);
        set(OutputColumn::UCs137Measured, u.measured137);
        set(OutputColumn::UCs134Measured, u.measured134);
        set(OutputColumn::UCs137Release, u.release137);
        set(OutputColumn::UCs134Release, u.release134);
        set(OutputColumn::UTotalRelease, u.releaseTotal);
        set(OutputColumn::UCs137Calc, u.forecast137);
        set(OutputColumn::UCs134Calc, u.forecast134);
        set(OutputColumn::UTotalCalc, u.forecastTotal);
        // uRatio is a number here, because u137 being present means RatioUncertainty ran above.
        if (in.nuclides) set(OutputColumn::URatio134Observed, uRatio);
    }
}

// The message text is copied into the row, because the cell's view must outlive the BatchMessage.
// The error cell is marked filled, and the writers take its text from cells->error.
void BatchTable::ErrorRow(const BatchMessage& error, RowCells* cells) const
{
    for (auto& c : cells->cells) c = {};
    cells->date.clear();
    cells->disagrees = false;
    cells->error = std::string(error.In(m_opt.headers));
    (*cells)[OutputColumn::Error] = {true, 0, {}};
}

void BatchTable::AppendCell(std::string* out, const RowCells& cells, OutputColumn c) const
{
    AppendCell(out, cells, c, KindOf(c));
}

// A cell that is not filled writes nothing, so it leaves an empty field between two delimiters.
// Numbers take the shortest round-trip text under Full, else 2 decimals for days and 4 for other
// numbers.
void BatchTable::AppendCell(std::string* out, const RowCells& cells, OutputColumn c, CellKind kind) const
{
    const RowCells::Cell& cell = cells[c];
    if (!cell.filled) return;
    switch (kind) {
    case CellKind::Days:
    case CellKind::Number:
        if (m_opt.precision == Precision::Full) AppendShortest(out, cell.value);
        else AppendFixed(out, cell.value, kind == CellKind::Days ? 2 : 4);
        break;
    case CellKind::Text:
        if (c == OutputColumn::Error) out->append(cells.error);
        else if (c == OutputColumn::BelowLimitDate && !cells.date.empty()) out->append(cells.date);
        else out->append(cell.text);
        break;
    }
}

// Every name is preceded by the delimiter, because the input header cells are written before
// these.
void BatchTable::AppendHeaderCells(std::string* out, char delimiter) const
{
    for (OutputColumn c : m_added) {
        out->push_back(delimiter);
        AppendCsvField(out, AddedName(c, m_opt.headers), delimiter);
    }
}

// Fixed-precision numbers are written straight into the stack buffer. Anything else, or a number
// WriteFixed declines, goes out through AppendCell after the buffer is flushed, so the bytes keep
// their order.
void BatchTable::AppendRowCells(std::string* out, const RowCells& cells, char delimiter) const
{
    // The cells gather here and join the output in one piece: a row's
    // numbers are most of what the tool writes.
    char row[1024];
    char* p = row;
    const auto spill = [&] {
        out->append(row, static_cast<size_t>(p - row));
        p = row;
    };
    for (size_t i = 0; i < m_added.size(); ++i) {
        const OutputColumn c = m_added[i];
        const CellKind kind = m_addedKinds[i];
        // Before each cell there must be room for one delimiter and the longest fixed text;
        // otherwise the buffer is emptied into out first, so WriteFixed never writes past its end.
        if (p + 1 + kFixedTextMax > row + sizeof row) spill();
        *p++ = delimiter;
        if (c == OutputColumn::Error) {
            // Only messages can hold a separator or a quote.
            spill();
            AppendCsvField(out, cells.error, delimiter);
            continue;
        }
        const RowCells::Cell& cell = cells[c];
        if (!cell.filled) continue;
        if (kind != CellKind::Text && m_opt.precision == Precision::Window) {
            // A null return means WriteFixed did not write this value, and the cell falls through
            // to AppendCell under the same precision.
            if (char* end = WriteFixed(p, cell.value, kind == CellKind::Days ? 2 : 4)) {
                p = end;
                continue;
            }
        }
        // The gathered bytes must reach out before AppendCell appends to it directly.
        spill();
        AppendCell(out, cells, c, kind);
    }
    // The last cells are still in the buffer when the loop ends.
    spill();
}

namespace {

// Holds the state of one run: the options and sinks by reference, so the caller's objects must
// outlive it, plus buffers that are reused from row to row.
class BatchRun {
public:
    BatchRun(const BatchOptions& options, const BatchSinks& sinks) : m_opt(options), m_sinks(sinks), m_table(options) {}
    BatchSummary Run(CsvReader* reader);
    // Sends what is written so far; false once the output failed.
    bool Flush();

private:
    bool Stop(const BatchMessage& message);
    bool Decode(const CsvRecord& record, BatchMessage* error);
    void WriteRow(const CsvRecord& record);

    const BatchOptions& m_opt;
    const BatchSinks& m_sinks;
    // BatchTable keeps its own copy of the options, while BatchRun reads the caller's copy for the
    // messages and limits.
    BatchTable m_table;
    DecayCache m_cache;
    InputEncoding m_encoding = InputEncoding::Utf8;
    char m_delimiter = ',';
    std::string m_out;
    std::vector<std::string_view> m_fields;   // the record's cells in UTF-8
    // The vector only ever grows, so its strings keep their capacity between rows. The views in
    // m_fields point into it, so they stay valid only until the next Decode.
    std::vector<std::string> m_converted;     // storage for cells converted from code page 932
    RowInputs m_inputs;
    RowCells m_cells;
    BatchSummary m_summary;
    // The number of row errors printed so far; Run compares it with badRows to report how many
    // were left out.
    int64_t m_rowMessages = 0;
};

// Every caller returns right after this call; the status it sets is what makes the run's summary
// report a stop.
bool BatchRun::Stop(const BatchMessage& message)
{
    m_sinks.message("tovela-batch: " + std::string(message.In(m_opt.messages)));
    m_summary.status = kExitStopped;
    return false;
}

// Once a write has failed, later output is dropped but still cleared, so m_out does not grow
// without bound, and every later call returns false.
bool BatchRun::Flush()
{
    if (!m_out.empty() && !m_summary.writeFailed) {
        if (!m_sinks.write(m_out)) m_summary.writeFailed = true;
    }
    m_out.clear();
    return !m_summary.writeFailed;
}

// The record's cells as UTF-8 in m_fields; false when a cell holds bytes
// of neither the table's encoding. The cells are then kept as they came.
bool BatchRun::Decode(const CsvRecord& record, BatchMessage* error)
{
    // The fields start as views into the record. On the UTF-8 path they stay that way, even when
    // validation fails.
    m_fields.assign(record.fields.begin(), record.fields.end());
    bool ok = true;
    if (m_encoding == InputEncoding::Utf8) {
        for (std::string_view f : m_fields) {
            // The word-wise ASCII test comes first, so most cells skip the full UTF-8 check.
            if (!IsAscii(f) && !tovela::sys::IsValidUtf8(f)) ok = false;
        }
        if (!ok) {
            *error = {"the row holds bytes that are not UTF-8 (its cells are kept as they are)",
                      "この行には UTF-8 でないバイトがあります (欄はそのまま残します)"};
        }
        return ok;
    }
    if (m_converted.size() < m_fields.size()) m_converted.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (IsAscii(m_fields[i])) continue;
        // When the exact conversion fails, the lossy conversion still gives the row text to copy
        // through, and the row is marked as failed.
        if (!tovela::sys::Cp932ToUtf8Exact(m_fields[i], &m_converted[i])) {
            ok = false;
            m_converted[i] = tovela::sys::Cp932ToUtf8(m_fields[i]);
        }
        // From here the field views the converted string, not the record.
        m_fields[i] = m_converted[i];
    }
    if (!ok) {
        *error = {"the row holds bytes that are not Shift-JIS (code page 932)",
                  "この行には Shift-JIS (コードページ 932) でないバイトがあります"};
    }
    return ok;
}

// A row's error is chosen in this order: bad bytes, then a quote error from the CSV reader, then a
// wrong field count, then the ReadRow checks. The row is written in every case, with the error
// cell filled when it fails.
void BatchRun::WriteRow(const CsvRecord& record)
{
    BatchMessage error;
    bool ok = Decode(record, &error);
    if (ok && record.error == CsvError::UnclosedQuote) {
        error = {"a quoted field is not closed", "引用符で始まる欄が閉じていません"};
        ok = false;
    } else if (ok && record.error == CsvError::TextAfterQuote) {
        error = {"text after the closing quote of a field", "欄の閉じ引用符の後に文字があります"};
        ok = false;
    }
    const size_t columns = m_table.InputColumnCount();
    // A row whose field count differs from the header's is an error, yet its cells are still
    // written below, aligned to the header.
    if (ok && m_fields.size() != columns) {
        const std::string n = std::to_string(m_fields.size());
        const std::string m = std::to_string(columns);
        error = {"the row has " + n + " fields, the header row " + m, "この行の欄は " + n + " 個、見出し行は " + m + " 個です"};
        ok = false;
    }
    ok = ok && m_table.ReadRow(m_fields, &m_inputs, &error);
    if (ok) m_table.ComputeRow(m_inputs, &m_cache, &m_cells);
    else m_table.ErrorRow(error, &m_cells);

    // The input cells under the header's columns, the added cells, then any
    // cells beyond the header's count, so that nothing is lost and every
    // column stays in place.
    for (size_t i = 0; i < columns; ++i) {
        if (i > 0) m_out.push_back(m_delimiter);
        // A short row leaves empty fields under its missing columns, so the added cells still
        // start at the same column.
        if (i < m_fields.size()) AppendCsvField(&m_out, m_fields[i], m_delimiter);
    }
    m_table.AppendRowCells(&m_out, m_cells, m_delimiter);
    // Cells beyond the header's count follow the added cells, so none of the input is dropped.
    for (size_t i = columns; i < m_fields.size(); ++i) {
        m_out.push_back(m_delimiter);
        AppendCsvField(&m_out, m_fields[i], m_delimiter);
    }
    m_out.push_back('\n');

    ++m_summary.rows;
    if (!ok) {
        ++m_summary.badRows;
        // Only the first rowMessageLimit row errors are printed, each with its line number from
        // the reader; the rest are summed up after the loop.
        if (m_rowMessages < m_opt.rowMessageLimit) {
            ++m_rowMessages;
            const std::string line = std::to_string(record.line);
            m_sinks.message(m_opt.messages == Language::Japanese
                                ? "tovela-batch: " + line + " 行目: " + error.japanese
                                : "tovela-batch: line " + line + ": " + error.english);
        }
    }
}

BatchSummary BatchRun::Run(CsvReader* reader)
{
    // The same peek serves the byte order mark, the encoding guess and the delimiter, all before
    // any record is read.
    std::string_view prefix = reader->Peek(kDetectionPrefix);
    if (reader->Failed()) {
        m_summary.readError = reader->SourceError();
        return m_summary;
    }
    // The same bytes decide whether the table came in one piece or many.
    const bool whole = reader->AtEnd() && prefix.size() <= kDetectionPrefix;
    // Peek may hand back more than was asked for; only the first kDetectionPrefix bytes decide the
    // encoding and the delimiter.
    prefix = prefix.substr(0, kDetectionPrefix);
    bool bom = m_opt.byteOrderMark;
    if (prefix.substr(0, 3) == "\xEF\xBB\xBF") {
        // A mark says UTF-8, and the output keeps it for the spreadsheet
        // that will read it back.
        reader->Skip(3);
        // The delimiter detection below must see the header's text without the mark, which has
        // already been skipped in the reader.
        prefix.remove_prefix(3);
        bom = true;
        m_encoding = InputEncoding::Utf8;
    } else {
        const EncodingGuess guess = DetectEncoding(prefix, whole);
        // An input of neither encoding stops the run before any output is written.
        if (guess.encoding == InputEncoding::Neither) {
            const std::string line = std::to_string(guess.badLine);
            Stop({"line " + line + ": the input is neither UTF-8 nor Shift-JIS (code page 932)",
                  line + " 行目: 入力が UTF-8 でも Shift-JIS (コードページ 932) でもありません"});
            return m_summary;
        }
        m_encoding = guess.encoding;
    }
    m_delimiter = DetectDelimiter(prefix);
    // The reader was built with ',' and is switched to the detected delimiter before the first
    // record is split.
    reader->SetDelimiter(m_delimiter);

    CsvRecord record;
    // With no first record, a read failure is told apart from an input that is simply empty.
    if (!reader->Next(&record)) {
        if (reader->Failed()) m_summary.readError = reader->SourceError();
        else Stop({"the input is empty: a header row with the column names is needed",
                   "入力が空です: 列の名前を書いた見出し行が必要です"});
        return m_summary;
    }
    // A quote error in the header stops the whole run, whereas the same error in a data row only
    // marks that row.
    if (record.error != CsvError::None) {
        const std::string line = std::to_string(record.line);
        Stop(record.error == CsvError::UnclosedQuote
                 ? BatchMessage{"line " + line + ": the header row has an unclosed quote",
                                line + " 行目: 見出し行の引用符が閉じていません"}
                 : BatchMessage{"line " + line + ": the header row has text after a closing quote",
                                line + " 行目: 見出し行の閉じ引用符の後に文字があります"});
        return m_summary;
    }
    BatchMessage error;
    // The result is not checked: a header with bad bytes goes on with whatever text Decode left in
    // m_fields.
    Decode(record, &error);
    BatchMessage stop;
    if (!m_table.ReadHeader(m_fields, &stop)) {
        Stop(stop);
        return m_summary;
    }

    // The reserve is larger than the flush threshold of four prefixes, so the buffer seldom
    // reallocates between flushes.
    m_out.reserve(kDetectionPrefix * 5);
    if (bom) m_out.append("\xEF\xBB\xBF");
    AppendCsvCells(&m_out, m_fields, m_delimiter);
    m_table.AppendHeaderCells(&m_out, m_delimiter);
    m_out.push_back('\n');

    while (reader->Next(&record)) {
        WriteRow(record);
        // The buffer is flushed at 256 KiB (4 × 64 KiB). A failed write ends the loop, so no more
        // input is read.
        if (m_out.size() >= kDetectionPrefix * 4 && !Flush()) break;
        // WriteRow has already counted the row, so the test is true at row 4096, 8192 and so on,
        // never at row 0.
        if ((m_summary.rows & 4095) == 0 && m_sinks.progress) m_sinks.progress(m_summary.rows, m_summary.badRows);
    }
    // Rows computed before a read error are still sent, but the run ends as stopped.
    if (reader->Failed()) {
        Flush();
        m_summary.readError = reader->SourceError();
        m_summary.status = kExitStopped;
        return m_summary;
    }
    // For example, 150 bad rows with a limit of 100 printed gives the line "and 50 more rows with
    // errors".
    if (m_summary.badRows > m_rowMessages) {
        const std::string more = GroupedCount(m_summary.badRows - m_rowMessages);
        m_sinks.message(m_opt.messages == Language::Japanese
                            ? "tovela-batch: … ほか " + more + " 行にエラーがあります"
                            : "tovela-batch: … and " + more + " more rows with errors");
    }
    // A failed final write turns the run into a stop, even when every row was correct.
    if (!Flush()) {
        m_summary.status = kExitStopped;
        return m_summary;
    }
    m_summary.status = m_summary.badRows > 0 ? kExitBadRows : kExitOk;
    return m_summary;
}

} // namespace

// Each block is read only after the output so far has gone out. After a failed write the wrapper
// returns 0 without calling source. The ',' is replaced in Run once the delimiter is detected.
BatchSummary RunBatch(CsvReader::Source source, const BatchOptions& options, const BatchSinks& sinks, SourceKind kind)
{
    BatchRun run(options, sinks);
    // What is computed leaves before the next block is awaited, so the tool
    // works as a filter in a pipe.
    CsvReader reader(
        [&](char* buffer, size_t size) -> long {
            if (!run.Flush()) return 0;
            return source(buffer, size);
        },
        ',');
    // The reader is told whether its source is a stream, which may deliver data in pauses.
    reader.SetSourcePauses(kind == SourceKind::Stream);
    return run.Run(&reader);
}

// With the whole input in memory, no flush happens between reads; output leaves at the thresholds
// in Run and at the end.
BatchSummary RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks)
{
    BatchRun run(options, sinks);
    CsvReader reader(input, ',');
    return run.Run(&reader);
}

} // namespace tovela::batch
