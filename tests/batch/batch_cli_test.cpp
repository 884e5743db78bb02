// The built tovela-batch run as a child process: standard input and output,
// files, exit status, messages by locale, presets from the window's folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_process.h"

namespace {

// Each test gets a fresh TempFolder in m_folder, and the tests name files in it by relative paths
// such as "samples.csv" or "ro/out.csv", then read the results back through m_folder.
class BatchCliTest : public ::testing::Test {
protected:
    // Runs the program with a clean locale and `env` added, feeding `input`
    // on standard input.
    Child Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::vector<std::string>& env = {}, const std::string& exe = TOVELA_BATCH_EXE)
    {
        return RunBatchProcess(m_folder, args, input, env, exe);
    }
    // The same with the shell's redirections of standard input and output.
    Child Shell(const std::vector<std::string>& args, const std::string& redirections,
                const std::vector<std::string>& env = {}, const std::string& exe = TOVELA_BATCH_EXE)
    {
        return RunBatchShell(m_folder, args, redirections, env, exe);
    }

    TempFolder m_folder;
};

const char* const kTable = "sample,measurement_date,total_bq\nA-1,2011-03-12,100\n";
// The table kTable gives under the shared defaults: the input columns, then the computed ones,
// then an empty error cell (the trailing comma). Days run from the 2011-03-11 release: 1 to the 12
// March measurement, and 5479 + 296 = 5775 to 2027-01-01. The two measured nuclides split the 100
// Bq total as 52.6529 + 47.3471.
const char* const kCorrected =
    "sample,measurement_date,total_bq,days_to_measurement,days_to_calc,ratio134_measurement,ratio134_calc,"
    "cs137_measured,cs134_measured,cs137_release,cs134_release,total_release,cs137_calc,cs134_calc,total_calc,error\n"
    "A-1,2011-03-12,100,1.00,5775.00,0.8992,0.0064,52.6529,47.3471,52.6562,47.3906,100.0468,36.6163,0.2347,36.8511,\n";

TEST_F(BatchCliTest, StandardInputToStandardOutputAndFiles)
{
    // Release date, ratio and calculation date; without them a row's empty cells could not be
    // filled.
    const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
    // No file, and "-": standard input.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
        std::vector<std::string> args = defaults;
        args.insert(args.end(), extra.begin(), extra.end());
        // An empty extra list and "-" both read standard input, so both must give exactly
        // kCorrected and no message.
        const Child c = Run(args, kTable);
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.out, kCorrected);
        EXPECT_EQ(c.err, "");
    }
    // A file in, a file out.
    WriteFile(m_folder / "samples.csv", kTable);
    std::vector<std::string> args = defaults;
    args.insert(args.end(), {"--output", "corrected.csv", "samples.csv"});
    Child c = Run(args);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "");
    // With --output the table goes only to the file, so standard output stays empty.
    EXPECT_EQ(ReadFile(m_folder / "corrected.csv"), kCorrected);

    // Bad rows: the whole table still comes out, the status says so.
    c = Run(defaults, std::string(kTable) + "B-2,2011-03-32,100\n");
    // Status 1 means the run finished but some rows were refused, unlike the status 2 stops below.
    EXPECT_EQ(c.status, 1);
    // Good rows come out the same whether or not a bad row follows, so the output starts with
    // kCorrected unchanged.
    EXPECT_EQ(c.out.substr(0, std::string(kCorrected).size()), kCorrected);
    // The bad row keeps its own cells, every computed cell is empty, and the error cell is quoted
    // with its inner quotes doubled.
    EXPECT_NE(c.out.find("B-2,2011-03-32,100,,,,,,,,,,,,,\"measurement_date: \"\"2011-03-32\"\" is not a date"),
              std::string::npos)
        << c.out;
    EXPECT_EQ(c.err,
              "tovela-batch: line 3: measurement_date: \"2011-03-32\" is not a date (write 2011-03-12 or 2011/3/12)\n");

    // A missing column stops before anything is written, and no file is left.
    args = defaults;
    args.insert(args.end(), {"-o", "stopped.csv"});
    c = Run(args, "sample,total_bq\nA,100\n");
    // Status 2 is a stop: the missing measurement_date column is found before any output, so
    // neither standard output nor the -o file exists.
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "stopped.csv"));
    EXPECT_NE(c.err.find("measurement_date"), std::string::npos);

    // An unreadable input also stops with status 2, and the message names the file.
    c = Run({"missing.csv"});
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.err.find("missing.csv"), std::string::npos);
}

