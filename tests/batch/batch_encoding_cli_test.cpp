// How the built tovela-batch reads a table's encoding: which evidence
// decides, what a later row that contradicts the decision becomes, and the
// files it refuses before writing anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_process.h"
#include "batch_support.h"
#include "support/temp_folder.h"

namespace {

// Every run starts with these options. Run appends a case's extra options after them and the input
// name last, so "in.csv" is always the final argument.
const std::vector<std::string> kArgs = {"--release", "2011-03-11", "--ratio", "1:1", "--to", "2021-03-11"};
// What a computed row of 100 Bq measured on 2011-06-01 adds, up to the error.
const std::string kComputed = "82.00,3653.00,0.9322,0.0438,51.7545,48.2455,52.0221,52.0221,104.0442,41.3416,1.8117,"
                              "43.1532,";

// Looks up an exact UTF-8 spelling in the table and returns its code page 932 bytes. A word
// missing from the table records a non-fatal failure and returns an empty string, so the calling
// test fails but still runs to its end.
std::string Sjis(const std::string& utf8)
{
    // The few words these tables use, as code page 932 writes them.
    // clang-format off
    const std::pair<const char*, const char*> words[] = {
        {"ﾅｽ", "\xC5\xBD"},      {"ﾌｷ", "\xCC\xB7"},          {"ﾏｽ", "\xCF\xBD"},         {"ﾐｿ", "\xD0\xBF"},
        {"筍１", "\xE2\xA1\x82P"}, {"ｷｬﾍﾞﾂ", "\xB7\xAC\xCD\xDE\xC2"}, {"米", "\x95\xC4"}, {"土壌", "\x93y\x8F\xEB"},
        {"試料", "\x8E\x8E\x97\xBF"}, {"測定日", "\x91\xAA\x92\xE8\x93\xFA"}, {"備考", "\x94\xF5\x8Dl"},
    };
    // clang-format on
    for (const auto& [word, bytes] : words) {
        if (utf8 == word) return bytes;
    }
    ADD_FAILURE() << "no Shift-JIS for " << utf8;
    return "";
}

// Each test gets its own TempFolder, and all of a test's cases share it. Run rewrites in.csv on
// every call, and RunBatchShell empties stdout first, so no case reads an earlier case's output.
class BatchEncodingTest : public ::testing::Test {
protected:
    // Runs the program at TOVELA_BATCH_EXE on in.csv by name, with standard output captured
    // through the shell's redirection. Each `env` string is passed as NAME=value after LC_ALL,
    // LC_MESSAGES and LANG are unset, so with no LANG the messages come out in English.
    Child Run(const std::string& input, const std::vector<std::string>& more = {},
              const std::vector<std::string>& env = {})
    {
        std::vector<std::string> args = kArgs;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("in.csv");
        WriteFile(m_folder / "in.csv", input);
        return RunBatchShell(m_folder, args, "> stdout", env, TOVELA_BATCH_EXE);
    }
    TempFolder m_folder;
};

TEST_F(BatchEncodingTest, EvidenceIsWeighed)
{
    // Every 2-byte UTF-8 character is also two half-width kana: only
    // characters a lab table plausibly holds speak for UTF-8.
    const std::string head = "sample,measurement_date,total_bq\n";
    // Every row has the same date and total, so every computed row ends in the same kComputed
    // cells.
    const auto row = [](const std::string& sample) { return sample + ",2011-06-01,100\n"; };
    std::string mixed = head;
    // Valid UTF-8 kana pairs sit among kana and kanji that are not valid UTF-8, so the table as a
    // whole is expected to read as Shift-JIS.
    for (const char* w : {"ﾅｽ", "ﾌｷ", "ﾏｽ", "ﾐｿ", "ｷｬﾍﾞﾂ", "米", "土壌"}) mixed += row(Sjis(w));
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> samples;  // as they come out, each computed
    } cases[] = {
        {"kana pairs that are valid UTF-8", head + row(Sjis("ﾅｽ")) + row(Sjis("ﾌｷ")), {"ﾅｽ", "ﾌｷ"}},
        {"kana pairs among other Shift-JIS", mixed, {"ﾅｽ", "ﾌｷ", "ﾏｽ", "ﾐｿ", "ｷｬﾍﾞﾂ", "米", "土壌"}},
        {"a kanji and a full-width digit under a Japanese header",
         Sjis("試料") + "," + Sjis("測定日") + ",total_bq\n" + row(Sjis("筍１")), {"筍１"}},
        {"UTF-8 Latin-1 letters and signs", head + row("café") + row("5 µSv/h") + row("21 °C"),
         {"café", "5 µSv/h", "21 °C"}},
        {"UTF-8 micro sign as an input method writes it", head + row("5 μSv/h"), {"5 μSv/h"}},
        {"UTF-8 Japanese", head + row("米-01") + row("ﾅｽ"), {"米-01", "ﾅｽ"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case being run.
        SCOPED_TRACE(c.what);
        const Child r = Run(c.input);
        // No case in this table produces an error row or a warning, so the exit status is 0 and
        // standard error is empty.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (const auto& s : c.samples) {
            // The sample comes out in UTF-8 whatever it was read as. The leading and trailing line
            // breaks make the match a whole row, and the comma at the end of kComputed leaves the
            // last cell empty; in an error row that cell holds the message.
            EXPECT_NE(r.out.find("\n" + s + ",2011-06-01,100," + kComputed + "\n"), std::string::npos) << s << "\n"
                                                                                                       << r.out;
        }
    }
}

TEST_F(BatchEncodingTest, UtfEightAfterTheFirstBytesContradictsShiftJis)
{
    // Latin-1 signs in the first 64 KiB read as Shift-JIS; Japanese in UTF-8
    // further on, and a byte valid in neither, are error rows that keep every
    // byte as written.
    std::string input = "sample,measurement_date,total_bq,note\n";
    for (int i = 0; i < 3000; ++i)
        input += "S" + std::to_string(i) + ",2011-06-01,100," + (i % 50 == 0 ? "5 \xB5Sv/h\n" : "ok\n");
    // The 3000 rows come to about 71 000 bytes, so every row appended below lies past the first 64
    // KiB.
    ASSERT_GT(input.size(), 64u * 1024);
    input += "米,2011-06-01,100,x\n土壌,2011-06-01,100,x\n" + Sjis("米") + ",2011-06-01,100,\x80\n";
    input += Sjis("土壌") + ",2011-06-01,100,x\n";
    const Child r = Run(input);
    // Error rows do not stop the run. The table is still written in full, and the status is 1.
    EXPECT_EQ(r.status, 1) << r.err;
    // Thirteen commas leave the twelve computed cells empty and put the message in the last cell.
    const std::string utf8 = ",,,,,,,,,,,,,the row holds UTF-8 text in a table read as Shift-JIS (code page 932) (its "
                             "cells are kept as they are); use --encoding to choose\n";
    // On failure only the last 800 bytes are shown, since the table is large.
    EXPECT_NE(r.out.find("\n米,2011-06-01,100,x" + utf8), std::string::npos) << r.out.substr(r.out.size() - 800);
    EXPECT_NE(r.out.find("\n土壌,2011-06-01,100,x" + utf8), std::string::npos);
    EXPECT_NE(r.out.find("\n" + Sjis("米") +
                         ",2011-06-01,100,\x80,,,,,,,,,,,,,the row holds bytes that are not "
                         "Shift-JIS (code page 932) (its cells are kept as they are)"),
              std::string::npos);
    // The last row is valid Shift-JIS, so it is computed normally and comes out converted to
    // UTF-8.
    EXPECT_NE(r.out.find("\n土壌,2011-06-01,100,x," + kComputed), std::string::npos);
    EXPECT_EQ(r.out.find("\xEF\xBF\xBD"), std::string::npos);  // no U+FFFD
    EXPECT_NE(r.err.find("line 3002: the row holds UTF-8 text in a table read as Shift-JIS"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("line 3004: the row holds bytes that are not Shift-JIS"), std::string::npos) << r.err;
    // A user who chose Shift-JIS is taken at their word: 米's UTF-8 bytes
    // are the code page 932 characters 邀ｳ.
    const Child chosen = Run(input, {"--encoding", "shift-jis"});
    EXPECT_NE(chosen.out.find("\n邀ｳ,2011-06-01,100,x," + kComputed), std::string::npos);
    // When the encoding is chosen, no row is checked for contradicting UTF-8.
    EXPECT_EQ(chosen.err.find("UTF-8 text"), std::string::npos) << chosen.err;
}

TEST_F(BatchEncodingTest, AHeaderRowThatDoesNotReadStopsTheRun)
{
    // A byte-order mark is dropped as a mark, whatever the encoding; a header
    // row garbled by the decided encoding names the option, not a column.
    const std::string header = Sjis("試料") + "," + Sjis("測定日") + ",total_bq\n";
    const std::string table = header + "A,2011-06-01,100\n";
    std::string longHeader = Sjis("試料") + "," + Sjis("測定日") + ",total_bq,";
    // Repeated 20 000 times, the header alone runs past the first 64 KiB, so its encoding has to
    // be decided from the header row itself.
    for (int i = 0; i < 20000; ++i) longHeader += Sjis("備考");
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> more;
        int status;
        std::string start;  // of the output, or of the message
    } cases[] = {
        {"a mark before Shift-JIS, chosen", "\xEF\xBB\xBF" + table, {"--encoding", "shift-jis"}, 0,
         "\xEF\xBB\xBF試料,測定日,total_bq,days_to_measurement,"},
        {"a mark before Shift-JIS, guessed", "\xEF\xBB\xBF" + table, {}, 2,
         "tovela-batch: line 1: the header row does not read as UTF-8; use --encoding to choose\n"},
        {"Shift-JIS chosen as UTF-8", table, {"--encoding", "utf-8"}, 2,
         "tovela-batch: line 1: the header row does not read as UTF-8; use --encoding to choose\n"},
        {"UTF-8 chosen as Shift-JIS", "試料,測定日,total_bq\nA,2011-06-01,100\n", {"--encoding", "shift-jis"}, 2,
         "tovela-batch: line 1: the header row does not read as Shift-JIS (code page 932); use --encoding to choose\n"},
        {"a header longer than the first bytes", longHeader + "\nA,2011-06-01,100,x\n", {}, 0, "試料,測定日,total_bq,備考備考"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Child r = Run(c.input, c.more);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            // rfind at position 0 is a starts-with test.
            EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out.substr(0, 80);
            EXPECT_NE(r.out.find("\nA,2011-06-01,100,"), std::string::npos);
        } else {
            // Status 2 refuses the file before any output is written.
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.start);
        }
    }
    // The same refusal as the "guessed" case, with the message in the language LANG selects.
    const Child ja = Run("\xEF\xBB\xBF" + table, {}, {"LANG=ja_JP.UTF-8"});
    EXPECT_EQ(ja.err, "tovela-batch: 1 行目: 見出し行が UTF-8 として読めません。--encoding で選んでください\n");
}

