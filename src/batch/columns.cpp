#include "batch/columns.h"

#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

constexpr ColumnName kInput[] = {
    {"sample", "試料"},
    {"measurement_date", "測定日"},
    {"total_bq", "総セシウム量"},
    {"cs137_bq", "137Cs量"},
    {"cs134_bq", "134Cs量"},
    {"release_date", "放出日"},
    {"ratio137", "放出比率137Cs"},
    {"ratio134", "放出比率134Cs"},
    {"calc_date", "計算日"},
    {"u_total_bq", "総セシウム量の標準不確かさ"},
    {"u_cs137_bq", "137Cs量の標準不確かさ"},
    {"u_cs134_bq", "134Cs量の標準不確かさ"},
};
static_assert(std::size(kInput) == static_cast<size_t>(InputColumn::Count));

struct OutputColumnRow {
    ColumnName name;
    ColumnGroup group;
    CellKind kind;
};

// In the order of the output: the header and every row are written from
// this table.
constexpr OutputColumnRow kOutput[] = {
    {{"days_to_measurement", "測定日までの経過日数"}, ColumnGroup::Always, CellKind::Days},
    {{"days_to_calc", "計算日までの経過日数"}, ColumnGroup::Always, CellKind::Days},
    {{"ratio134_measurement", "測定日の134Cs比"}, ColumnGroup::Always, CellKind::Number},
    {{"ratio134_calc", "計算日の134Cs比"}, ColumnGroup::Always, CellKind::Number},
    {{"cs137_measured", "測定日の137Cs量"}, ColumnGroup::Always, CellKind::Number},
    {{"cs134_measured", "測定日の134Cs量"}, ColumnGroup::Always, CellKind::Number},
    {{"cs137_release", "放出時の137Cs量"}, ColumnGroup::Always, CellKind::Number},
    {{"cs134_release", "放出時の134Cs量"}, ColumnGroup::Always, CellKind::Number},
    {{"total_release", "放出時総セシウム量"}, ColumnGroup::Always, CellKind::Number},
    {{"cs137_calc", "計算日の137Cs量"}, ColumnGroup::Always, CellKind::Number},
    {{"cs134_calc", "計算日の134Cs量"}, ColumnGroup::Always, CellKind::Number},
    {{"total_calc", "計算日の総セシウム量"}, ColumnGroup::Always, CellKind::Number},
    {{"ratio134_observed", "実測134Cs比"}, ColumnGroup::Nuclides, CellKind::Number},
    {{"ratio134_predicted", "予測134Cs比"}, ColumnGroup::Nuclides, CellKind::Number},
    {{"ratio_difference", "134Cs比の差(%)"}, ColumnGroup::Nuclides, CellKind::Number},
    {{"ratio137_134_release_implied", "実測による放出時134Cs比"}, ColumnGroup::Nuclides, CellKind::Number},
    {{"ratio_flag", "134Cs比の判定"}, ColumnGroup::Nuclides, CellKind::Text},
    {{"below_limit_date", "基準値を下回る日"}, ColumnGroup::Limit, CellKind::Text},
    {{"u_cs137_measured", "測定日の137Cs量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_cs134_measured", "測定日の134Cs量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_cs137_release", "放出時の137Cs量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_cs134_release", "放出時の134Cs量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_total_release", "放出時総セシウム量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_cs137_calc", "計算日の137Cs量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_cs134_calc", "計算日の134Cs量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_total_calc", "計算日の総セシウム量の標準不確かさ"}, ColumnGroup::Uncertainty, CellKind::Number},
    {{"u_ratio134_observed", "実測134Cs比の標準不確かさ"}, ColumnGroup::UncertaintyNuclides, CellKind::Number},
    {{"error", "エラー"}, ColumnGroup::Always, CellKind::Text},
};
static_assert(std::size(kOutput) == static_cast<size_t>(OutputColumn::Count));

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace

ColumnName NameOf(InputColumn c) { return kInput[static_cast<size_t>(c)]; }
ColumnName NameOf(OutputColumn c) { return kOutput[static_cast<size_t>(c)].name; }
ColumnGroup GroupOf(OutputColumn c) { return kOutput[static_cast<size_t>(c)].group; }
CellKind KindOf(OutputColumn c) { return kOutput[static_cast<size_t>(c)].kind; }

InputColumn FindInputColumn(std::string_view header)
{
    header = tovela::Trim(header);
    for (size_t i = 0; i < std::size(kInput); ++i) {
        if (EqualsIgnoringAsciiCase(header, kInput[i].english) || header == kInput[i].japanese) {
            return static_cast<InputColumn>(i);
        }
    }
    return InputColumn::Count;
}

} // namespace tovela::batch
