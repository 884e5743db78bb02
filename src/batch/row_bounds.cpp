// Values below a detection limit carried as bounds, and a total written
// beside the nuclides, checked against their sum.
#include <cmath>

#include "batch/batch.h"
#include "batch/messages.h"
#include "calc/calculation.h"
#include "calc/text_rules.h"
#include "calc/uncertainty.h"

namespace tovela::batch {

namespace {

using Kind = Measured::Kind;

// A bound of a total of two nuclides, from each one's kind.
Bound TotalBound(Kind a, Kind b)
{
    // Two detected values give an exact total. Two censored ones give NotDetected if either is ND,
    // and otherwise Below. A detected value plus a censored one gives AtLeast if the censored one
    // is ND, and otherwise Range.
    if (a == Kind::Detected && b == Kind::Detected) return Bound::Exact;
    if (a != Kind::Detected && b != Kind::Detected) {
        return a == Kind::NotDetected || b == Kind::NotDetected ? Bound::NotDetected : Bound::Below;
    }
    return a == Kind::NotDetected || b == Kind::NotDetected ? Bound::AtLeast : Bound::Range;
}

Bound BoundOf(Kind k)
{
    // Detected maps to Exact, BelowLimit to Below and any other kind to NotDetected; this never
    // gives Range or AtLeast.
    return k == Kind::Detected ? Bound::Exact : k == Kind::BelowLimit ? Bound::Below : Bound::NotDetected;
}

// Half a unit in the last digit a number cell writes: what rounding to
// that digit may have taken away.
double HalfLastDigit(std::string_view text)
{
    const size_t point = text.find('.');
    int decimals = 0;
    if (point != std::string_view::npos) {
        // Counts the digits after the first '.' up to the first non-digit: "12.34" has 2 decimals
        // and gives 0.005, while "120" has none and gives 0.5.
        for (size_t i = point + 1; i < text.size() && tovela::IsDigit(text[i]); ++i) ++decimals;
    }
    return 0.5 * std::pow(10.0, -decimals);
}

}  // namespace

bool BatchTable::ReadMeasurement(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const
{
    std::optional<Measured> total, m137, m134;
    // Each cell is read only if its column was found, and the first unreadable cell ends the row
    // with its error.
    if (Has(InputColumn::TotalBq) && !ReadMeasuredCell(fields, InputColumn::TotalBq, &total, error)) return false;
    if (Has(InputColumn::Cs137Bq) && !ReadMeasuredCell(fields, InputColumn::Cs137Bq, &m137, error)) return false;
    if (Has(InputColumn::Cs134Bq) && !ReadMeasuredCell(fields, InputColumn::Cs134Bq, &m134, error)) return false;
    // When m_totalChecked is set and the row has all three values, the total moves into
    // statedTotal for FillTotalCheck and takes no part in the calculation.
    if (m_totalChecked && total && m137 && m134) {
        // Both nuclides are used; the total only checks them.
        in->statedTotal = total;
        // The allowed difference adds each cell's half last digit: the cells "10.5", "6.2" and
        // "4.31" give 0.05 + 0.05 + 0.005 = 0.105.
        in->totalTolerance = HalfLastDigit(Cell(fields, InputColumn::TotalBq)) +
                             HalfLastDigit(Cell(fields, InputColumn::Cs137Bq)) +
                             HalfLastDigit(Cell(fields, InputColumn::Cs134Bq));
        total.reset();
    }
    if (Has(InputColumn::UTotalBq) && !ReadNumberCell(fields, InputColumn::UTotalBq, &in->uTotal, error)) return false;
    if (Has(InputColumn::UCs137Bq) && !ReadNumberCell(fields, InputColumn::UCs137Bq, &in->u137, error)) return false;
    if (Has(InputColumn::UCs134Bq) && !ReadNumberCell(fields, InputColumn::UCs134Bq, &in->u134, error)) return false;
    // Reached only with a total that was not moved into the check, so a row with both kinds of
    // value and no total check gets this error.
    if (total && (m137 || m134)) {
        *error = {
            "both a total and separate nuclides are given: fill either total_bq or cs137_bq and cs134_bq",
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
    // nuclides chooses the calculation path and which kinds MarkBounds and the checks read.
    in->nuclides = !total;
    if (total) {
        in->kindTotal = total->kind;
        // The value as read is kept as the upper bound before Substitute may change it.
        in->upperTotal = total->value;
        return Substitute(*total, InputColumn::TotalBq, &in->total, error);
    }
    in->kind137 = m137->kind;
    in->kind134 = m134->kind;
    in->upper137 = m137->value;
    in->upper134 = m134->value;
    // The Cs-134 value is substituted only if the Cs-137 substitution succeeded.
    return Substitute(*m137, InputColumn::Cs137Bq, &in->measured137, error) &&
           Substitute(*m134, InputColumn::Cs134Bq, &in->measured134, error);
}

bool BatchTable::Substitute(const Measured& m, InputColumn c, double* value, BatchMessage* error) const
{
    *value = m.value;
    // Detected values are used as read, and so is every value when --nd-as was not given.
    if (m.kind == Kind::Detected || !m_opt.ndAs) return true;
    // Zero replaces every censored value, plain ND included, so an ND without a limit is accepted
    // only in this mode.
    if (*m_opt.ndAs == NdAs::Zero) {
        *value = 0;
        return true;
    }
    // With limit or half, a plain ND has no number to substitute, so the row fails with its
    // header's name.
    if (m.kind == Kind::NotDetected) {
        const std::string& name = m_headerNames[static_cast<size_t>(c)];
        *error = {name + ": ND names no detection limit to substitute: write ND(<X), or give --nd-as zero",
                  name +
                      ": ND には置き換える検出下限がありません: ND(<X) の形で書くか、--nd-as zero を指定してください"};
        return false;
    }
    // Limit keeps the value as read and half halves it: a below-limit value of 10 becomes 5.
    if (*m_opt.ndAs == NdAs::Half) *value = m.value / 2;
    return true;
}

void BatchTable::MarkBounds(const RowInputs& in, const DecayFactors& f, RowCells* cells) const
{
    RowCells& out = *cells;
    // The computed cells hold the upper bounds; a lower bound is needed only
    // where a detected nuclide meets a censored one.
    const DecayResult low = in.nuclides ? ApplyMeasuredNuclides(f, in.kind137 == Kind::Detected ? in.measured137 : 0,
                                                                in.kind134 == Kind::Detected ? in.measured134 : 0)
                                        : ApplyMeasuredTotal(f, 0);
    // Unfilled and exact cells are left alone. Below and NotDetected keep the computed value,
    // while Range and AtLeast move it to upper and put the lower result in value.
    const auto mark = [&](OutputColumn c, Bound b, double lower) {
        RowCells::Cell& cell = out[c];
        if (!cell.filled || b == Bound::Exact) return;
        cell.bound = b;
        if (b == Bound::Range || b == Bound::AtLeast) {
            cell.upper = cell.value;
            cell.value = lower;
        }
    };
    // In total mode all three bounds come from the total's kind. Range and AtLeast come only from
    // TotalBound, so only the two total columns ever receive a lower value.
    const Bound b137 = in.nuclides ? BoundOf(in.kind137) : BoundOf(in.kindTotal);
    const Bound b134 = in.nuclides ? BoundOf(in.kind134) : BoundOf(in.kindTotal);
    const Bound bTotal = in.nuclides ? TotalBound(in.kind137, in.kind134) : BoundOf(in.kindTotal);
    mark(OutputColumn::Cs137Measured, b137, low.measured137);
    mark(OutputColumn::Cs137Release, b137, low.release137);
    mark(OutputColumn::Cs137Calc, b137, low.forecast137);
    mark(OutputColumn::Cs134Measured, b134, low.measured134);
    mark(OutputColumn::Cs134Release, b134, low.release134);
    mark(OutputColumn::Cs134Calc, b134, low.forecast134);
    mark(OutputColumn::TotalRelease, bTotal, low.releaseTotal);
    mark(OutputColumn::TotalCalc, bTotal, low.forecastTotal);
}

void BatchTable::FillRatioCheck(const RowInputs& in, const DecayResult& r, double uRatio, RowCells* cells) const
{
    RowCells& out = *cells;
    const Language l = m_opt.headers;
    const RatioCheck c = CheckMeasuredRatio(r, m_opt.tolerancePercent, uRatio);
    // The predicted ratio is written for every row; the other ratio cells need two detected
    // values.
    out[OutputColumn::Ratio134Predicted] = {true, c.predicted, {}};
    // A ratio of a bound is no measured ratio: the check is not made.
    if (in.kind137 != Kind::Detected || in.kind134 != Kind::Detected) {
        out[OutputColumn::RatioFlag] = {true, 0, Pick(l, "not_checked", "判定不能")};
        return;
    }
    out[OutputColumn::Ratio134Observed] = {true, c.observed, {}};
    out[OutputColumn::RatioDifference] = {true, c.differencePercent, {}};
    out[OutputColumn::RatioReleaseImplied] = {true, c.impliedRelease134, {}};
    // This assigns disagrees while FillTotalCheck ORs into it, so a total disagreement survives
    // only if the total check runs after this one.
    out.disagrees = c.verdict == RatioVerdict::Disagree;
    // An Undefined verdict writes kUndefinedValueText in either header language; the flag cell's
    // number is 0.
    out[OutputColumn::RatioFlag] = {true, 0,
                                    c.verdict == RatioVerdict::Undefined ? std::string_view(kUndefinedValueText)
                                    : c.verdict == RatioVerdict::Agree   ? Pick(l, "ok", "一致")
                                                                         : Pick(l, "disagree", "不一致")};
}

void BatchTable::FillTotalCheck(const RowInputs& in, RowCells* cells) const
{
    // statedTotal is set only when ReadMeasurement moved a total into the check.
    if (!in.statedTotal) return;
    RowCells& out = *cells;
    const Language l = m_opt.headers;
    // A censored stated total or nuclide cannot be summed exactly, so the check is not made. With
    // both nuclides detected, measured137 and measured134 are the values as read, because
    // Substitute leaves detected values unchanged.
    if (in.statedTotal->Censored() || in.kind137 != Kind::Detected || in.kind134 != Kind::Detected) {
        out[OutputColumn::TotalCheck] = {true, 0, Pick(l, "not_checked", "判定不能")};
        return;
    }
    const double sum = in.measured137 + in.measured134;
    const double stated = in.statedTotal->value;
    // What rounding each written cell may hide, and no more.
    const double slack = in.totalTolerance + 1e-12 * std::max(std::fabs(sum), std::fabs(stated));
    const bool agrees = std::fabs(stated - sum) <= slack;
    out.disagrees = out.disagrees || !agrees;
    out[OutputColumn::TotalCheck] = {true, 0, agrees ? Pick(l, "ok", "一致") : Pick(l, "disagree", "不一致")};
}

void BatchTable::FillCensoredNames(const RowInputs& in, RowCells* cells) const
{
    RowCells& out = *cells;
    // Cleared first, so the list holds only this row's names.
    out.censored.clear();
    // clang-format off
    const std::pair<Kind, InputColumn> inputs[] = {{in.kindTotal, InputColumn::TotalBq},
                                                   {in.kind137, InputColumn::Cs137Bq},
                                                   {in.kind134, InputColumn::Cs134Bq}};
    // clang-format on
    for (const auto& [kind, column] : inputs) {
        // Each input whose kind is not Detected is listed by its header name, in the order total,
        // Cs-137, Cs-134, joined by "; ".
        if (kind == Kind::Detected) continue;
        if (!out.censored.empty()) out.censored += "; ";
        out.censored += m_headerNames[static_cast<size_t>(column)];
    }
    // The Censored cell is only marked filled; the names themselves stay in out.censored.
    if (!out.censored.empty()) out[OutputColumn::Censored] = {true, 0, {}};
}

}  // namespace tovela::batch
