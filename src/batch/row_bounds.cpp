// What a lab's sheet brings to a table: roles for its own column names,
// a unit in its headers, values below a detection limit carried as bounds,
// and a total written beside the nuclides, checked against their sum.
#include <cmath>

#include "batch/batch.h"
#include "batch/messages.h"
#include "calc/calculation.h"
#include "calc/text_rules.h"
#include "calc/uncertainty.h"

namespace tovela::batch {

namespace {

using Kind = Measured::Kind;

constexpr InputColumn kMeasurementColumns[] = {InputColumn::TotalBq,  InputColumn::Cs137Bq,  InputColumn::Cs134Bq,
                                               InputColumn::UTotalBq, InputColumn::UCs137Bq, InputColumn::UCs134Bq};

// The header cell a --column choice names: the same text, or else the same
// name once case, width, blanks and unit are set aside.
int FindNamedCell(const std::vector<std::string_view>& header, std::string_view name)
{
    for (size_t i = 0; i < header.size(); ++i) {
        if (tovela::Trim(header[i]) == tovela::Trim(name)) return static_cast<int>(i);
    }
    const std::string key = HeaderKey(name);
    for (size_t i = 0; i < header.size(); ++i) {
        if (!key.empty() && HeaderKey(header[i]) == key) return static_cast<int>(i);
    }
    return -1;
}

// A bound of a total of two nuclides, from each one's kind.
Bound TotalBound(Kind a, Kind b)
{
    if (a == Kind::Detected && b == Kind::Detected) return Bound::Exact;
    if (a != Kind::Detected && b != Kind::Detected) {
        return a == Kind::NotDetected || b == Kind::NotDetected ? Bound::NotDetected : Bound::Below;
    }
    return a == Kind::NotDetected || b == Kind::NotDetected ? Bound::AtLeast : Bound::Range;
}

Bound BoundOf(Kind k)
{
    return k == Kind::Detected ? Bound::Exact : k == Kind::BelowLimit ? Bound::Below : Bound::NotDetected;
}

} // namespace

bool BatchTable::AssignRoles(const std::vector<std::string_view>& header, BatchMessage* stop)
{
    m_index.fill(-1);
    m_columnCount = header.size();
    std::vector<InputColumn> roles(header.size());
    for (size_t i = 0; i < header.size(); ++i) roles[i] = FindInputColumn(header[i]);
    for (const auto& [role, name] : m_opt.columnRoles) {
        const int i = FindNamedCell(header, name);
        if (i < 0) {
            *stop = {"--column: no column of the header row is named " + name,
                     "--column: 見出し行に " + name + " という列がありません"};
            return false;
        }
        // The user's choice wins over a name that says otherwise.
        for (InputColumn& r : roles) {
            if (r == role) r = InputColumn::Count;
        }
        roles[static_cast<size_t>(i)] = role;
    }
    for (const auto& [role, i] : m_opt.columnRolesAt) {
        if (i >= roles.size()) continue;
        for (InputColumn& r : roles) {
            if (r == role) r = InputColumn::Count;
        }
        roles[i] = role;
    }
    for (size_t i = 0; i < header.size(); ++i) {
        const InputColumn c = roles[i];
        if (c == InputColumn::Count) continue;
        const size_t k = static_cast<size_t>(c);
        if (m_index[k] >= 0) {
            const std::string name(NameOf(c).english);
            *stop = {"the column " + name + " is named twice in the header row",
                     "列 " + name + " が見出し行に2回あります"};
            return false;
        }
        m_index[k] = static_cast<int>(i);
        m_headerNames[k] = std::string(tovela::Trim(header[i]));
    }
    return true;
}

InputColumn BatchTable::RoleAt(size_t i) const
{
    for (size_t c = 0; c < m_index.size(); ++c) {
        if (m_index[c] == static_cast<int>(i)) return static_cast<InputColumn>(c);
    }
    return InputColumn::Count;
}

bool BatchTable::ReadUnits(const std::vector<std::string_view>& header, BatchMessage* stop)
{
    m_unit.clear();
    std::string first;
    for (InputColumn c : kMeasurementColumns) {
        if (!Has(c)) continue;
        const std::string_view unit = MatchHeader(header[static_cast<size_t>(m_index[static_cast<size_t>(c)])]).unit;
        const std::string& name = m_headerNames[static_cast<size_t>(c)];
        if (unit.empty()) continue;
        if (m_unit.empty()) {
            m_unit = std::string(unit);
            first = name;
        } else if (unit != m_unit) {
            const std::string u(unit);
            *stop = {"the measurement columns name different units, " + m_unit + " and " + u + ": " + first + ", " +
                         name,
                     "測定値の列の単位が違います (" + m_unit + " と " + u + "): " + first + "、" + name};
            return false;
        }
    }
    return true;
}

std::string BatchTable::DescribeColumns(const std::vector<std::string_view>& header, Language l) const
{
    std::string out;
    const std::string_view names[] = {Pick(l, "column", "列"), Pick(l, "header", "見出し"), Pick(l, "role", "役割"),
                                      Pick(l, "unit", "単位")};
    AppendCsvCells(&out, names, ',');
    out.push_back('\n');
    for (size_t i = 0; i < header.size(); ++i) {
        std::string role(Pick(l, "none", "そのまま"));
        for (size_t c = 0; c < m_index.size(); ++c) {
            if (m_index[c] != static_cast<int>(i)) continue;
            const ColumnName n = NameOf(static_cast<InputColumn>(c));
            role = std::string(l == Language::Japanese ? n.japanese : n.english);
        }
        const HeaderMatch m = MatchHeader(header[i]);
        if (role == Pick(l, "none", "そのまま") && m.samplingDate) {
            role += Pick(l, " (a sampling date)", " (採取日)");
        }
        const std::string number = std::to_string(i + 1);
        const std::string_view cells[] = {number, tovela::Trim(header[i]), role, m.unit};
        AppendCsvCells(&out, cells, ',');
        out.push_back('\n');
    }
    return out;
}

bool BatchTable::Substitute(const Measured& m, InputColumn c, double* value, BatchMessage* error) const
{
    *value = m.value;
    if (m.kind == Kind::Detected || !m_opt.ndAs) return true;
    if (*m_opt.ndAs == NdAs::Zero) {
        *value = 0;
        return true;
    }
    if (m.kind == Kind::NotDetected) {
        const std::string& name = m_headerNames[static_cast<size_t>(c)];
        *error = {name + ": ND names no detection limit to substitute: write ND(<X), or give --nd-as zero",
                  name + ": ND には置き換える検出下限がありません: ND(<X) の形で書くか、--nd-as zero を指定してください"};
        return false;
    }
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
    const auto mark = [&](OutputColumn c, Bound b, double lower) {
        RowCells::Cell& cell = out[c];
        if (!cell.filled || b == Bound::Exact) return;
        cell.bound = b;
        if (b == Bound::Range || b == Bound::AtLeast) {
            cell.upper = cell.value;
            cell.value = lower;
        }
    };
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
    out[OutputColumn::Ratio134Predicted] = {true, c.predicted, {}};
    // A ratio of a bound is no measured ratio: the check is not made.
    if (in.kind137 != Kind::Detected || in.kind134 != Kind::Detected) {
        out[OutputColumn::RatioFlag] = {true, 0, Pick(l, "not_checked", "判定不能")};
        return;
    }
    out[OutputColumn::Ratio134Observed] = {true, c.observed, {}};
    out[OutputColumn::RatioDifference] = {true, c.differencePercent, {}};
    out[OutputColumn::RatioReleaseImplied] = {true, c.impliedRelease134, {}};
    out.disagrees = c.verdict == RatioVerdict::Disagree;
    out[OutputColumn::RatioFlag] = {true, 0,
                                    c.verdict == RatioVerdict::Undefined ? std::string_view(kUndefinedValueText)
                                    : c.verdict == RatioVerdict::Agree   ? Pick(l, "ok", "一致")
                                                                         : Pick(l, "disagree", "不一致")};
}

void BatchTable::FillTotalCheck(const RowInputs& in, RowCells* cells) const
{
    if (!in.statedTotal) return;
    RowCells& out = *cells;
    const Language l = m_opt.headers;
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
    out.censored.clear();
    const std::pair<Kind, InputColumn> inputs[] = {{in.kindTotal, InputColumn::TotalBq},
                                                   {in.kind137, InputColumn::Cs137Bq},
                                                   {in.kind134, InputColumn::Cs134Bq}};
    for (const auto& [kind, column] : inputs) {
        if (kind == Kind::Detected) continue;
        if (!out.censored.empty()) out.censored += "; ";
        out.censored += m_headerNames[static_cast<size_t>(column)];
    }
    if (!out.censored.empty()) out[OutputColumn::Censored] = {true, 0, {}};
}

} // namespace tovela::batch