TEST_F(BatchCliTest, MessagesFollowTheLocale)
{
    // The rows check the order of the locale variables. LC_ALL beats LANG, LC_MESSAGES beats LANG,
    // an empty LC_ALL counts as unset, and a Japanese locale in another encoding still gives
    // Japanese.
    struct Row {
        std::vector<std::string> env;
        bool japanese;
    } rows[] = {
        {{}, false},
        {{"LANG=ja_JP.UTF-8"}, true},
        {{"LANG=ja_JP.UTF-8", "LC_ALL=C"}, false},
        {{"LANG=C", "LC_MESSAGES=ja_JP.UTF-8"}, true},
        {{"LANG=en_US.UTF-8", "LC_ALL="}, false},
        {{"LC_ALL=ja_JP.eucJP"}, true},
    };
    for (const auto& r : rows) {
        const std::string label = r.env.empty() ? "no locale" : r.env[0];
        Child c = Run({"--help"}, "", r.env);
        EXPECT_EQ(c.status, 0);
        EXPECT_EQ(c.out.rfind(r.japanese ? "使い方: tovela-batch" : "Usage: tovela-batch", 0), 0u) << label;
        // No --to here; the row fails anyway because "x" is not a number, giving status 1 and a
        // line-2 message.
        c = Run({"--release", "2011-03-11", "--ratio", "1:0.9"}, "measurement_date,total_bq\n2011-03-12,x\n", r.env);
        EXPECT_EQ(c.status, 1);
        EXPECT_EQ(c.err.rfind(r.japanese ? "tovela-batch: 2 行目: " : "tovela-batch: line 2: ", 0), 0u)
            << label << c.err;
        // "fr" is not a headers language, so the run stops with status 2 and points to --help in
        // the messages' language.
        c = Run({"--headers", "fr"}, "", r.env);
        EXPECT_EQ(c.status, 2);
        EXPECT_NE(c.err.find(r.japanese ? "tovela-batch --help を見てください" : "Try 'tovela-batch --help'"),
                  std::string::npos)
            << label << c.err;
    }
    const Child v = Run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("tovela-batch ", 0), 0u);
}

TEST_F(BatchCliTest, PresetFoundWhereTheWindowFindsIt)
{
    const std::string preset = "2011,3,11,14,46,0,Fukushima,0.9,1\n";
    // The per-user preset folder is taken from XDG_CONFIG_HOME, so the copy in bin must read
    // m_folder/xdg/tovela/preset.txt.
    const std::string xdg = "XDG_CONFIG_HOME=" + (m_folder / "xdg");
    WriteFile(m_folder / "xdg/tovela/preset.txt", preset);
    // A copy in its own folder reads work/ beside itself; an installed copy
    // (in a bin folder) the per-user folder.
    WriteFile(m_folder / "unpacked/work/preset.txt", preset);
    // Each folder gets its own copy of the program; only "unpacked" has a work/ folder beside it,
    // so it must read that copy instead.
    for (const char* folder : {"unpacked", "bin"}) {
        const std::string exe = m_folder / (std::string(folder) + "/tovela-batch");
        std::filesystem::create_directories(m_folder / folder);
        std::filesystem::copy_file(TOVELA_BATCH_EXE, exe);
        // The preset alone must give the same output as the explicit defaults do.
        Child c = Run({"--preset", "Fukushima", "--to", "2027-01-01"}, kTable, {xdg}, exe);
        EXPECT_EQ(c.status, 0) << folder << c.err;
        EXPECT_EQ(c.out, kCorrected) << folder;
        // --ratio overrides the preset's ratio, the preset still gives the date.
        c = Run({"--preset", "Fukushima", "--ratio", "1:1", "--to", "2027-01-01"}, kTable, {xdg}, exe);
        // With 1:1 the measurement-day ratio becomes 0.9991 instead of 0.8992, while
        // days_to_measurement stays 1.00 from the preset's date.
        EXPECT_NE(c.out.find(",1.00,5775.00,0.9991,"), std::string::npos) << folder << c.out;
        // An unknown preset stops with status 2, and the message quotes the names the preset file
        // does hold.
        c = Run({"--preset", "Nowhere"}, kTable, {xdg}, exe);
        EXPECT_EQ(c.status, 2) << folder;
        EXPECT_NE(c.err.find("\"Fukushima\""), std::string::npos) << folder << c.err;
    }
}

