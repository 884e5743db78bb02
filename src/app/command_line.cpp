/*
 * Answers the window program's command line before the toolkit starts. Help and version are
 * printed in the language the environment picks. Qt's own options are skipped together with their
 * values, and any other argument ends with a usage message and status 2. Arguments are scanned
 * left to right, so the first help, version or unknown argument decides the result.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "batch/messages.h"
#include "res/version.h"

namespace {

using tovela::batch::Language;
using tovela::batch::Pick;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

// Options the Qt toolkit takes itself (QGuiApplication and QApplication),
// with one or two dashes; the first group takes a value, as the next
// argument or after "=".
// clang-format off
constexpr std::string_view kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title", "qmljsdebugger"};
// clang-format on
constexpr std::string_view kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

std::string WindowHelpText(Language language)
{
    // Only Japanese gets the Japanese text; every other language gets the English one.
    if (language == Language::Japanese) {
        return "使い方: tovela [Qt のオプション]...\n"
               "放射性セシウム (137Cs, 134Cs) の減衰を計算するウィンドウを開きます。\n"
               "測定値の表をまとめて計算するには tovela-batch(1) を使います。\n"
               "\n"
               "  -h, --help     この説明を表示して終了\n"
               "  --version      版を表示して終了\n"
               "\n"
               "Qt の標準のオプション (-platform 名前、-display ディスプレイ、-style 名前 など) も使えます。\n";
    }
    return "Usage: tovela [QT-OPTION]...\n"
           "Open the window that calculates the decay of radioactive cesium\n"
           "(Cs-137, Cs-134); its interface is Japanese. Tables of measurements are\n"
           "calculated with tovela-batch(1).\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "The standard options of the Qt toolkit (-platform NAME, -display DISPLAY,\n"
           "-style NAME and others) are accepted.\n";
}

// 0 when `arg` is none of the toolkit's options, else how many arguments it
// takes up (itself, and its value when that follows separately).
int QtOptionLength(std::string_view arg)
{
    // A lone "-" or an argument not starting with a dash is never a toolkit option.
    if (arg.size() < 2 || arg[0] != '-') return 0;
    // One or two dashes are accepted alike, so "-style" and "--style" both match.
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    for (std::string_view o : kQtValueOptions) {
        // "--platform=offscreen" gives 1, since the value is inside it; "-platform offscreen"
        // gives 2, since the value is the next argument.
        if (name == o) return eq == std::string_view::npos ? 2 : 1;
    }
    for (std::string_view o : kQtFlagOptions) {
        // Flags are compared with the whole argument, so "-sync=1" is not taken and is reported as
        // unknown.
        if (arg == o) return 1;
    }
    return 0;
}

int Print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    // A failed flush, such as on a closed standard output, turns a printed answer into status 2.
    return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv)
{
    const Language language = tovela::batch::LanguageFromEnvironment();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") return Print(WindowHelpText(language));
        if (arg == "--version") return Print("tovela " TOVELA_VERSION "\n");
        if (const int n = QtOptionLength(arg)) {
            // Skips the separate value; a value option given last pushes i past argc, and the loop
            // simply ends.
            i += n - 1;
            continue;
        }
        std::fprintf(
            stderr, "tovela: %s%s\n%s\n", std::string(Pick(language, "unknown argument ", "不明な引数 ")).c_str(),
            argv[i],
            std::string(Pick(language, "Try 'tovela --help'.", "詳しくは tovela --help を見てください。")).c_str());
        return kExitUsage;
    }
    // Reached only when every argument was a toolkit option or a value of one.
    return std::nullopt;
}
