/*
 * Builds the user-facing texts of tovela-batch. It picks the language from the locale variables,
 * formats counts with thousands separators and assembles the help around the option lines. Its
 * message builders return a BatchMessage holding an English and a Japanese text, so the caller
 * chooses the language only when it prints. Named puts an option's or a column's name in front of
 * both texts. ReasonText turns an errno into words: a fixed Japanese table covers file errors, and
 * the user's locale covers the rest.
 */
#include "batch/messages.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tovela::batch {

Language LanguageFromEnvironment()
{
    // POSIX order: the first of these that is set and not empty decides.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An unset or empty variable is skipped, but the first one with any value ends the search:
        // LC_ALL=C gives English even when LANG starts with "ja".
        if (value == nullptr || *value == '\0') continue;
        const std::string_view v(value);
        // Only the first two characters count, so "ja_JP.UTF-8" and "ja" are both Japanese; a
        // value shorter than two characters never matches.
        return v.substr(0, 2) == "ja" ? Language::Japanese : Language::English;
    }
    return Language::English;
}

std::string GroupedCount(int64_t n)
{
    // std::to_string always writes at least one digit, so digits[0] exists even for 0.
    const std::string digits = std::to_string(n);
    std::string out;
    size_t i = 0;
    // The minus sign is copied first so it is not counted among the digits: -1234 gives "-1,234".
    if (digits[0] == '-') out.push_back(digits[i++]);
    for (; i < digits.size(); ++i) {
        out.push_back(digits[i]);
        // left is how many digits follow this one, and a comma goes after each digit with a
        // multiple of three still to come. For 1234567 commas fall after the 1 (6 left) and the 4
        // (3 left), giving "1,234,567"; after the last digit left is 0 and nothing is added.
        const size_t left = digits.size() - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    return out;
}

std::string HelpText(Language language, std::string_view options)
{
    if (language == Language::Japanese) {
        // The option lines are inserted between the description and the notes on dates and exit
        // status. The raw string after them starts with a newline, so one empty line follows them
        // when they end with a newline, as OptionHelp's output does.
        return R"(使い方: tovela-batch [オプション]... [ファイル]
セシウムの測定値の表 (CSV、カンマ区切りまたはタブ区切り) を共通の計算日に減衰補正します。
ファイルを読みます (ファイルが - または省略のときは標準入力)。結果の CSV は標準出力に書きます。

)" + std::string(options) +
               R"(
日付: 2011-03-12 または 2011/3/12 (後ろの時刻は無視)。
終了ステータス: 0 すべての行を計算, 1 エラーのある行あり (error 列を参照), 2 表を処理できない。
列の名前は tovela-batch(1) を参照してください。
)";
    }
    return R"(Usage: tovela-batch [OPTION]... [FILE]
Decay-correct a table of cesium measurements (CSV, comma or tab separated)
to a common calculation date. Reads FILE, or standard input when FILE is -
or absent; writes CSV to standard output.

)" + std::string(options) +
           R"(
Dates: 2011-03-12 or 2011/3/12, optionally followed by a time (ignored).
Exit status: 0 every row corrected, 1 some rows have an error (see the
error column), 2 the table could not be processed.
See tovela-batch(1) for the column names.
)";
}

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Every value message has the same shape in both languages: the value in double quotes, a space,
// then the fault, e.g. "\"abc\" is not a limit above 0".
BatchMessage About(std::string_view text, std::string_view english, std::string_view japanese)
{
    return {Quoted(text) + " " + std::string(english), Quoted(text) + " " + std::string(japanese)};
}

}  // namespace

BatchMessage ValueMessage(std::string_view text, const CellRefusal& why)
{
    return About(text, why.english, why.japanese);
}

BatchMessage NotADateMessage(std::string_view text) { return ValueMessage(text, NotADateRefusal()); }

BatchMessage OutOfRangeMessage(std::string_view text) { return ValueMessage(text, OutOfRangeRefusal()); }

BatchMessage NotAnNdModeMessage(std::string_view text)
{
    return About(text, "is not limit, half or zero", "は limit、half、zero のどれでもありません");
}

BatchMessage NotAColumnRoleMessage(std::string_view text)
{
    return About(
        text, "is not ROLE=NAME with a role such as sample, measurement_date, total_bq, cs137_bq, cs134_bq or none",
        "は 役割=列名 の形ではありません (役割は sample、measurement_date、total_bq、cs137_bq、cs134_bq、none など)");
}

