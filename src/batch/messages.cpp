#include "batch/messages.h"

#include <cstdlib>

namespace tovela::batch {

Language LanguageFromEnvironment()
{
    // POSIX order: the first of these that is set and not empty decides.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view v(value);
        return v.substr(0, 2) == "ja" ? Language::Japanese : Language::English;
    }
    return Language::English;
}

std::string GroupedCount(int64_t n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    size_t i = 0;
    if (digits[0] == '-') out.push_back(digits[i++]);
    for (; i < digits.size(); ++i) {
        out.push_back(digits[i]);
        const size_t left = digits.size() - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    return out;
}

std::string HelpText(Language language)
{
    if (language == Language::Japanese) {
        return R"(使い方: tovela-batch [オプション]... [ファイル]
セシウムの測定値の表 (CSV、カンマ区切りまたはタブ区切り) を共通の計算日に減衰補正します。
ファイルを読みます (ファイルが - または省略のときは標準入力)。結果の CSV は標準出力に書きます。

  --release 日付       release_date (放出日) がない行の放出日
  --ratio A:B          放出比率 137Cs:134Cs (例 1:0.9)。ratio137/ratio134 がない行に使う
  --preset 名前        preset.txt のプリセットの放出日と放出比率を使う
  --to 日付            calc_date (計算日) がない行の計算日 (既定: 今日)
  --limit X            below_limit_date 列を加える: 予測総量が X を下回る最初の日
  --tolerance 百分率   実測134Cs比と予測の差の許容 (既定 20)
  --precision 4|full   小数4桁 (画面と同じ、既定) または往復で同じ値になる最短表記
  --headers en|ja      加える列の名前の言語 (既定 en)
  -o, --output ファイル  標準出力の代わりにファイルに書く (完成してから置き換える)
  --bom                出力の先頭に UTF-8 の BOM を付ける (表計算ソフト向け)
  --nd-as limit|half|zero  検出下限未満の値を検出下限、その半分、0 の数値で書く
                       (censored 列に置き換えた入力を書く)
  --column 役割=列名   列名の列に役割を与える (繰り返し可、役割 none はそのまま)
  --date-column 列名   列名の列を測定日として使う (採取日しかない表など)
  --columns            表の代わりに、各列に見つけた役割を書いて終了
  -h, --help           この説明を表示して終了
  --version            版を表示して終了

日付: 2011-03-12 または 2011/3/12 (後ろの時刻は無視)。
終了ステータス: 0 すべての行を計算, 1 エラーのある行あり (error 列を参照), 2 表を処理できない。
列の名前は tovela-batch(1) を参照してください。
)";
    }
    return R"(Usage: tovela-batch [OPTION]... [FILE]
Decay-correct a table of cesium measurements (CSV, comma or tab separated)
to a common calculation date. Reads FILE, or standard input when FILE is -
or absent; writes CSV to standard output.

  --release DATE      release date for rows without release_date
  --ratio A:B         release ratio Cs-137:Cs-134 (e.g. 1:0.9) for rows
                      without ratio137 and ratio134
  --preset NAME       release date and ratio of a preset in preset.txt
  --to DATE           calculation date for rows without calc_date
                      (default: today)
  --limit X           add below_limit_date: the first date on which the
                      forecast total is below X
  --tolerance PCT     allowed difference between the measured and the
                      predicted Cs-134/Cs-137 ratio, in percent (default 20)
  --precision 4|full  4 decimals as in the window (default), or the shortest
                      text that reads back as the same number
  --headers en|ja     language of the added column names (default en)
  -o, --output FILE   write to FILE instead of standard output (replaced
                      only once the table is complete)
  --bom               start the output with a UTF-8 byte-order mark, for
                      spreadsheet programs
  --nd-as limit|half|zero
                      write values below a detection limit as plain numbers:
                      the limit, half of it, or 0 (a censored column names
                      the substituted inputs)
  --column ROLE=NAME  give the column NAME the role ROLE (repeatable; the
                      role none carries the column through)
  --date-column NAME  use the column NAME as the measurement date
  --columns           print the role found for each column instead of the
                      table, and exit
  -h, --help          show this help and exit
  --version           show the version and exit

Dates: 2011-03-12 or 2011/3/12, optionally followed by a time (ignored).
Exit status: 0 every row corrected, 1 some rows have an error (see the
error column), 2 the table could not be processed.
See tovela-batch(1) for the column names.
)";
}

} // namespace tovela::batch
