/*
 * Names every column of the tables and tells which input role a header cell names. The tables are
 * indexed by enum value, so NameOf, GroupOf, KindOf and LabNamesOf are plain look-ups whose rows
 * must stay in enum order; the static_asserts only check the counts. MatchHeader reduces a header
 * and each known lab name to a key with HeaderKey and returns the first role whose list holds an
 * equal key, together with the unit the header wrote. Headers for a sampling date are recognized
 * separately and only flagged, never given a role.
 */
#include "batch/columns.h"

#include "batch/units.h"
#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

// Row i is the InputColumn with value i; moving a row without moving the enum renames columns
// without any compile error.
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
// Guards the row count only, not the order.
static_assert(std::size(kInput) == static_cast<size_t>(InputColumn::Count));

// One output column: its names, when it is written (group) and how its cells are formatted (kind).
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
    {{"total_check", "合計の照合"}, ColumnGroup::TotalCheck, CellKind::Text},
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
    {{"censored", "検出下限未満"}, ColumnGroup::NdAs, CellKind::Text},
    {{"error", "エラー"}, ColumnGroup::Always, CellKind::Text},
};
// As for kInput, only a missing or extra row is caught here.
static_assert(std::size(kOutput) == static_cast<size_t>(OutputColumn::Count));

// The names labs give their columns (README, "Column names"). Each list
// starts with the program's own two names.
// clang-format off
constexpr std::string_view kSampleNames[] = {"sample", "試料", "品目", "試料名", "検体", "検体名", "品名",
                                             "sample name"};
// Several lists hold near-identical forms ("Cs-137" and "137Cs") because keys drop separators but
// keep the order of digits and letters: "cs137" and "137cs" differ.
constexpr std::string_view kMeasurementDateNames[] = {
    "measurement_date", "測定日", "検査日", "分析日", "measurement date", "測定年月日", "検査年月日", "分析年月日"};
constexpr std::string_view kTotalNames[] = {
    "total_bq", "総セシウム量", "合計", "放射性セシウム", "放射性セシウム合計", "Cs合計", "セシウム合計",
    "total", "総セシウム", "Cs-134+137", "Cs-134+Cs-137"};
// clang-format on
constexpr std::string_view kCs137Names[] = {"cs137_bq", "137Cs量", "Cs-137", "137Cs", "セシウム137"};
constexpr std::string_view kCs134Names[] = {"cs134_bq", "134Cs量", "Cs-134", "134Cs", "セシウム134"};
constexpr std::string_view kReleaseDateNames[] = {"release_date", "放出日"};
constexpr std::string_view kRatio137Names[] = {"ratio137", "放出比率137Cs"};
constexpr std::string_view kRatio134Names[] = {"ratio134", "放出比率134Cs"};
constexpr std::string_view kCalcDateNames[] = {"calc_date", "計算日"};
constexpr std::string_view kUTotalNames[] = {"u_total_bq", "総セシウム量の標準不確かさ"};
constexpr std::string_view kUCs137Names[] = {"u_cs137_bq", "137Cs量の標準不確かさ"};
constexpr std::string_view kUCs134Names[] = {"u_cs134_bq", "134Cs量の標準不確かさ"};
// Not an input role: MatchHeader only sets samplingDate for these, and the column stays Count.
constexpr std::string_view kSamplingDateNames[] = {"採取日", "採取年月日", "採取日時", "sampling date"};

// clang-format off
constexpr std::span<const std::string_view> kLabNames[] = {
    kSampleNames,  kMeasurementDateNames, kTotalNames,    kCs137Names,  kCs134Names,  kReleaseDateNames,
    kRatio137Names, kRatio134Names,       kCalcDateNames, kUTotalNames, kUCs137Names, kUCs134Names,
};
// clang-format on
static_assert(std::size(kLabNames) == static_cast<size_t>(InputColumn::Count));

// A separator of words that a name may or may not carry: "Cs-137" is
// "Cs137", "measurement date" is "measurement_date".
size_t SeparatorLength(std::string_view s, size_t i)
{
    // `i` must be below s.size(). A multi-byte dash is compared as its whole UTF-8 byte sequence,
    // and its byte length is returned so that HeaderKey skips the character entirely.
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '.') return 1;
    for (std::string_view dash : {"‐", "−", "・"}) {
        if (s.substr(i, dash.size()) == dash) return dash.size();
    }
    return 0;
}

}  // namespace

// Example: "Cs-137 [Bq/L]" loses its unit to SplitUnit, giving "Cs-137"; the "-" is skipped and
// "C" lowered, so the key is "cs137".
std::string HeaderKey(std::string_view header)
{
    const std::string folded = tovela::FoldWidth(header);
    const std::string_view name = SplitUnit(folded).rest;
    std::string key;
    key.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        if (const size_t n = SeparatorLength(name, i)) {
            i += n;
            continue;
        }
        char c = name[i++];
        // Only ASCII letters change case; bytes of Japanese text are kept unchanged, so Japanese
        // names must match exactly apart from width and separators.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        key.push_back(c);
    }
    return key;
}

ColumnName NameOf(InputColumn c) { return kInput[static_cast<size_t>(c)]; }
ColumnName NameOf(OutputColumn c) { return kOutput[static_cast<size_t>(c)].name; }
ColumnGroup GroupOf(OutputColumn c) { return kOutput[static_cast<size_t>(c)].group; }
CellKind KindOf(OutputColumn c) { return kOutput[static_cast<size_t>(c)].kind; }

// Relies on enum order: the eight activities from Cs137Measured to TotalCalc, and their eight
// uncertainties, are contiguous, while URatio134Observed, a ratio, lies just past the second
// range. A column inserted inside either range becomes an activity.
bool IsActivity(OutputColumn c)
{
    return (c >= OutputColumn::Cs137Measured && c <= OutputColumn::TotalCalc) ||
           (c >= OutputColumn::UCs137Measured && c <= OutputColumn::UTotalCalc);
}

std::span<const std::string_view> LabNamesOf(InputColumn c) { return kLabNames[static_cast<size_t>(c)]; }

// A header whose key is empty (blank, only separators or only a unit) matches nothing and reports
// no unit.
HeaderMatch MatchHeader(std::string_view header)
{
    HeaderMatch match;
    const std::string key = HeaderKey(header);
    if (key.empty()) return match;
    match.unit = SplitUnit(tovela::FoldWidth(header)).unit;
    // Lists are scanned in role order and each name's key is computed again on every call, so if a
    // key appeared in two lists the earlier role would win.
    for (size_t c = 0; c < std::size(kLabNames); ++c) {
        for (std::string_view name : kLabNames[c]) {
            if (HeaderKey(name) == key) {
                match.column = static_cast<InputColumn>(c);
                return match;
            }
        }
    }
    // Reached only when no role matched.
    for (std::string_view name : kSamplingDateNames) {
        if (HeaderKey(name) == key) match.samplingDate = true;
    }
    return match;
}

// Drops the unit and the sampling-date flag that MatchHeader also reports.
InputColumn FindInputColumn(std::string_view header) { return MatchHeader(header).column; }

}  // namespace tovela::batch