TEST_F(BatchEncodingTest, UtfSixteenIsToldToBeSavedAgain)
{
    const std::u16string text = u"sample,measurement_date,total_bq\nA,2011-06-01,100\n";
    std::string le, be;
    // The text is ASCII only, so each 16-bit unit becomes its low byte and a zero byte. The order
    // of those two bytes is what makes the little-endian and big-endian forms.
    for (char16_t c : text) {
        le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    const std::string en =
        "tovela-batch: the input is UTF-16 (\"Unicode text\"); save it as UTF-8 or Shift-JIS (CSV) and "
        "run again\n";
    const std::string ja =
        "tovela-batch: 入力は UTF-16 (「Unicode テキスト」) です。UTF-8 か Shift-JIS の CSV で保存し直して"
        "から実行してください\n";
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> more;
        std::vector<std::string> env;
        // A reference is enough here because en and ja outlive the cases array.
        const std::string& message;
    } cases[] = {
        {"little-endian with a mark", "\xFF\xFE" + le, {}, {}, en},
        {"big-endian with a mark", "\xFE\xFF" + be, {}, {}, en},
        {"little-endian without a mark", le, {}, {}, en},
        {"big-endian without a mark, an encoding chosen", be, {"--encoding", "shift-jis"}, {}, en},
        {"in Japanese", "\xFF\xFE" + le, {}, {"LANG=ja_JP.UTF-8"}, ja},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Child r = Run(c.input, c.more, c.env);
        // UTF-16 is refused with or without a byte-order mark, and even when --encoding is given.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(BatchEncodingTest, AQuoteErrorKeepsWhatWasWritten)
{
    // Row A has text after its closing quote; row B is well formed.
    const Child r = Run("sample,measurement_date,total_bq\nA,2011-06-01,\"100\"5\nB,2011-06-01,\"100\"\n");
    EXPECT_EQ(r.status, 1);
    const Table t = ReadTable(r.out);
    // The bad row is kept in the table, not dropped, so both data rows are present.
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.At(0, "total_bq"), "\"100\"5");  // never 1005
    EXPECT_EQ(t.At(0, "error"), "text after the closing quote of a field");
    EXPECT_EQ(t.At(1, "total_bq"), "100");
    EXPECT_EQ(t.At(1, "error"), "");
    EXPECT_EQ(r.err, "tovela-batch: line 2: text after the closing quote of a field\n");
}

}  // namespace
