/*
 * Reads the command line of tovela-batch into a CommandLine and writes the option part of its
 * help, both from one table of options, so every option that parses also appears in the help, in
 * table order. Each table entry pairs the option's names and kind with a store function.
 * ParseCommandLine finds the entry, takes the value from "--name=VALUE", from an attached "-oFILE"
 * or from the next argument, and lets the store function check and keep it. The typed value
 * readers report faults as two-language BatchMessages without the option's name, which
 * ParseCommandLine then puts in front. ApplyPreset runs after parsing and fills only the release
 * date and ratio the command line left unset.
 */
#include "batch/options.h"

#include <string_view>

#include "store/folders.h"
#include "store/preset_list.h"
#include "batch/messages.h"

namespace tovela::batch {

namespace {

std::string L(Language language, std::string_view english, std::string_view japanese)
{
    // Pick returns a view into one of the two texts; the copy gives a std::string that callers can
    // concatenate.
    return std::string(Pick(language, english, japanese));
}

}  // namespace

bool ReadDateValue(std::string_view text, DateFields* date, BatchMessage* error)
{
    // On failure the message quotes the text exactly as given.
    if (ParseDate(text, date)) return true;
    *error = NotADateMessage(text);
    return false;
}

bool ReadRatioValue(std::string_view text, ReleaseRatio* ratio, BatchMessage* error)
{
    // The text splits at the first colon: "1:0.9" gives a=1 and b=0.9; without a colon both parts
    // count as not numbers.
    const size_t colon = text.find(':');
    double a = 0, b = 0;
    const NumberText ta =
        colon == std::string_view::npos ? NumberText::NotANumber : ParseNumber(text.substr(0, colon), &a);
    const NumberText tb =
        colon == std::string_view::npos ? NumberText::NotANumber : ParseNumber(text.substr(colon + 1), &b);
    // A part that is not a number is reported before one that is out of range, so a text with one
    // part of each kind is reported as not a ratio.
    if (ta == NumberText::NotANumber || tb == NumberText::NotANumber) *error = NotARatioMessage(text);
    else if (ta == NumberText::OutOfRange || tb == NumberText::OutOfRange) *error = OutOfRangeMessage(text);
    // Both parts 0 leave no ratio at all: every cell would be undefined.
    else if (a == 0 && b == 0) *error = BothRatioPartsZeroMessage(text);
    else {
        *ratio = {a, b};
        // *ratio is written only here, when both parts are good.
        return true;
    }
    return false;
}

bool ReadLimitValue(std::string_view text, double* limit, BatchMessage* error)
{
    double v = 0;
    // A result other than Ok is refused, and so is any value not above 0. The test is written !(v
    // > 0) so that a NaN, which compares false, is refused too.
    const NumberText result = ParseNumber(text, &v);
    if (result == NumberText::OutOfRange) *error = OutOfRangeMessage(text);
    else if (result != NumberText::Ok || !(v > 0)) *error = NotALimitMessage(text);
    else {
        *limit = v;
        return true;
    }
    return false;
}

bool ReadToleranceValue(std::string_view text, double* percent, BatchMessage* error)
{
    std::string_view number = text;
    // Only one trailing "%" is taken off: "20%" and "20" both give 20, while "20%%" leaves one "%"
    // for ParseNumber.
    if (!number.empty() && number.back() == '%') number.remove_suffix(1);
    double v = 0;
    const NumberText result = ParseNumber(number, &v);
    // The message quotes what the user wrote, "%" and all.
    if (result == NumberText::OutOfRange) *error = OutOfRangeMessage(text);
    else if (result != NumberText::Ok || v < 0) *error = NotAPercentageMessage(text);
    else {
        *percent = v;
        return true;
    }
    return false;
}

namespace {

// What an option takes: nothing, a value, or the output file's name (which
// must not be empty: that would silently mean standard output).
enum class Kind { Flag, Value, File };

// One option: its names, what it takes, where the value goes (the typed
// reader of its value, storing it or saying what is wrong), and its help.
struct Option {
    // The long name, matched exactly by FindOption.
    const char* name;
    const char* alias;  // a short name, or nullptr
    // Decides whether a value is taken and whether an empty value is refused.
    Kind kind;
    // Called once per occurrence with the value (empty for a flag); it returns false with a fault
    // in error to stop the parse. A later occurrence overwrites what an earlier one stored, except
    // for --column and --date-column, which append.
    bool (*store)(std::string_view value, CommandLine* line, BatchMessage* error);
    const char* usage[2];  // the left column of the help, English and Japanese
    const char* help[2];   // what it does; '\n' starts a continued line
};

// *isFirst is set even when the value matches neither word, but false is then returned and the
// caller stops. Either("full", "4", "full", ...) gives true with *isFirst false.
bool Either(std::string_view value, std::string_view first, std::string_view second, bool* isFirst, BatchMessage* error)
{
    *isFirst = value == first;
    if (*isFirst || value == second) return true;
    *error = NotEitherMessage(value, first, second);
    return false;
}

// ROLE of --column: any name of an input column ("cs137_bq", "137Cs量",
// "Cs-137"), or "none" / "そのまま" for a column carried through.
bool ParseRole(std::string_view text, InputColumn* role)
{
    // Count stands for "no role" here: the column is carried through unchanged.
    if (text == "none" || text == "そのまま") {
        *role = InputColumn::Count;
        return true;
    }
    *role = FindInputColumn(text);
    // For an unknown name FindInputColumn gives Count, which makes this false, and --column then
    // reports a malformed ROLE=NAME.
    return *role != InputColumn::Count;
}

// A column chosen by name for a role; an empty name chooses nothing.
bool AddColumnRole(InputColumn role, std::string_view name, CommandLine* line, BatchMessage* error)
{
    // An empty name, as in "--column sample=" or "--date-column=", is refused rather than stored.
    if (name.empty()) {
        *error = NamesNoColumnMessage(name);
        return false;
    }
    // Roles are kept in command-line order, and duplicates are all kept.
    line->options.columnRoles.emplace_back(role, std::string(name));
    return true;
}

// clang-format off
const Option kOptions[] = {
    {"--release", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) { return ReadDateValue(v, &l->options.release.emplace(), e); },
     {"--release DATE", "--release 日付"},
     {"release date for rows without release_date", "release_date (放出日) がない行の放出日"}},
    {"--ratio", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) { return ReadRatioValue(v, &l->options.ratio.emplace(), e); },
     {"--ratio A:B", "--ratio A:B"},
     {"release ratio Cs-137:Cs-134 (e.g. 1:0.9) for rows\nwithout ratio137 and ratio134",
      "放出比率 137Cs:134Cs (例 1:0.9)。ratio137/ratio134 がない行に使う"}},
    {"--preset", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage*) {
         // Only the name is kept here. ApplyPreset reads the preset later, so --preset may come
         // before or after --release and --ratio.
         l->preset = std::string(v);
         return true;
     },
     {"--preset NAME", "--preset 名前"},
     {"release date and ratio of a preset in preset.txt", "preset.txt のプリセットの放出日と放出比率を使う"}},
    {"--to", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         // Set before the date is read, so it is true even when the date is refused; the refusal
         // ends the parse anyway.
         l->calcDateGiven = true;
         return ReadDateValue(v, &l->options.calcDate, e);
     },
     {"--to DATE", "--to 日付"},
     {"calculation date for rows without calc_date\n(default: today)", "calc_date (計算日) がない行の計算日 (既定: 今日)"}},
    {"--limit", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) { return ReadLimitValue(v, &l->options.limit.emplace(), e); },
     {"--limit X", "--limit X"},
     {"add below_limit_date: the first date on which the\nforecast total is below X",
      "below_limit_date 列を加える: 予測総量が X を下回る最初の日"}},
    {"--tolerance", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         return ReadToleranceValue(v, &l->options.tolerancePercent, e);
     },
     {"--tolerance PCT", "--tolerance 百分率"},
     {"allowed difference between the measured and the\npredicted Cs-134/Cs-137 ratio, in percent (default 20)",
      "実測134Cs比と予測の差の許容 (既定 20)"}},
    {"--precision", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         bool four = false;
         if (!Either(v, "4", "full", &four, e)) return false;
         // The first word, "4", maps to Window precision and "full" maps to Full.
         l->options.precision = four ? Precision::Window : Precision::Full;
         return true;
     },
     {"--precision 4|full", "--precision 4|full"},
     {"4 decimals as in the window (default), or the shortest\ntext that reads back as the same number",
      "小数4桁 (画面と同じ、既定) または往復で同じ値になる最短表記"}},
    {"--headers", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         bool english = false;
         if (!Either(v, "en", "ja", &english, e)) return false;
         // en gives English column names and ja gives Japanese ones.
         l->options.headers = english ? Language::English : Language::Japanese;
         return true;
     },
     {"--headers en|ja", "--headers en|ja"},
     {"language of the added column names (default en)", "加える列の名前の言語 (既定 en)"}},
    {"--encoding", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         bool utf8 = false;
         if (!Either(v, "utf-8", "shift-jis", &utf8, e)) return false;
         // utf-8 maps to Utf8 and shift-jis to Cp932.
         l->options.encoding = utf8 ? InputEncoding::Utf8 : InputEncoding::Cp932;
         return true;
     },
     {"--encoding utf-8|shift-jis", "--encoding utf-8|shift-jis"},
     {"read the input in this encoding instead of deciding\nfrom its first 64 KiB",
      "入力をこの文字コードで読む (最初の 64 KiB から判断しない)"}},
    {"--output", "-o", Kind::File,
     [](std::string_view v, CommandLine* l, BatchMessage*) {
         // Because the kind is File, ParseCommandLine refuses an empty value before this runs; "-"
         // is stored as given.
         l->output = std::string(v);
         return true;
     },
     {"-o, --output FILE", "-o, --output ファイル"},
     {"write to FILE instead of standard output (replaced\nonly once the table is complete); - is standard output",
      "標準出力の代わりにファイルに書く (完成してから置き換える)。- は標準出力"}},
    {"--bom", nullptr, Kind::Flag,
     [](std::string_view, CommandLine* l, BatchMessage*) { return l->options.byteOrderMark = true; },
     {"--bom", "--bom"},
     {"start the output with a UTF-8 byte-order mark, for\nspreadsheet programs",
      "出力の先頭に UTF-8 の BOM を付ける (表計算ソフト向け)"}},
    {"--nd-as", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         // The match is exact and case-sensitive; any other word is refused.
         if (v == "limit") l->options.ndAs = NdAs::Limit;
         else if (v == "half") l->options.ndAs = NdAs::Half;
         else if (v == "zero") l->options.ndAs = NdAs::Zero;
         else {
             *e = NotAnNdModeMessage(v);
             return false;
         }
         return true;
     },
     {"--nd-as limit|half|zero", "--nd-as limit|half|zero"},
     {"write values below a detection limit as plain numbers:\nthe limit, half of it, or 0 (a censored column names\nthe substituted inputs)",
      "検出下限未満の値を検出下限、その半分、0 の数値で書く\n(censored 列に置き換えた入力を書く)"}},
    {"--column", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         // Splits at the first '=', so the column name may itself contain '=': "none=a=b" carries
         // the column "a=b" through.
         const size_t eq = v.find('=');
         InputColumn role = InputColumn::Count;
         // A missing '=' and an unknown role give the same message.
         if (eq == std::string_view::npos || !ParseRole(v.substr(0, eq), &role)) {
             *e = NotAColumnRoleMessage(v);
             return false;
         }
         return AddColumnRole(role, v.substr(eq + 1), l, e);
     },
     {"--column ROLE=NAME", "--column 役割=列名"},
     {"give the column NAME the role ROLE (repeatable; the\nrole none carries the column through)",
      "列名の列に役割を与える (繰り返し可、役割 none はそのまま)"}},
    {"--date-column", nullptr, Kind::Value,
     [](std::string_view v, CommandLine* l, BatchMessage* e) {
         // Adds NAME with the MeasurementDate role, as --column does with that role.
         return AddColumnRole(InputColumn::MeasurementDate, v, l, e);
     },
     {"--date-column NAME", "--date-column 列名"},
     {"use the column NAME as the measurement date", "列名の列を測定日として使う (採取日しかない表など)"}},
    {"--columns", nullptr, Kind::Flag,
     [](std::string_view, CommandLine* l, BatchMessage*) { return l->options.listColumns = true; },
     {"--columns", "--columns"},
     {"print the role found for each column instead of the\ntable, and exit",
      "表の代わりに、各列に見つけた役割を書いて終了"}},
    {"--help", "-h", Kind::Flag, [](std::string_view, CommandLine* l, BatchMessage*) { return l->help = true; },
     {"-h, --help", "-h, --help"},
     {"show this help and exit", "この説明を表示して終了"}},
    {"--version", nullptr, Kind::Flag, [](std::string_view, CommandLine* l, BatchMessage*) { return l->version = true; },
     {"--version", "--version"},
     {"show the version and exit", "版を表示して終了"}},
};
// clang-format on

