// The typed readers of option values, which the table window's condition
// fields call too, and the command line that names their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/options.h"

namespace {
namespace options {

using namespace tovela::batch;

// Each row goes through its option's typed reader and then through ParseCommandLine in both
// languages. The two must agree on acceptance. On rejection, the command line's message must be
// the option's name, a colon and a space, then the reader's message in that language.
TEST(OptionValues, EachReaderAndTheCommandLineSayTheSame)
{
    struct Row {
        const char* option;
        const char* text;
        const char* english;  // nullptr: taken
        // A null Japanese text skips only the reader's own check. The command-line loop below
        // still compares both languages with whatever the reader produced.
        const char* japanese;
    } rows[] = {
        {"--release", "2011/3/12 14:46", nullptr, nullptr},
        {"--release", "2011-02-30", "\"2011-02-30\" is not a date (write 2011-03-12 or 2011/3/12)",
         "\"2011-02-30\" は日付ではありません (2011-03-12 または 2011/3/12 の形で書いてください)"},
        {"--ratio", "1:0.9", nullptr, nullptr},
        {"--ratio", "1/0.9", "\"1/0.9\" is not a ratio (write Cs-137:Cs-134, e.g. 1:0.9)", nullptr},
        {"--ratio", "0:0", "\"0:0\" has both parts 0: at least one must be nonzero", nullptr},
        {"--ratio", "1:1e999", "\"1:1e999\" is out of range (0, or a size from 2.4704e-324 to 1.7976e308)",
         "\"1:1e999\" は範囲外の数値です (0 か、絶対値が 2.4704e-324 から 1.7976e308 までの数)"},
        {"--limit", "3e-324", nullptr, nullptr},  // inside the range the message states
        {"--limit", "1.79e308", nullptr, nullptr},
        {"--limit", "2e-324", "\"2e-324\" is out of range (0, or a size from 2.4704e-324 to 1.7976e308)", nullptr},
        {"--limit", "1.8e308", "\"1.8e308\" is out of range (0, or a size from 2.4704e-324 to 1.7976e308)", nullptr},
        {"--limit", "0", "\"0\" is not a limit above 0", "\"0\" は0より大きい基準値ではありません"},
        {"--tolerance", "15%", nullptr, nullptr},
        {"--tolerance", "-1%", "\"-1%\" is not a percentage of 0 or more", nullptr},
        {"--tolerance", "1e999%", "\"1e999%\" is out of range (0, or a size from 2.4704e-324 to 1.7976e308)", nullptr},
    };
    for (const Row& r : rows) {
        // The rows share one loop, so the trace labels any failure with its option and text.
        SCOPED_TRACE(std::string(r.option) + " " + r.text);
        BatchOptions o;
        BatchMessage error;
        const std::string name = r.option;
        bool ok = false;
        // Exactly one branch matches a row. emplace creates the optional value first, so the
        // reader has a field to write into.
        if (name == "--release") ok = ReadDateValue(r.text, &o.release.emplace(), &error);
        if (name == "--ratio") ok = ReadRatioValue(r.text, &o.ratio.emplace(), &error);
        if (name == "--limit") ok = ReadLimitValue(r.text, &o.limit.emplace(), &error);
        if (name == "--tolerance") ok = ReadToleranceValue(r.text, &o.tolerancePercent, &error);
        // A reader must reject exactly the rows that carry an English message.
        EXPECT_EQ(ok, r.english == nullptr);
        if (r.english) {
            EXPECT_EQ(error.english, r.english);
        }
        if (r.japanese) {
            EXPECT_EQ(error.japanese, r.japanese);
        }
        // The command line says the same, after the option's name.
        for (const Language language : {Language::English, Language::Japanese}) {
            // The program name, option and value are separate words, so the count passed is 3.
            const std::vector<const char*> argv = {"tovela-batch", r.option, r.text};
            CommandLine line;
            std::string message;
            EXPECT_EQ(ParseCommandLine(3, argv.data(), language, &line, &message), ok);
            if (!ok) {
                // For example, "--limit" with "0" must give "--limit: \"0\" is not a limit above
                // 0" in English.
                EXPECT_EQ(message, name + ": " + std::string(error.In(language)));
            }
        }
    }
}

TEST(OptionValues, ChoicesAndStandardOutput)
{
    struct Row {
        std::vector<const char*> args;
        const char* error;  // "": taken
    } rows[] = {
        {{"--encoding", "utf-8"}, ""},
        {{"--encoding=shift-jis"}, ""},
        {{"--encoding", "UTF-8"}, "--encoding: \"UTF-8\" is not utf-8 or shift-jis"},
        {{"--encoding"}, "the option needs a value: --encoding"},
        {{"-o", "-"}, ""},
        {{"--bom=yes"}, "unknown option --bom=yes"},
    };
    for (const Row& r : rows) {
        std::vector<const char*> argv = {"tovela-batch"};
        // The program name goes first so each row's arguments start where a real command line's
        // would.
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        CommandLine line;
        std::string error;
        const bool ok = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), Language::English, &line, &error);
        // The first argument labels a failing row.
        EXPECT_EQ(ok, *r.error == '\0') << r.args[0];
        // Accepted rows must leave the message empty. Rejected ones must match it exactly, as for
        // a missing value or an unknown option.
        EXPECT_EQ(error, r.error);
    }
    // Parsing both options together must store the encoding as Cp932 and keep "-" as the output,
    // not read it as an option.
    const char* argv[] = {"tovela-batch", "--encoding", "shift-jis", "-o", "-"};
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(5, argv, Language::English, &line, &error));
    EXPECT_EQ(line.options.encoding, InputEncoding::Cp932);
    EXPECT_EQ(line.output, "-");
}

}  // namespace options
}  // namespace
