#include "batch/options.h"

#include <string_view>

#include "store/folders.h"
#include "store/preset_list.h"
#include "batch/messages.h"

namespace tovela::batch {

namespace {

std::string L(Language language, std::string_view english, std::string_view japanese)
{
    return std::string(Pick(language, english, japanese));
}

NumberText ParseRatio(std::string_view text, ReleaseRatio* ratio)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return NumberText::NotANumber;
    const NumberText a = ParseNumber(text.substr(0, colon), &ratio->part137);
    const NumberText b = ParseNumber(text.substr(colon + 1), &ratio->part134);
    if (a == NumberText::NotANumber || b == NumberText::NotANumber) return NumberText::NotANumber;
    return a == NumberText::Ok ? b : a;
}

// ROLE of --column: any name of an input column ("cs137_bq", "137Cs量",
// "Cs-137"), or "none" / "そのまま" for a column carried through.
bool ParseRole(std::string_view text, InputColumn* role)
{
    if (text == "none" || text == "そのまま") {
        *role = InputColumn::Count;
        return true;
    }
    *role = FindInputColumn(text);
    return *role != InputColumn::Count;
}

} // namespace

bool ParseCommandLine(int argc, const char* const* argv, Language language, CommandLine* line, std::string* error)
{
    bool optionsEnded = false;
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || arg == "-" || arg.substr(0, 1) != "-") {
            if (haveInput) {
                *error = L(language, "only one input file can be given", "入力ファイルは1つだけ指定できます");
                return false;
            }
            line->input = std::string(arg);
            haveInput = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            line->help = true;
            continue;
        }
        if (arg == "--version") {
            line->version = true;
            continue;
        }
        if (arg == "--bom") {
            line->options.byteOrderMark = true;
            continue;
        }
        if (arg == "--columns") {
            line->options.listColumns = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string name(arg);
        std::string value;
        bool haveValue = false;
        if (const size_t eq = name.find('='); eq != std::string::npos && name.substr(0, 2) == "--") {
            value = name.substr(eq + 1);
            name.resize(eq);
            haveValue = true;
        }
        static const char* const kWithValue[] = {"--release", "--ratio", "--preset", "--to", "--limit",
                                                 "--tolerance", "--precision", "--headers", "--output", "-o",
                                                 "--nd-as", "--column", "--date-column"};
        bool known = false;
        for (const char* k : kWithValue) known = known || name == k;
        if (!known) {
            *error = L(language, "unknown option ", "不明なオプション ") + name;
            return false;
        }
        if (!haveValue) {
            if (i + 1 >= argc) {
                *error = L(language, "the option needs a value: ", "オプションに値が必要です: ") + name;
                return false;
            }
            value = argv[++i];
        }
        const auto bad = [&](std::string_view english, std::string_view japanese) {
            *error = name + ": \"" + value + "\" " + L(language, english, japanese);
            return false;
        };
        BatchOptions& o = line->options;
        if (name == "--release") {
            DateFields d{};
            if (!ParseDate(value, &d)) return bad("is not a date (write 2011-03-12 or 2011/3/12)",
                                                  "は日付ではありません (2011-03-12 または 2011/3/12 の形で書いてください)");
            o.release = d;
        } else if (name == "--to") {
            DateFields d{};
            if (!ParseDate(value, &d)) return bad("is not a date (write 2011-03-12 or 2011/3/12)",
                                                  "は日付ではありません (2011-03-12 または 2011/3/12 の形で書いてください)");
            o.calcDate = d;
            line->calcDateGiven = true;
        } else if (name == "--ratio") {
            ReleaseRatio r{};
            const NumberText t = ParseRatio(value, &r);
            if (t == NumberText::OutOfRange) return bad("is out of range (about 1e-308 to 1e308)",
                                                        "は範囲外の数値です (およそ 1e-308 から 1e308)");
            if (t != NumberText::Ok) return bad("is not a ratio (write Cs-137:Cs-134, e.g. 1:0.9)",
                                                "は比率ではありません (137Cs:134Cs の形、例 1:0.9)");
            // Both parts 0 leave no ratio at all: every cell would be undefined.
            if (r.part137 == 0 && r.part134 == 0) return bad("has both parts 0: at least one must be nonzero",
                                                             "は両方が 0 です: 少なくとも一方は 0 以外にしてください");
            o.ratio = r;
        } else if (name == "--preset") {
            line->preset = value;
        } else if (name == "--limit") {
            double v = 0;
            const NumberText t = ParseNumber(value, &v);
            if (t == NumberText::OutOfRange) return bad("is out of range (about 1e-308 to 1e308)",
                                                        "は範囲外の数値です (およそ 1e-308 から 1e308)");
            if (t != NumberText::Ok || !(v > 0)) return bad("is not a limit above 0", "は0より大きい基準値ではありません");
            o.limit = v;
        } else if (name == "--tolerance") {
            std::string_view t = value;
            if (!t.empty() && t.back() == '%') t.remove_suffix(1);
            double v = 0;
            const NumberText n = ParseNumber(t, &v);
            if (n == NumberText::OutOfRange) return bad("is out of range (about 1e-308 to 1e308)",
                                                        "は範囲外の数値です (およそ 1e-308 から 1e308)");
            if (n != NumberText::Ok || v < 0) return bad("is not a percentage of 0 or more", "は0以上の百分率ではありません");
            o.tolerancePercent = v;
        } else if (name == "--precision") {
            if (value == "4") o.precision = Precision::Window;
            else if (value == "full") o.precision = Precision::Full;
            else return bad("is not 4 or full", "は 4 でも full でもありません");
        } else if (name == "--nd-as") {
            if (value == "limit") o.ndAs = NdAs::Limit;
            else if (value == "half") o.ndAs = NdAs::Half;
            else if (value == "zero") o.ndAs = NdAs::Zero;
            else return bad("is not limit, half or zero", "は limit、half、zero のどれでもありません");
        } else if (name == "--column" || name == "--date-column") {
            const size_t eq = name == "--column" ? value.find('=') : 0;
            InputColumn role = InputColumn::MeasurementDate;
            if (name == "--column" && (eq == std::string::npos || !ParseRole(value.substr(0, eq), &role))) {
                return bad("is not ROLE=NAME with a role such as sample, measurement_date, total_bq, cs137_bq, "
                           "cs134_bq or none",
                           "は 役割=列名 の形ではありません (役割は sample、measurement_date、total_bq、cs137_bq、"
                           "cs134_bq、none など)");
            }
            const std::string column = name == "--column" ? value.substr(eq + 1) : value;
            if (column.empty()) return bad("names no column", "は列を指定していません");
            o.columnRoles.emplace_back(role, column);
        } else if (name == "--headers") {
            if (value == "en") o.headers = Language::English;
            else if (value == "ja") o.headers = Language::Japanese;
            else return bad("is not en or ja", "は en でも ja でもありません");
        } else {
            // An empty name would silently mean standard output.
            if (value.empty()) {
                *error = name + ": " + L(language, "the output file name is empty", "出力ファイルの名前が空です");
                return false;
            }
            line->output = value;
        }
    }
    return true;
}

std::string PresetFilePath()
{
    // tovela-batch is installed (and built) beside tovela, so the folder rules
    // of the running executable are the window's.
    return FindPresetFile();
}

bool ApplyPreset(const std::string& name, const std::string& path, Language language, BatchOptions* options,
                 std::string* error)
{
    if (path.empty()) {
        *error = L(language, "--preset: no preset.txt was found", "--preset: preset.txt が見つかりません");
        return false;
    }
    const int count = ReadPresetFile(path);
    for (int i = 0; i < count; ++i) {
        if (name != g_presets[i].name) continue;
        if (!options->release) options->release = g_presets[i].date;
        if (!options->ratio) options->ratio = ReleaseRatio{g_presets[i].ratio137, g_presets[i].ratio134};
        return true;
    }
    std::string names;
    for (int i = 0; i < count; ++i) names += std::string(i == 0 ? "" : ", ") + "\"" + g_presets[i].name + "\"";
    *error = L(language, "--preset: no preset named \"", "--preset: \"") + name +
             L(language, "\" in ", "\" という名前のプリセットは次のファイルにありません: ") + path;
    if (!names.empty()) error->append(L(language, " (presets: ", " (プリセット: ") + names + ")");
    return false;
}

} // namespace tovela::batch