const Option* FindOption(std::string_view name)
{
    // A linear search in table order. A name matches the long name or, when there is one, the
    // alias, so "-o" and "--output" find the same entry.
    for (const Option& o : kOptions)
        if (name == o.name || (o.alias && name == o.alias)) return &o;
    return nullptr;
}

// Columns a terminal shows `text` in: East Asian characters take two.
size_t DisplayWidth(std::string_view text)
{
    size_t width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes (10xxxxxx) add nothing, so each character is counted once, at
        // its lead byte.
        if ((c & 0xC0) == 0x80) continue;
        // Lead bytes from 0xE3 up count as two columns and all others as one, so ASCII and
        // two-byte characters are narrow: "--release 日付" is 10 + 4 = 14 columns.
        width += c >= 0xE3 ? 2 : 1;
    }
    return width;
}

}  // namespace

std::string OptionHelp(Language language)
{
    // usage and help hold English at index 0 and Japanese at index 1.
    const size_t index = language == Language::Japanese ? 1 : 0;
    // The help text starts at column 22, and continued lines are indented to the same column.
    const size_t column = 22;
    const std::string indent(column, ' ');
    std::string out;
    for (const Option& o : kOptions) {
        std::string left = std::string("  ") + o.usage[index];
        const size_t width = DisplayWidth(left);
        // A long left column puts the text on a line of its own.
        left += width + 2 <= column ? std::string(column - width, ' ') : "\n" + indent;
        std::string_view help = o.help[index];
        // Each '\n' in the help ends a line and starts the next one at the indent column; the text
        // after the last '\n' is added after the loop.
        for (size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
            left.append(help.substr(0, end)).append("\n").append(indent);
        }
        // Every option line ends with a newline, the last one included.
        out += left + std::string(help) + "\n";
    }
    return out;
}

