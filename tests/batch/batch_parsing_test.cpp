// tovela-batch's reading through its library: records fed a byte at a time,
// dates and numbers in cells, the separator, the command line and presets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch_support.h"
#include "store/preset_list.h"
#include "support/temp_folder.h"

using namespace tovela::batch;

namespace {

TEST(BatchParsing, ARecordFedByteByByteIsTheSameRecord)
{
    // The reader takes a record up where it stopped: fed one byte a read, a
    // table with quotes, CR LF split across reads and a stray quote reads as
    // it does whole.
    const std::string text = "a,\"b\"\"c\r\nd\",e\r\n\"x\"y,z\r\n,\"open\r\nlast,1\r\n";
    const auto records = [](CsvReader& reader) {
        std::vector<std::string> out;
        CsvRecord record;
        while (reader.Next(&record)) {
            // Each record is flattened to "line:error|field|…", with the error enum shown as an
            // int.
            std::string line = std::to_string(record.line) + ":" + std::to_string(static_cast<int>(record.error));
            for (auto f : record.fields) line += "|" + std::string(f);
            out.push_back(line);
        }
        return out;
    };
    CsvReader whole(text, ',');
    size_t offset = 0;
    // This reader pulls bytes through a callback that fills the buffer and returns a count, with 0
    // meaning the end. This callback ignores the size it is given and always returns at most one
    // byte.
    CsvReader bytes(
        [&](char* buffer, size_t) -> long {
            if (offset == text.size()) return 0;
            buffer[0] = text[offset++];
            return 1;
        },
        ',');
    const std::vector<std::string> expected = {"1:0|a|b\"c\r\nd|e", "3:2|\"x\"y|z", "4:1||\"open", "5:0|last|1"};
    EXPECT_EQ(records(whole), expected);
    EXPECT_EQ(records(bytes), expected);
}

TEST(BatchParsing, DatesAndNumbers)
{
    // clang-format off
    struct DateRow {
        const char* text;
        bool ok;
        int year, month, day;
    } dates[] = {
        {"2011-03-12", true, 2011, 3, 12},   {"2011/3/12", true, 2011, 3, 12},
        {" 2011/03/2 ", true, 2011, 3, 2},   {"2011-03-12 14:46", true, 2011, 3, 12},
        {"2011-03-12T14:46:00", true, 2011, 3, 12},
        {"2012-02-29", true, 2012, 2, 29},   {"2011-02-29", false, 0, 0, 0},
        {"1900-02-29", false, 0, 0, 0},      {"2011-3/12", false, 0, 0, 0},
        {"2011-03-12 25:00", false, 0, 0, 0}, {"2011-03-12x", false, 0, 0, 0},
        {"12/3/2011", false, 0, 0, 0},       {"2011-003-12", false, 0, 0, 0},
        {"0000-01-01", false, 0, 0, 0},      {"", false, 0, 0, 0},
    };
    // clang-format on
    for (const auto& d : dates) {
        // Zeroed so that a failed parse leaves no stale fields.
        DateFields f{};
        EXPECT_EQ(ParseDate(d.text, &f), d.ok) << d.text;
        if (d.ok) {
            // Compares the date as one number, for example 2011-03-12 becomes 20110312.
            EXPECT_EQ(f.year * 10000 + f.month * 100 + f.day, d.year * 10000 + d.month * 100 + d.day) << d.text;
        }
    }
    using enum NumberText;
    // clang-format off
    struct NumberRow {
        const char* text;
        NumberText result;
        double value;
    } numbers[] = {
        {"100", Ok, 100},         {" -5.5 ", Ok, -5.5},     {"+1e3", Ok, 1000},      {".5", Ok, 0.5},
        {"1,5", NotANumber, 0},   {"nan", NotANumber, 0},   {"0x10", NotANumber, 0}, {"--1", NotANumber, 0},
        {"1 2", NotANumber, 0},   {"", NotANumber, 0},
        // One rule at both ends: a nonzero value that cannot be held.
        {"1e999", OutOfRange, 0}, {"-1e309", OutOfRange, 0}, {"2e-324", OutOfRange, 0}, {"1e-400", OutOfRange, 0},
        {"1e-320", Ok, 1e-320},   {"0e-999", Ok, 0},         {"0.000", Ok, 0},
    };
    // clang-format on
    for (const auto& n : numbers) {
        // Reset for each row, so a Ok result is checked against this row's parse alone.
        double v = 0;
        EXPECT_EQ(ParseNumber(n.text, &v), n.result) << n.text;
        if (n.result == Ok) {
            // Exact equality holds because each expected value is what the text parses to,
            // including the subnormal 1e-320.
            EXPECT_EQ(v, n.value) << n.text;
        }
    }
}

TEST(BatchParsing, SeparatorFromTheFirstRecord)
{
    // clang-format off
    struct Row {
        const char* text;
        char delimiter;
    } rows[] = {
        {"a,b,c\n1\t2\t3\t4\n", ','},
        {"a\tb\n", '\t'},
        {"\r\n\na\tb\n", '\t'},             // empty lines before the header
        {"\"x,y,z\"\tb\n", '\t'},            // commas inside quotes
        {"\"two\nlines,\"\tb\tc\n", '\t'}, // a quoted line break
        {"a,b\tc\n", ','},                   // a tie stays a comma
    };
    // clang-format on
    for (const auto& r : rows) EXPECT_EQ(DetectDelimiter(r.text), r.delimiter) << r.text;
}

TEST(BatchOptions, CommandLineAndPresets)
{
    TempFolder folder;
    // 2011,3,11,14,46,0,name,Cs-134 part,Cs-137 part; the second name in code page 932.
    WriteFile(folder / "preset.txt", "2011,3,11,14,46,0,Fukushima,0.9,1\n1986,4,26,1,23,0,\x8c\xb4\x94\xad,0.5,1\n");
    struct Row {
        std::vector<const char*> args;
        bool ok;
        const char* error;
    } rows[] = {
        {{"--release", "2011-03-11", "--ratio=1:0.9", "--to", "2027/1/1", "in.csv"}, true, ""},
        {{"--limit", "0"}, false, "above 0"},
        {{"--ratio", "1/0.9"}, false, "is not a ratio"},
        {{"--precision", "6"}, false, "is not 4 or full"},
        {{"--headers", "de"}, false, "is not en or ja"},
        {{"--to"}, false, "needs a value"},
        {{"--frobnicate"}, false, "unknown option"},
        {{"a.csv", "b.csv"}, false, "only one input file"},
        {{"--tolerance", "15%", "-o", "out.csv", "--", "-odd.csv"}, true, ""},
    };
    for (const auto& r : rows) {
        // argv[0] is the program name, as a shell would pass it.
        std::vector<const char*> argv = {"tovela-batch"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        CommandLine line;
        std::string error;
        EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), Language::English, &line, &error), r.ok)
            << r.args[0];
        // For the rows that parse, the expected error is "", which matches any string, so those
        // rows check only the return value.
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
    CommandLine line;
    std::string error;
    // "--" ends the options, so "-odd.csv" is taken as the input file.
    const char* argv[] = {"tovela-batch", "--ratio", "1:0.5", "--tolerance", "15%", "-o", "out.csv", "--", "-odd.csv"};
    ASSERT_TRUE(ParseCommandLine(9, argv, Language::English, &line, &error));
    EXPECT_EQ(line.options.tolerancePercent, 15);
    EXPECT_EQ(line.output, "out.csv");
    EXPECT_EQ(line.input, "-odd.csv");

    // The preset fills what --release and --ratio left open.
    ASSERT_TRUE(ApplyPreset("原発", folder / "preset.txt", Language::English, &line.options, &error)) << error;
    EXPECT_EQ(line.options.release->year, 1986);
    EXPECT_EQ(line.options.ratio->part134, 0.5);
    // A fresh BatchOptions takes both the release and the ratio from the first line of the preset
    // file.
    BatchOptions o;
    ASSERT_TRUE(ApplyPreset("Fukushima", folder / "preset.txt", Language::English, &o, &error));
    EXPECT_EQ(o.release->month, 3);
    EXPECT_EQ(o.ratio->part137, 1.0);
    EXPECT_EQ(o.ratio->part134, 0.9);
    EXPECT_FALSE(ApplyPreset("Chernobyl", folder / "preset.txt", Language::English, &o, &error));
    // An unknown name gets an error that lists the file's names in file order, the second shown in
    // UTF-8.
    EXPECT_NE(error.find("\"Fukushima\", \"原発\""), std::string::npos) << error;
    // With an empty preset path, the preset cannot be applied and the call fails.
    EXPECT_FALSE(ApplyPreset("Fukushima", "", Language::English, &o, &error));
}

}  // namespace