BatchMessage NamesNoColumnMessage(std::string_view text)
{
    return About(text, "names no column", "は列を指定していません");
}

BatchMessage NoReleaseDateMessage()
{
    return {"no release date: give a release_date (放出日) column, --release or --preset",
            "放出日がありません: release_date (放出日) 列、--release または --preset で指定してください"};
}

BatchMessage NoReleaseRatioMessage()
{
    return {"no release ratio: give ratio137 and ratio134 columns, --ratio or --preset",
            "放出比率がありません: ratio137 と ratio134 の列、--ratio または --preset で指定してください"};
}

BatchMessage NotARatioMessage(std::string_view text)
{
    return About(text, "is not a ratio (write Cs-137:Cs-134, e.g. 1:0.9)",
                 "は比率ではありません (137Cs:134Cs の形、例 1:0.9)");
}

BatchMessage BothRatioPartsZeroMessage(std::string_view text)
{
    return About(text, "has both parts 0: at least one must be nonzero",
                 "は両方が 0 です: 少なくとも一方は 0 以外にしてください");
}

BatchMessage NotALimitMessage(std::string_view text)
{
    return About(text, "is not a limit above 0", "は0より大きい基準値ではありません");
}

BatchMessage NotAPercentageMessage(std::string_view text)
{
    return About(text, "is not a percentage of 0 or more", "は0以上の百分率ではありません");
}

// first and second appear verbatim in both languages, so the words a user must type stay the same:
// NotEitherMessage("x", "en", "ja") gives "\"x\" is not en or ja".
BatchMessage NotEitherMessage(std::string_view text, std::string_view first, std::string_view second)
{
    const std::string a(first), b(second);
    return About(text, "is not " + a + " or " + b, "は " + a + " でも " + b + " でもありません");
}

// The same name and ": " go in front of both texts, so a named message still carries both
// languages.
BatchMessage Named(std::string_view name, const BatchMessage& message)
{
    const std::string prefix = std::string(name) + ": ";
    return {prefix + message.english, prefix + message.japanese};
}

std::string ReasonText(int error, Language language)
{
    // English uses the C library's own text.
    if (language == Language::English) return std::strerror(error);
    // The system's own Japanese texts exist only where a Japanese locale is
    // installed; these are the ones reading and writing files meet.
    struct Reason {
        int error;
        const char* japanese;
    };
    static const Reason kReasons[] = {
        {ENOSPC, "デバイスに空き領域がありません"},
        {EDQUOT, "ディスク使用量の上限を超えています"},
        {EROFS, "読み出し専用のファイルシステムです"},
        {EACCES, "許可がありません"},
        {EPERM, "操作が許可されていません"},
        {ENOENT, "そのようなファイルやフォルダはありません"},
        {ENOTDIR, "フォルダではありません"},
        {EISDIR, "フォルダです"},
        {EEXIST, "ファイルがすでにあります"},
        {ELOOP, "シンボリックリンクの段数が多すぎます"},
        {ENAMETOOLONG, "ファイル名が長すぎます"},
        {EFBIG, "ファイルが大きすぎます"},
        {EIO, "入出力エラーです"},
        {EPIPE, "パイプの読み手がいません"},
        {EMFILE, "開いているファイルが多すぎます"},
        {ENFILE, "開いているファイルが多すぎます"},
        {ENOMEM, "メモリが足りません"},
        {EBUSY, "使用中です"},
    };
    // An errno found in the table gets the same Japanese words whatever locales the system has
    // installed.
    for (const Reason& r : kReasons)
        if (r.error == error) return r.japanese;
    // Anything rarer in the user's own locale, when it is installed.
    const locale_t user = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
    // An empty locale name takes LC_MESSAGES from the environment; if that locale cannot be made,
    // the text falls back to strerror in the current locale.
    if (user == static_cast<locale_t>(nullptr)) return std::strerror(error);
    // The text is copied into a std::string before freelocale, since POSIX lets freeing the locale
    // invalidate the string strerror_l returned.
    std::string text = strerror_l(error, user);
    freelocale(user);
    return text;
}

}  // namespace tovela::batch
