// The row computation: a header read into the table's shape, a row's cells
// read and checked, and its added cells computed (or its error row).
#include <cmath>

#include "batch/batch.h"
#include "batch/messages.h"
#include "calc/calculation.h"
#include "calc/limit_date.h"
#include "calc/text_rules.h"
#include "calc/uncertainty.h"

namespace tovela::batch {

namespace {

using tovela::IsoDateText;
using tovela::Trim;

// `name: "text" ` and the reason the cell was refused.
BatchMessage CellError(const std::string& name, std::string_view text, const CellRefusal& why)
{
    return Named(name, ValueMessage(text, why));
}

// A cell of the column `name` read by `read` (text, value, why): an empty
// cell gives no value and no error.
template <class T, class Read>
bool ReadCellWith(std::string_view text, const std::string& name, std::optional<T>* value, BatchMessage* error,
                  const Read& read)
{
    // An empty cell returns true and leaves the optional as the caller passed it, so the caller
    // decides what absence means: a required cell becomes an error and an optional one falls back
    // to a default.
    if (text.empty()) return true;
    T v{};
    CellRefusal why;
    if (!read(text, &v, &why)) {
        *error = CellError(name, text, why);
        // On a refusal the optional is left untouched, and the message names the column together
        // with the raw cell text.
        return false;
    }
    *value = v;
    return true;
}

}  // namespace

bool BatchTable::ReadHeader(const std::vector<std::string_view>& header, BatchMessage* stop)
{
    const auto fail = [&](std::string english, std::string japanese) {
        *stop = {std::move(english), std::move(japanese)};
        return false;
    };
    // The column roles must be assigned first, because every Has() check below reads the positions
    // that AssignRoles records.
    if (!AssignRoles(header, stop)) return false;
    if (!Has(InputColumn::MeasurementDate)) {
        // Before giving the generic message, it looks for a header recognised as a sampling date.
        // The first such header produces a specific hint that names that column for --date-column.
        for (std::string_view h : header) {
            if (!MatchHeader(h).samplingDate) continue;
            const std::string name(Trim(h));
            return fail("the measurement date is missing: " + name +
                            " is a sampling date, not a measurement date (to use it anyway, give --date-column " +
                            name + ")",
                        "測定日の列がありません: " + name +
                            " は採取の日付で、測定日ではありません (この列を使うには --date-column " + name +
                            " を指定してください)");
        }
        return fail("the required column measurement_date (測定日) is missing",
                    "必要な列 measurement_date (測定日) がありません");
    }
    // A row can be computed from the nuclide pair only when both columns exist. The next check
    // rejects a header that has only one of them.
    const bool nuclides = Has(InputColumn::Cs137Bq) && Has(InputColumn::Cs134Bq);
    if (Has(InputColumn::Cs137Bq) != Has(InputColumn::Cs134Bq)) {
        return fail("cs137_bq and cs134_bq come only together",
                    "cs137_bq (137Cs量) と cs134_bq (134Cs量) は両方の列が必要です");
    }
    if (!ReadUnits(header, stop)) return false;
    // When both the nuclide pair and total_bq are present, the total is redundant. The flag turns
    // on the TotalCheck output group and FillTotalCheck for every row.
    m_totalChecked = nuclides && Has(InputColumn::TotalBq);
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
    // An uncertainty column without its measured column could never be used by any row, so the
    // header itself is refused.
    if ((Has(InputColumn::UTotalBq) && !Has(InputColumn::TotalBq)) || (Has(InputColumn::UCs137Bq) && !nuclides)) {
        return fail("an uncertainty column needs the column of its measured value",
                    "標準不確かさの列には、その測定値の列が必要です");
    }
    // Without the column and without a default every row would fail alike.
    if (!Has(InputColumn::ReleaseDate) && !m_opt.release) {
        *stop = NoReleaseDateMessage();
        return false;
    }
    if (!Has(InputColumn::Ratio137) && !m_opt.ratio) {
        *stop = NoReleaseRatioMessage();
        return false;
    }
    // Reached only after every header check passes, so the added columns always reflect a header
    // that rows can be computed from.
    ChooseAddedColumns(nuclides);
    return true;
}

void BatchTable::ChooseAddedColumns(bool nuclides)
{
    // One flag covers both uncertainty forms. The nuclide-only uncertainty outputs additionally
    // need the nuclide pair.
    const bool uncertainty = Has(InputColumn::UTotalBq) || Has(InputColumn::UCs137Bq);
    m_added.clear();
    // Walks OutputColumn in enum order, so m_added, and with it the output header and every row,
    // keep that order whatever the input columns are.
    for (int i = 0; i < static_cast<int>(OutputColumn::Count); ++i) {
        const auto c = static_cast<OutputColumn>(i);
        bool on = false;
        switch (GroupOf(c)) {
        case ColumnGroup::Always: on = true; break;
        case ColumnGroup::Nuclides: on = nuclides; break;
        case ColumnGroup::Limit: on = m_opt.limit.has_value(); break;
        case ColumnGroup::Uncertainty: on = uncertainty; break;
        case ColumnGroup::UncertaintyNuclides: on = uncertainty && nuclides; break;
        case ColumnGroup::TotalCheck: on = m_totalChecked; break;
        case ColumnGroup::NdAs: on = m_opt.ndAs.has_value(); break;
        }
        if (on) m_added.push_back(c);
    }
    m_addedKinds.clear();
    m_addedDecimals.clear();
    m_mayStayEmpty.clear();
    for (OutputColumn c : m_added) {
        const CellKind kind = KindOf(c);
        m_addedKinds.push_back(kind);
        // Under Window precision, Days cells get 2 decimals and other number cells get 4. A 0
        // means the cell is not in fixed form (text, or Full precision), so the writer takes its
        // general path.
        const bool fixed = kind != CellKind::Text && m_opt.precision == Precision::Window;
        m_addedDecimals.push_back(fixed ? (kind == CellKind::Days ? 2 : 4) : 0);
        if (c > OutputColumn::TotalCalc) m_mayStayEmpty.push_back(c);  // ComputeRow fills those up to it
    }
}

std::string BatchTable::AddedName(OutputColumn c, Language l) const
{
    const ColumnName n = NameOf(c);
    std::string name(l == Language::Japanese ? n.japanese : n.english);
    // The unit is added only to activity columns and only when one is known. With a unit of Bq/kg
    // the English name ends in " (Bq/kg)" and the Japanese name in " [Bq/kg]".
    if (!m_unit.empty() && IsActivity(c)) name += l == Language::Japanese ? " [" + m_unit + "]" : " (" + m_unit + ")";
    return name;
}

std::string_view BatchTable::Cell(const std::vector<std::string_view>& fields, InputColumn c) const
{
    // A negative index marks a column the header does not have.
    const int i = m_index[static_cast<size_t>(c)];
    // A field past the end of a short row reads as empty, which the cell readers treat as no value
    // rather than as an error.
    if (i < 0 || static_cast<size_t>(i) >= fields.size()) return {};
    return Trim(fields[static_cast<size_t>(i)]);
}

bool BatchTable::ReadDateCell(const std::vector<std::string_view>& fields, InputColumn c,
                              std::optional<DateFields>* date, BatchMessage* error) const
{
    // Messages quote the column name as the header wrote it, not the canonical name.
    return ReadCellWith(Cell(fields, c), m_headerNames[static_cast<size_t>(c)], date, error,
                        [](std::string_view t, DateFields* d, CellRefusal* why) { return ParseDate(t, d, why); });
}

bool BatchTable::ReadNumberCell(const std::vector<std::string_view>& fields, InputColumn c,
                                std::optional<double>* value, BatchMessage* error) const
{
    return ReadCellWith(
        Cell(fields, c), m_headerNames[static_cast<size_t>(c)], value, error,
        [](std::string_view t, double* v, CellRefusal* why) { return ParseNumber(t, v, why) == NumberText::Ok; });
}

bool BatchTable::ReadMeasuredCell(const std::vector<std::string_view>& fields, InputColumn c,
                                  std::optional<Measured>* value, BatchMessage* error) const
{
    return ReadCellWith(Cell(fields, c), m_headerNames[static_cast<size_t>(c)], value, error,
                        [this](std::string_view t, Measured* m, CellRefusal* why) {
                            return ParseMeasured(t, m_unit, m, why) == NumberText::Ok;
                        });
}

bool BatchTable::ReadRow(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const
{
    *in = RowInputs{};
    // The steps run in order and the first failure becomes the row's error. CheckUncertainty must
    // come after ReadMeasurement because it reads the nuclides flag and uncertainties that step
    // fills in.
    if (!ReadDates(fields, in, error) || !ReadRatio(fields, in, error) || !ReadMeasurement(fields, in, error) ||
        !CheckUncertainty(*in, error))
        return false;
    // Both are real calendar dates, so their order is that of the fields.
    const auto key = [](const DateFields& d) { return (int64_t{d.year} * 16 + d.month) * 32 + d.day; };
    // Equal keys pass: a measurement on the release day itself is accepted.
    if (key(in->measure) < key(in->release)) {
        *error = {"the measurement date is before the release date", "測定日が放出日より前です"};
        return false;
    }
    return true;
}

bool BatchTable::ReadDates(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const
{
    std::optional<DateFields> measure, release, calc;
    // The measurement date is the one date every row must carry. An empty cell is an error, not a
    // fallback.
    if (!ReadDateCell(fields, InputColumn::MeasurementDate, &measure, error)) return false;
    if (!measure) {
        const std::string& name = m_headerNames[static_cast<size_t>(InputColumn::MeasurementDate)];
        *error = {name + " is empty", name + " が空です"};
        return false;
    }
    if (Has(InputColumn::ReleaseDate) && !ReadDateCell(fields, InputColumn::ReleaseDate, &release, error)) return false;
    // An empty release cell falls back to the --release default. ReadHeader already refused a
    // header with neither a column nor a default, so the error below comes only from an empty cell
    // with no default.
    if (!release) release = m_opt.release;
    if (!release) {
        *error = NoReleaseDateMessage();
        return false;
    }
    if (Has(InputColumn::CalcDate) && !ReadDateCell(fields, InputColumn::CalcDate, &calc, error)) return false;
    in->measure = *measure;
    in->release = *release;
    // An empty or absent calculation date takes the default from the options.
    in->calc = calc.value_or(m_opt.calcDate);
    return true;
}

bool BatchTable::ReadRatio(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const
{
    std::optional<double> r137, r134;
    if (Has(InputColumn::Ratio137) && !ReadNumberCell(fields, InputColumn::Ratio137, &r137, error)) return false;
    if (Has(InputColumn::Ratio134) && !ReadNumberCell(fields, InputColumn::Ratio134, &r134, error)) return false;
    // Each row must fill both ratio cells or neither. Two empty cells fall back to the default
    // ratio.
    if (r137.has_value() != r134.has_value()) {
        *error = {"only one part of the release ratio is given: fill both ratio137 and ratio134",
                  "放出比率が片方しかありません: ratio137 と ratio134 の両方を書いてください"};
        return false;
    }
    // A row's own ratio takes precedence over the default.
    if (r137) in->ratio = {*r137, *r134};
    else if (m_opt.ratio) in->ratio = *m_opt.ratio;
    else {
        *error = NoReleaseRatioMessage();
        return false;
    }
    return true;
}

bool BatchTable::CheckUncertainty(const RowInputs& in, BatchMessage* error)
{
    // Nuclide rows may carry only u137 and u134, and total rows only uTotal. An uncertainty on the
    // other kind is refused rather than ignored.
    if ((in.nuclides && in.uTotal) || (!in.nuclides && (in.u137 || in.u134))) {
        *error = {"the uncertainty given does not belong to the measured value of this row",
                  "この行の測定値に対応しない標準不確かさがあります"};
        return false;
    }
    if (in.u137.has_value() != in.u134.has_value()) {
        *error = {"only one uncertainty is given: fill both u_cs137_bq and u_cs134_bq",
                  "標準不確かさが片方しかありません: u_cs137_bq と u_cs134_bq の両方を書いてください"};
        return false;
    }
    // Zero is allowed; only a negative value is refused.
    for (const auto& u : {in.uTotal, in.u137, in.u134}) {
        if (u && *u < 0) {
            *error = {"a standard uncertainty cannot be negative", "標準不確かさは負にできません"};
            return false;
        }
    }
    return true;
}

void BatchTable::ComputeRow(const RowInputs& in, DecayCache* cache, RowCells* cells) const
{
    RowCells& out = *cells;
    // Only the added cells a row may leave empty: the twelve set below
    // unconditionally, and no cell outside the added columns, are ever read.
    for (OutputColumn c : m_mayStayEmpty) out[c].filled = false;
    // RowCells is reused from row to row, so the texts and the disagreement flag left by the
    // previous row are reset here.
    out.date.clear();
    out.error.clear();
    out.censored.clear();
    out.disagrees = false;
    const auto set = [&](OutputColumn c, double v) { out[c] = {true, v, {}}; };

    // Elapsed times are counted from the release. For example, a release at day number 100 and a
    // measurement at 130 give tm = 30.
    const double dRelease = cache->DayNumber(in.release, 0);
    const double dMeasure = cache->DayNumber(in.measure, 1);
    const double dCalc = cache->DayNumber(in.calc, 2);
    const double tm = dMeasure - dRelease;
    const double tc = dCalc - dRelease;
    // The decay factors depend only on the ratio and the two elapsed times, and are taken from the
    // cache.
    const DecayFactors& f = cache->Get(in.ratio.part137, in.ratio.part134, tm, tc);
    const DecayResult r =
        in.nuclides ? ApplyMeasuredNuclides(f, in.measured137, in.measured134) : ApplyMeasuredTotal(f, in.total);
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

    // NaN marks the absence of a ratio uncertainty when the row has no nuclide uncertainties.
    // FillRatioCheck receives it either way.
    const double uRatio =
        in.nuclides && in.u137 ? RatioUncertainty(in.measured137, in.measured134, *in.u137, *in.u134) : std::nan("");
    if (in.nuclides) FillRatioCheck(in, r, uRatio, &out);
    if (m_totalChecked) FillTotalCheck(in, &out);
    if (m_opt.ndAs) FillCensoredNames(in, &out);
    if (m_opt.limit) FillBelowLimit(in, f, r, tm, dRelease, &out);
    // A censored row without --nd-as returns before FillUncertainties, so its uncertainty cells
    // stay unfilled for this row.
    if (in.Censored() && !m_opt.ndAs) {
        // An uncertainty of a bound says nothing; the bounds say it all.
        MarkBounds(in, f, &out);
        return;
    }
    // CheckUncertainty already guaranteed that the uncertainty present matches the row's kind, so
    // the dereferences inside FillUncertainties are covered by this test.
    if (in.nuclides ? in.u137.has_value() : in.uTotal.has_value()) FillUncertainties(in, f, uRatio, &out);
}

void BatchTable::FillBelowLimit(const RowInputs& in, const DecayFactors& f, const DecayResult& r, double tm,
                                double dRelease, RowCells* cells) const
{
    // Decided on the upper bound of each input, whatever is written.
    const bool unknown = in.kindTotal == Measured::Kind::NotDetected || in.kind137 == Measured::Kind::NotDetected ||
                         in.kind134 == Measured::Kind::NotDetected;
    // Any not-detected input makes the limit date undecidable, so the cell gets the not_checked
    // word in the chosen language instead of a date.
    if (unknown) (*cells)[OutputColumn::BelowLimitDate] = {true, 0, Pick(m_opt.headers, "not_checked", "判定不能")};
    else if (!in.Censored() || !m_opt.ndAs) FillLimitDate(r, tm, dRelease, cells);
    else {
        // With --nd-as on a censored row, the date is computed again from the upper bounds, so it
        // is never earlier than any value the row allows.
        const DecayResult upper =
            in.nuclides ? ApplyMeasuredNuclides(f, in.upper137, in.upper134) : ApplyMeasuredTotal(f, in.upperTotal);
        FillLimitDate(upper, tm, dRelease, cells);
    }
}

void BatchTable::FillUncertainties(const RowInputs& in, const DecayFactors& f, double uRatio, RowCells* cells) const
{
    RowCells& out = *cells;
    const auto set = [&](OutputColumn c, double v) { out[c] = {true, v, {}}; };
    // The uncertainties go through the same factors as the values, so each uncertainty cell pairs
    // with the value cell of the same name.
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
    if (in.nuclides) set(OutputColumn::URatio134Observed, uRatio);
}

void BatchTable::FillLimitDate(const DecayResult& r, double tm, double dRelease, RowCells* cells) const
{
    RowCells& out = *cells;
    const auto word = [&](OutputColumn c, std::string_view w) { out[c] = {true, 0, w}; };
    // The search starts from the measurement day, truncated toward zero, and counts days from the
    // release.
    const LimitSearch s = FirstDayBelow(r.release137, r.release134, static_cast<int64_t>(tm), *m_opt.limit);
    if (s.outcome == LimitOutcome::Found) {
        // s.day is relative to the release, so adding the release day number gives the absolute
        // day to convert.
        const int64_t day = static_cast<int64_t>(dRelease) + s.day;
        // A day after 9999-12-31 would not fit a four-digit ISO year, so a fixed word is written
        // instead.
        if (day > static_cast<int64_t>(DayNumberFromDate(9999, 12, 31))) {
            word(OutputColumn::BelowLimitDate, kAfterLastDateText);
        } else {
            // The date text is kept in out.date and the cell's own text is left empty. AppendCell
            // writes out.date in preference for this column.
            out.date = IsoDateText(DateFromDayNumber(day));
            word(OutputColumn::BelowLimitDate, {});
        }
    } else if (s.outcome == LimitOutcome::Never) {
        word(OutputColumn::BelowLimitDate, Pick(m_opt.headers, "never", "なし"));
    } else {
        // Any outcome other than Found or Never is written as the undefined-value text.
        word(OutputColumn::BelowLimitDate, kUndefinedValueText);
    }
}

void BatchTable::ErrorRow(const BatchMessage& error, RowCells* cells) const
{
    // An error row keeps no computed values. Only the Error cell is filled, and its message is in
    // the header language chosen in the options.
    cells->ClearCells();
    cells->date.clear();
    cells->censored.clear();
    cells->disagrees = false;
    cells->error = std::string(error.In(m_opt.headers));
    (*cells)[OutputColumn::Error] = {true, 0, {}};
}

}  // namespace tovela::batch