bool ParseCommandLine(int argc, const char* const* argv, Language language, CommandLine* line, std::string* error)
{
    bool optionsEnded = false;
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An argument is the input file when options have ended, when it is "-" itself, or when it
        // does not start with '-'.
        if (optionsEnded || arg == "-" || arg.substr(0, 1) != "-") {
            // A second file, whether it comes before or after "--", ends the parse with an error.
            if (haveInput) {
                *error = L(language, "only one input file can be given", "入力ファイルは1つだけ指定できます");
                return false;
            }
            line->input = std::string(arg);
            haveInput = true;
            continue;
        }
        // After "--", every argument, even "--help", is taken as the input file.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string name(arg);
        std::string value;
        bool haveValue = false;
        // Only a long option splits at '='. The value is everything after the first '=' and may be
        // empty: "--output=" leaves an empty value, which the File check below refuses.
        if (const size_t eq = name.find('='); eq != std::string::npos && name.substr(0, 2) == "--") {
            value = name.substr(eq + 1);
            name.resize(eq);
            haveValue = true;
        } else if (const Option* o = FindOption(name.substr(0, 2));
                   name.size() > 2 && name[1] != '-' && o && o->kind != Kind::Flag) {
            // -oFILE: a short option's value attached, as other tools take it.
            value = name.substr(2);
            name.resize(2);
            haveValue = true;
        }
        const Option* option = FindOption(name);
        // A flag given a value with '=', as in "--bom=yes", is reported as an unknown option.
        if (!option || (option->kind == Kind::Flag && haveValue)) {
            *error = L(language, "unknown option ", "不明なオプション ") + std::string(arg);
            return false;
        }
        if (option->kind != Kind::Flag && !haveValue) {
            // The next argument is taken as the value whatever it looks like, so "--to --help"
            // reads "--help" as a date.
            if (i + 1 >= argc) {
                *error = L(language, "the option needs a value: ", "オプションに値が必要です: ") + name;
                return false;
            }
            value = argv[++i];
        }
        // Checked for every way of giving the value, so both "-o ''" and "--output=" are refused.
        if (option->kind == Kind::File && value.empty()) {
            *error = name + ": " + L(language, "the output file name is empty", "出力ファイルの名前が空です");
            return false;
        }
        BatchMessage fault;
        if (!option->store(value, line, &fault)) {
            *error = std::string(Named(name, fault).In(language));
            return false;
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
    // An empty path, which PresetFilePath gives when no file is found, is reported before anything
    // is read.
    if (path.empty()) {
        *error = L(language, "--preset: no preset.txt was found", "--preset: preset.txt が見つかりません");
        return false;
    }
    // ReadPresetFile fills the shared g_presets and returns how many entries it holds; both loops
    // below read only that many.
    const int count = ReadPresetFile(path);
    for (int i = 0; i < count; ++i) {
        // Names must match exactly, and the first preset with the name wins.
        if (name != g_presets[i].name) continue;
        // Values already set by --release or --ratio are kept, so the command line overrides the
        // preset whatever order the options came in.
        if (!options->release) options->release = g_presets[i].date;
        if (!options->ratio) options->ratio = ReleaseRatio{g_presets[i].ratio137, g_presets[i].ratio134};
        return true;
    }
    std::string names;
    // Lists the known names in file order, each quoted and separated by ", ", e.g. "\"a\", \"b\"";
    // with no presets the list is left off the message.
    for (int i = 0; i < count; ++i) names += std::string(i == 0 ? "" : ", ") + "\"" + g_presets[i].name + "\"";
    *error = L(language, "--preset: no preset named \"", "--preset: \"") + name +
             L(language, "\" in ", "\" という名前のプリセットは次のファイルにありません: ") + path;
    if (!names.empty()) error->append(L(language, " (presets: ", " (プリセット: ") + names + ")");
    return false;
}

}  // namespace tovela::batch