// Standard output that is the input file would be read back as it grows:
// refused before anything is written, however the shell names the file.
// "-o -" is standard output.
TEST_F(BatchCliTest, OutputThatIsTheInput)
{
    const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
    // clang-format off
    struct Case {
        std::vector<std::string> args;
        const char* redirections;
        int status;
        const char* message;
    } cases[] = {
        {{"in.csv"}, ">> in.csv", 2, "tovela-batch: standard output is the input file: in.csv\n"},
        {{}, "< in.csv >> in.csv", 2, "tovela-batch: standard output is the input file: standard input\n"},
        {{"-", "-o", "-"}, "< in.csv 1<> in.csv", 2, "tovela-batch: standard output is the input file: standard input\n"},
        {{"in.csv", "--output=in.csv"}, "> stdout", 2, "tovela-batch: the output file is the input: in.csv\n"},
        {{"in.csv"}, "> stdout", 0, ""},
        {{"in.csv", "-o", "-"}, "> stdout", 0, ""},
        {{"in.csv"}, ">> /dev/null", 0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirections);
        WriteFile(m_folder / "in.csv", kTable);
        std::vector<std::string> args = defaults;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Child r = Shell(args, c.redirections);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // In every case the input must survive untouched, including the refused ones where the
        // shell opened it for writing.
        EXPECT_EQ(ReadFile(m_folder / "in.csv"), kTable);
        // Only successful runs sent to "> stdout" produce the table there; the refusals and the
        // /dev/null run leave nothing.
        EXPECT_EQ(r.out, c.status == 0 && std::string(c.redirections) == "> stdout" ? kCorrected : "");
        // "-o -" must mean standard output, never a file named "-".
        EXPECT_FALSE(std::filesystem::exists(m_folder / "-"));
    }
    // One device for both is no file read back.
    const Child r = Shell(defaults, "< /dev/null > /dev/null");
    // Reading and writing the same device is not refused, because nothing written can be read
    // back.
    EXPECT_EQ(r.err.find("is the input"), std::string::npos) << r.err;
}

// Every message, its reason included, in the language of the messages:
// the reasons are the program's own, whatever locales are installed.
TEST_F(BatchCliTest, ReasonsSpeakTheMessagesLanguage)
{
    const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
    const bool root = geteuid() == 0;
    const std::string readOnly = m_folder / "ro";
    std::filesystem::create_directories(readOnly);
    // A read-only mount of its own (root only), unmounted on every path out.
    const std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + readOnly + "' 2>/dev/null && echo old > '" +
                              readOnly + "/old.csv' && mount -o remount,ro '" + readOnly + "'";
    // old.csv is written before the remount so the existing-file case has a file to reopen;
    // mounted stays false when not root or when any step fails.
    const bool mounted = root && std::system(mount.c_str()) == 0;
    struct Unmount {
        bool on;
        std::string path;
        ~Unmount()
        {
            if (on) (void)!std::system(("umount '" + path + "' 2>/dev/null").c_str());
        }
    } unmount{root, readOnly};
    // clang-format off
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* redirections;
        const char* english;
        const char* japanese;
        bool needsMount;
    } cases[] = {
        {"full disk", {}, "< stdin > /dev/full", "cannot write standard output: No space left on device",
         "書き込めません: 標準出力: デバイスに空き領域がありません", false},
        {"missing input", {"missing.csv"}, "> stdout", "cannot read missing.csv: No such file or directory",
         "読めません: missing.csv: そのようなファイルやフォルダはありません", false},
        {"read-only mount", {"-o", "ro/out.csv"}, "< stdin > stdout", "cannot write ro/out.csv: Read-only file system",
         "書き込めません: ro/out.csv: 読み出し専用のファイルシステムです", true},
        {"read-only mount, existing file", {"-o", "ro/old.csv"}, "< stdin > stdout",
         "cannot write ro/old.csv: Read-only file system", "書き込めません: ro/old.csv: 読み出し専用のファイルシステムです",
         true},
        {"number out of range", {"--limit", "1e-330"}, "< stdin > stdout",
         "--limit: \"1e-330\" is out of range (0, or a size from 2.4704e-324 to 1.7976e308)",
         "--limit: \"1e-330\" は範囲外の数値です (0 か、絶対値が 2.4704e-324 から 1.7976e308 までの数)", false},
        {"encoding not known", {"--encoding", "latin-1"}, "< stdin > stdout",
         "--encoding: \"latin-1\" is not utf-8 or shift-jis", "--encoding: \"latin-1\" は utf-8 でも shift-jis でもありません",
         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Without the mount these cases are reported as skipped and pass instead of failing.
        if (c.needsMount && !mounted) {
            std::printf("skipped \"%s\": mounting a read-only file system needs root\n", c.what);
            continue;
        }
        for (const bool japanese : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (japanese ? ", Japanese" : ", English"));
            WriteFile(m_folder / "stdin", kTable);
            std::vector<std::string> args = defaults;
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Child r = Shell(args, c.redirections,
                                  japanese ? std::vector<std::string>{"LANG=ja_JP.UTF-8"} : std::vector<std::string>{});
            EXPECT_EQ(r.status, 2);
            // The message must start with the program's prefix and the whole reason, the system
            // error text included, in the chosen language.
            EXPECT_EQ(r.err.rfind(std::string("tovela-batch: ") + (japanese ? c.japanese : c.english), 0), 0u) << r.err;
        }
    }
    // A run that takes a subnormal takes what the message says it takes.
    const Child tiny = Run(defaults, "measurement_date,total_bq\n2011-03-12,6e-324\n");
    EXPECT_EQ(tiny.status, 0) << tiny.err;
}

