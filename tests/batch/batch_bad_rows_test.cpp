// tovela-batch's bad rows through its library: kept with their reason and
// line number, stray quotes and the bounds of a quoted field, blank lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "batch_support.h"

using namespace tovela::batch;

namespace {

TEST(BatchBadRows, KeptWithTheReasonAndTheirLineNumber)
{
    // clang-format off
    struct Row {
        const char* cells;  // after "sample," on its own line
        const char* reason; // part of the error cell
    } rows[] = {
        {"2011-13-01,100,,,,", "\"2011-13-01\" is not a date"},
        {"11-03-12,100,,,,", "is not a date"},
        {"2011-03-12,12a,,,,", "total_bq: \"12a\" is not a number"},
        {"2011-03-12,inf,,,,", "is not a number"},
        {"2011-03-10,100,,,,", "the measurement date is before the release date"},
        {"2011-03-12,100,,,", "the row has 6 fields, the header row 7"},
        {",100,,,,", "measurement_date is empty"},
        {"2011-03-12,,,,,", "no measured value"},
        {"2011-03-12,100,1,,,", "only one part of the release ratio"},
        {"2011-03-12,100,,,,2011-02-29", "\"2011-02-29\" is not a date"},
        {"2011-03-12,\"100,,,,\n", "a quoted field is not closed: it is read as text from its opening quote"},
    };
    // clang-format on
    for (const auto& r : rows) {
        const std::string input =
            std::string("sample,measurement_date,total_bq,ratio137,ratio134,release_date,calc_date\n") +
            "good,2011-03-12,100,,,,\n" + "bad," + r.cells + "\n" + "after,2011-03-13,100,,,,\n";
        const BatchRunResult result = RunTable(input, DefaultOptions());
        EXPECT_EQ(result.status, kExitBadRows) << r.cells;
        const Table t = ReadTable(result.output);
        // A quote left open is read as text from that quote: the rows
        // after it are rows as usual.
        ASSERT_EQ(t.rows.size(), 3u) << r.cells;
        EXPECT_EQ(t.At(0, "error"), "") << r.cells;
        EXPECT_EQ(t.At(1, "sample"), "bad");
        EXPECT_NE(t.At(1, "error").find(r.reason), std::string::npos) << t.At(1, "error");
        EXPECT_EQ(t.At(1, "total_calc"), "") << r.cells;
        EXPECT_EQ(t.At(1, "#fields"), std::to_string(t.header.size())) << r.cells;
        EXPECT_EQ(t.At(2, "error"), "") << r.cells;
        EXPECT_EQ(t.At(2, "sample"), "after") << r.cells;
        ASSERT_EQ(result.messages.size(), 1u) << r.cells;
        EXPECT_EQ(result.messages[0].rfind("tovela-batch: line 3: ", 0), 0u) << result.messages[0];
        EXPECT_NE(result.messages[0].find(r.reason), std::string::npos) << result.messages[0];
    }

    // Without defaults, what a row leaves empty cannot be guessed.
    BatchOptions bare;
    bare.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    BatchRunResult result = RunTable("measurement_date,total_bq,release_date,ratio137,ratio134\n"
                                     "2011-03-12,100,2011-03-11,1,0.9\n"
                                     "2011-03-12,100,,1,0.9\n"
                                     "2011-03-12,100,2011-03-11,,\n",
                                     bare);
    EXPECT_EQ(result.status, kExitBadRows);
    const Table t = ReadTable(result.output);
    EXPECT_EQ(t.At(0, "error"), "");
    EXPECT_NE(t.At(1, "error").find("no release date"), std::string::npos);
    EXPECT_NE(t.At(2, "error").find("no release ratio"), std::string::npos);

    // Rows that mix the two kinds of measured value, or their uncertainties.
    const struct {
        const char* row;
        const char* reason;
    } mixed[] = {
        // With all three filled the nuclides are used and the total checked
        // (LabSheets tests); a total beside one nuclide is still refused.
        {"2011-03-12,100,50,,,,", "both a total and separate nuclides"},
        {"2011-03-12,,50,,,,", "only one nuclide"},
        {"2011-03-12,100,,,,1,1", "does not belong"},
        {"2011-03-12,,50,40,,1,", "only one uncertainty"},
        {"2011-03-12,100,,,-1,,", "cannot be negative"},
    };
    for (const auto& m : mixed) {
        const std::string input =
            std::string("measurement_date,total_bq,cs137_bq,cs134_bq,u_total_bq,u_cs137_bq,u_cs134_bq\n") + m.row +
            "\n";
        BatchOptions o = DefaultOptions();
        o.headers = Language::Japanese;
        o.messages = Language::English;
        result = RunTable(input, o);
        EXPECT_EQ(result.status, kExitBadRows) << m.row;
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_NE(result.messages[0].find(m.reason), std::string::npos) << result.messages[0];
        // The error cell follows the language of the headers.
        const std::string cell = ReadTable(result.output).At(0, "エラー");
        EXPECT_FALSE(cell.empty());
        EXPECT_EQ(cell.find(m.reason), std::string::npos) << cell;
    }
}

TEST(BatchBadRows, LineNumbersCountQuotedLineBreaksAndEmptyLines)
{
    const std::string input = "sample,measurement_date,total_bq\n"
                              "\"two\nlines\",2011-03-12,100\n"
                              "\n"
                              "bad,2011-03-12,x\n";
    BatchOptions o = DefaultOptions();
    o.messages = Language::Japanese;
    const BatchRunResult r = RunTable(input, o);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].rfind("tovela-batch: 5 行目: ", 0), 0u) << r.messages[0];
    EXPECT_EQ(ReadTable(r.output).At(0, "sample"), "two\nlines");
}

TEST(BatchBadRows, AStrayQuoteCostsOneRow)
{
    // The quote opens on line 3 and is never closed: at the end of the input,
    // past 10,000 lines, or past 1 MiB on fewer lines. Either way that row is
    // read as text from its quote, and every row after it is a row.
    const std::string header = "sample,measurement_date,total_bq,note\nA,2011-03-12,100,\n";
    const std::string longNote(6000, 'n');
    std::string manyLines, longLines;
    for (int i = 0; i < 12000; ++i) manyLines += "R" + std::to_string(i) + ",2011-03-12,100,\n";
    for (int i = 0; i < 300; ++i) longLines += "L" + std::to_string(i) + ",2011-03-12,100," + longNote + "\n";
    struct Case {
        const char* what;
        std::string rest;
        size_t rows;  // after the stray one
    } cases[] = {
        {"the end of the input", "Z,2011-03-12,100,\n", 1},
        {"10,000 lines", manyLines, 12000},
        {"1 MiB", longLines, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BatchRunResult r = RunTable(header + "B,2011-03-12,\"100,x\n" + c.rest, DefaultOptions());
        EXPECT_EQ(r.status, kExitBadRows);
        const Table t = ReadTable(r.output);
        ASSERT_EQ(t.rows.size(), 2 + c.rows);
        EXPECT_EQ(t.At(1, "sample"), "B");
        EXPECT_EQ(t.At(1, "total_bq"), "\"100");
        EXPECT_EQ(t.At(1, "note"), "x");
        EXPECT_EQ(t.At(1, "error"), "a quoted field is not closed: it is read as text from its opening quote");
        for (size_t i = 2; i < t.rows.size(); ++i) {
            ASSERT_EQ(t.At(i, "error"), "") << i;
        }
        EXPECT_EQ(t.At(t.rows.size() - 1, "total_calc"), "36.8511");
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].rfind("tovela-batch: line 3: a quoted field is not closed", 0), 0u) << r.messages[0];
    }
    // A doubled quote that straddles the bound.
    const std::string straddling =
        header + "B,2011-03-12,100,\"" + std::string(kQuotedFieldBytes - 1, 'x') + "\"\"y\nZ,2011-03-12,100,\n";
    const Table t = ReadTable(RunTable(straddling, DefaultOptions()).output);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_NE(t.At(1, "error"), "");
    EXPECT_EQ(t.At(2, "error"), "");
}

TEST(BatchBadRows, QuotedFieldBoundsOnBothSides)
{
    // A field of 1 MiB between its quotes, or on 10,000 lines, is a field;
    // one byte or one line more and its quote was a stray one.
    const auto onLines = [](int64_t lines) {
        std::string s = "a";
        for (int64_t i = 1; i < lines; ++i) s += "\na";
        return s;
    };
    struct Case {
        const char* what;
        std::string field;
        bool accepted;
    } cases[] = {
        {"1 MiB", std::string(kQuotedFieldBytes, 'x'), true},
        {"1 MiB and a byte", std::string(kQuotedFieldBytes + 1, 'x'), false},
        {"10,000 lines", onLines(kQuotedFieldLines), true},
        {"10,001 lines", onLines(kQuotedFieldLines + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input =
            "sample,measurement_date,total_bq,note\nB,2011-03-12,100,\"" + c.field + "\"\nZ,2011-03-12,100,\n";
        const BatchRunResult r = RunTable(input, DefaultOptions());
        const Table t = ReadTable(r.output);
        ASSERT_GE(t.rows.size(), 2u);
        if (c.accepted) {
            EXPECT_EQ(r.status, kExitOk);
            ASSERT_EQ(t.rows.size(), 2u);
            EXPECT_EQ(t.At(0, "error"), "");
            EXPECT_TRUE(t.At(0, "note") == c.field);
        } else {
            EXPECT_EQ(r.status, kExitBadRows);
            EXPECT_EQ(t.At(0, "error"), "a quoted field is not closed: it is read as text from its opening quote");
        }
        EXPECT_EQ(t.At(t.rows.size() - 1, "sample"), "Z");
        EXPECT_EQ(t.At(t.rows.size() - 1, "error"), "");
    }
}

TEST(BatchBadRows, BlankLinesAreNoRows)
{
    // Every cell empty or white space (a full-width space too): skipped, and
    // the line numbers still count them.
    const std::string input = "sample,measurement_date,total_bq\n,,\n \t, ,\n\xE3\x80\x80,,\n\"\",\" \",\n"
                              "A,2011-03-12,x\n";
    const BatchRunResult r = RunTable(input, DefaultOptions());
    EXPECT_EQ(r.status, kExitBadRows);
    EXPECT_EQ(ReadTable(r.output).rows.size(), 1u);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].rfind("tovela-batch: line 6: ", 0), 0u) << r.messages[0];
}

}  // namespace