// --encoding names the encoding instead of the guess: both names taken.
TEST_F(BatchCliTest, EncodingOptionTakesItsTwoNames)
{
    const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
    for (const char* name : {"utf-8", "shift-jis"}) {
        std::vector<std::string> args = defaults;
        args.insert(args.end(), {std::string("--encoding=") + name});
        const Child r = Run(args, kTable);
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.out, kCorrected) << name;
    }
}

// The out-of-range message states the range the program takes: both ends
// it names are taken, and the nearest numbers beyond them are refused.
TEST_F(BatchCliTest, TheOutOfRangeMessageStatesTheRangeTaken)
{
    const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
    const auto limit = [&](const std::string& value) {
        std::vector<std::string> args = defaults;
        args.insert(args.end(), {"--limit", value});
        return Run(args, kTable);
    };
    // 1e-400 is far out of range, so its message shows the range to parse.
    const std::string message = limit("1e-400").err;
    const size_t from = message.find("from "), to = message.find(" to ", from);
    ASSERT_NE(from, std::string::npos) << message;
    ASSERT_NE(to, std::string::npos) << message;
    // The 5 and the 4 skip "from " and " to ", leaving the two printed bounds.
    const std::string low = message.substr(from + 5, to - from - 5);
    const std::string high = message.substr(to + 4, message.find(')', to) - to - 4);
    EXPECT_EQ(low, "2.4704e-324");
    EXPECT_EQ(high, "1.7976e308");
    const size_t reason = message.find("is out of range");
    // The text from "is out of range" through ")" must recur, unchanged, in every refusal below.
    const std::string range = message.substr(reason, message.find(')', to) + 1 - reason);
    // clang-format off
    struct Case {
        std::string value;
        bool taken;
    } cases[] = {
        {low, true},          {high, true},         {"2.4703e-324", false}, {"2e-324", false},
        {"1.7977e308", false}, {"2.5e-324", true},  {"4.9e-324", true},     {"1.797e308", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Child r = limit(c.value);
        EXPECT_EQ(r.status, c.taken ? 0 : 2) << c.value << ": " << r.err;
        if (!c.taken) {
            // The refused value is quoted and followed directly by the same range text.
            EXPECT_NE(r.err.find("\"" + c.value + "\" " + range), std::string::npos) << r.err;
        }
    }
}

// A short option takes its value attached (-oFILE) as well as apart.
TEST_F(BatchCliTest, AShortOptionTakesItsValueAttached)
{
    const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:0.9", "--to", "2027-01-01"};
    for (const std::vector<std::string>& output : {std::vector<std::string>{"-oout.csv"}, {"-o", "out.csv"}}) {
        SCOPED_TRACE(output[0]);
        // The file is removed first, so the second spelling must write out.csv itself.
        std::filesystem::remove(m_folder / "out.csv");
        std::vector<std::string> args = defaults;
        args.insert(args.end(), output.begin(), output.end());
        const Child r = Run(args, kTable);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(m_folder / "out.csv"), kCorrected);
    }
    // A flag takes nothing attached.
    std::vector<std::string> args = defaults;
    // -h takes no value, so "-hx" is an unknown option, not help followed by "x".
    args.push_back("-hx");
    const Child r = Run(args, kTable);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tovela-batch: unknown option -hx", 0), 0u) << r.err;
}

}  // namespace
