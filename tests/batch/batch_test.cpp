// tovela-batch's table processing through its library: header languages,
// separate nuclides, limit dates, uncertainties, bad rows, encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "store/preset_list.h"
#include "batch/columns.h"
#include "batch/options.h"
#include "batch_support.h"
#include "calc/decay_model.h"
#include "support/temp_folder.h"

using namespace tovela::batch;

namespace {

const char* const kEnglishOutputColumns =
    "days_to_measurement,days_to_calc,ratio134_measurement,ratio134_calc,cs137_measured,cs134_measured,"
    "cs137_release,cs134_release,total_release,cs137_calc,cs134_calc,total_calc";

TEST(BatchHeaders, EnglishAndJapaneseNamesInAndOut)
{
    struct Row {
        const char* input;
        Language headers;
        const char* expectedHeader;
    } rows[] = {
        {"sample,measurement_date,total_bq\nA,2011-03-12,100\n", Language::English,
         "sample,measurement_date,total_bq,%s,error"},
        // English names in any letter case, blanks around them ignored.
        {" Sample ,MEASUREMENT_DATE,Total_Bq\nA,2011-03-12,100\n", Language::English,
         " Sample ,MEASUREMENT_DATE,Total_Bq,%s,error"},
        {"試料,測定日,総セシウム量\nA,2011-03-12,100\n", Language::English, "試料,測定日,総セシウム量,%s,error"},
        {"試料,測定日,総セシウム量\nA,2011-03-12,100\n", Language::Japanese,
         "試料,測定日,総セシウム量,測定日までの経過日数,計算日までの経過日数,測定日の134Cs比,計算日の134Cs比,"
         "測定日の137Cs量,測定日の134Cs量,放出時の137Cs量,放出時の134Cs量,放出時総セシウム量,"
         "計算日の137Cs量,計算日の134Cs量,計算日の総セシウム量,エラー"},
    };
    std::string reference;
    for (const auto& r : rows) {
        BatchOptions o = DefaultOptions();
        o.headers = r.headers;
        const BatchRunResult result = RunTable(r.input, o);
        ASSERT_EQ(result.status, kExitOk) << r.input;
        const std::string header = result.output.substr(0, result.output.find('\n'));
        char expected[1024];
        std::snprintf(expected, sizeof expected, r.expectedHeader, kEnglishOutputColumns);
        EXPECT_EQ(header, expected) << r.input;
        // The numbers do not depend on the language of the names.
        const std::string body = result.output.substr(result.output.find('\n') + 1);
        if (reference.empty()) reference = body;
        EXPECT_EQ(body, reference) << r.input;
    }
    EXPECT_EQ(reference, "A,2011-03-12,100,1.00,5775.00,0.8992,0.0064,52.6529,47.3471,52.6562,47.3906,"
                         "100.0468,36.6163,0.2347,36.8511,\n");

    // Every input column has a Japanese alias, distinct from all names.
    for (int c = 0; c < static_cast<int>(InputColumn::Count); ++c) {
        const ColumnName n = NameOf(static_cast<InputColumn>(c));
        EXPECT_EQ(FindInputColumn(n.english), static_cast<InputColumn>(c)) << n.english;
        EXPECT_EQ(FindInputColumn(n.japanese), static_cast<InputColumn>(c)) << n.japanese;
    }
}

TEST(BatchTables, RowValuesOverrideDefaultsAndTabsStayTabs)
{
    // Release 2011-03-12 and ratio 1:1 in the row, calculation date
    // 2014-03-12: the window's worked example.
    const std::string input =
        "measurement_date\ttotal_bq\trelease_date\tratio137\tratio134\tcalc_date\tnote\n"
        "2011-03-12\t100\t2011-03-12\t1\t1\t2014-03-12\tkept, as is\n"
        "2011-03-12\t100\t\t\t\t\t\"quoted\ttab\"\n";
    const BatchRunResult r = RunTable(input, DefaultOptions());
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.At(0, "days_to_calc"), "1096.00");
    EXPECT_EQ(t.At(0, "cs137_measured"), "50.0000");
    EXPECT_EQ(t.At(0, "ratio134_calc"), "0.3913");
    EXPECT_EQ(t.At(0, "total_calc"), "64.9286");
    EXPECT_EQ(t.At(0, "cs137_calc"), "46.6688");
    EXPECT_EQ(t.At(0, "cs134_calc"), "18.2598");
    EXPECT_EQ(t.At(0, "note"), "kept, as is");
    // Empty cells take the defaults: release 2011-03-11, ratio 1:0.9, 2027-01-01.
    EXPECT_EQ(t.At(1, "days_to_measurement"), "1.00");
    EXPECT_EQ(t.At(1, "days_to_calc"), "5775.00");
    EXPECT_EQ(t.At(1, "ratio134_measurement"), "0.8992");
    EXPECT_EQ(t.At(1, "note"), "quoted\ttab");
    EXPECT_NE(r.output.find("\t\"quoted\ttab\"\t"), std::string::npos);
}

TEST(BatchTables, FullPrecisionReadsBackAsTheCoreValues)
{
    BatchOptions o = DefaultOptions();
    o.precision = Precision::Full;
    const BatchRunResult r = RunTable("measurement_date,total_bq\n2013-07-01,123.456\n", o);
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    const double tm = DayNumberFromDate(2013, 7, 1) - DayNumberFromDate(2011, 3, 11);
    const double tc = DayNumberFromDate(2027, 1, 1) - DayNumberFromDate(2011, 3, 11);
    const DecayResult d = EvaluateDecayModel(1.0, 0.9, 123.456, tm, tc);
    const auto read = [&](const char* c) { return std::strtod(t.At(0, c).c_str(), nullptr); };
    EXPECT_EQ(t.At(0, "days_to_measurement"), "843");
    EXPECT_EQ(read("cs137_measured"), d.measured137);
    EXPECT_EQ(read("cs134_release"), d.release134);
    EXPECT_EQ(read("total_calc"), d.forecastTotal);
    EXPECT_EQ(read("ratio134_calc"), d.ratioForecast);
}

TEST(BatchNuclides, MeasuredRatioAgainstTheReleaseAssumption)
{
    // Ratio 1:1 and measured on the release day: the prediction is 1.
    // Row 6 is 366 days later: predicted 0.5^(366/754.1682) / 0.5^(366/11018.533275)
    // = 0.7310, observed 0.6 implies a release ratio of 0.6 / 0.7310 = 0.8208.
    const std::string input =
        "sample,measurement_date,total_bq,cs137_bq,cs134_bq,u_total_bq,u_cs137_bq,u_cs134_bq\n"
        "within,2011-03-11,,100,110,,,\n"
        "above,2011-03-11,,100,125,,,\n"
        "below,2011-03-11,,100,75,,,\n"
        "tight,2011-03-11,,100,110,,1,2\n"
        "loose,2011-03-11,,100,110,,5,5\n"
        "later,2012-03-11,,100,60,,,\n"
        "total,2011-03-11,100,,,,,\n";
    BatchOptions o = DefaultOptions();
    o.ratio = ReleaseRatio{1, 1};
    const BatchRunResult r = RunTable(input, o);
    ASSERT_EQ(r.status, kExitOk) << r.output;
    const Table t = ReadTable(r.output);
    struct Row {
        const char* observed;
        const char* predicted;
        const char* difference;
        const char* implied;
        const char* flag;
        const char* uRatio;
    } expected[] = {
        {"1.1000", "1.0000", "10.0000", "1.1000", "ok", ""},
        {"1.2500", "1.0000", "25.0000", "1.2500", "disagree", ""},
        {"0.7500", "1.0000", "-25.0000", "0.7500", "disagree", ""},
        // u = sqrt((2/100)^2 + (110 * 1 / 100^2)^2) = 0.0228: 0.1 is beyond 2 u.
        {"1.1000", "1.0000", "10.0000", "1.1000", "disagree", "0.0228"},
        // u = sqrt((5/100)^2 + (110 * 5 / 100^2)^2) = 0.0743: 0.1 is within 2 u.
        {"1.1000", "1.0000", "10.0000", "1.1000", "ok", "0.0743"},
        {"0.6000", "0.7310", "-17.9190", "0.8208", "ok", ""},
        {"", "", "", "", "", ""},
    };
    ASSERT_EQ(t.rows.size(), std::size(expected));
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Row& e = expected[i];
        const std::string name = t.At(i, "sample");
        EXPECT_EQ(t.At(i, "ratio134_observed"), e.observed) << name;
        EXPECT_EQ(t.At(i, "ratio134_predicted"), e.predicted) << name;
        EXPECT_EQ(t.At(i, "ratio_difference"), e.difference) << name;
        EXPECT_EQ(t.At(i, "ratio137_134_release_implied"), e.implied) << name;
        EXPECT_EQ(t.At(i, "ratio_flag"), e.flag) << name;
        EXPECT_EQ(t.At(i, "u_ratio134_observed"), e.uRatio) << name;
        EXPECT_EQ(t.At(i, "error"), "") << name;
    }
    // Measured separately, each nuclide is decayed on its own.
    EXPECT_EQ(t.At(0, "cs137_measured"), "100.0000");
    EXPECT_EQ(t.At(0, "cs134_release"), "110.0000");
    EXPECT_EQ(t.At(0, "total_release"), "210.0000");

    // A tighter tolerance flags the first row too.
    o.tolerancePercent = 5;
    EXPECT_EQ(ReadTable(RunTable(input, o).output).At(0, "ratio_flag"), "disagree");
    o.headers = Language::Japanese;
    EXPECT_EQ(ReadTable(RunTable(input, o).output).At(0, "134Cs比の判定"), "不一致");
}

TEST(BatchLimit, FirstDateBelowWorkedByHand)
{
    // Release 2011-03-11, limit 100 Bq.
    //  - 200 Bq of pure Cs-137 on the release day halves after 11018.53 days:
    //    below 100 on day 11019, 2041-05-11.
    //  - 100 + 100 Bq: f137(d) + f134(d) < 1 first on day 2218, 2017-04-06.
    //  - 50 Bq is below the limit on its measurement date.
    //  - ratio 0:0 leaves no activity to follow.
    //  - -5 Bq (net below background) is below at once.
    const std::string input =
        "sample,measurement_date,total_bq,ratio137,ratio134\n"
        "cs137,2011-03-11,200,1,0\n"
        "both,2011-03-11,200,1,1\n"
        "low,2013-05-02,50,1,1\n"
        "none,2011-03-11,200,0,0\n"
        "negative,2012-01-01,-5,1,1\n";
    BatchOptions o = DefaultOptions();
    o.limit = 100;
    const BatchRunResult r = RunTable(input, o);
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    const char* expected[] = {"2041-05-11", "2017-04-06", "2013-05-02", "計算不能", "2012-01-01"};
    ASSERT_EQ(t.rows.size(), std::size(expected));
    for (size_t i = 0; i < t.rows.size(); ++i) {
        EXPECT_EQ(t.At(i, "below_limit_date"), expected[i]) << t.At(i, "sample");
    }
    // Without --limit there is no such column.
    o.limit.reset();
    EXPECT_EQ(ReadTable(RunTable(input, o).output).At(0, "below_limit_date"), "<no such column>");
}

TEST(BatchUncertainty, PropagatedAsWorkedByHand)
{
    // Release 2011-03-11 = measurement, ratio 1:1, calculation 1096 days later
    // (2014-03-11). 100 +- 10 Bq: 5 Bq on each nuclide, 10 on the release
    // total; after 1096 days 5 * 0.5^(1096/11018.533275) = 4.6669 and
    // 5 * 0.5^(1096/754.1682) = 1.8260, total 6.4929 (they move together).
    // 100 +- 3 and 50 +- 4 measured apart: the totals add in quadrature,
    // sqrt(3^2 + 4^2) = 5; after 1096 days 2.8001 and 1.4608, total 3.1583.
    const std::string input =
        "measurement_date,total_bq,u_total_bq,cs137_bq,cs134_bq,u_cs137_bq,u_cs134_bq\n"
        "2011-03-11,100,10,,,,\n"
        "2011-03-11,,,100,50,3,4\n"
        "2011-03-11,100,,,,,\n";
    BatchOptions o = DefaultOptions();
    o.ratio = ReleaseRatio{1, 1};
    o.calcDate = DateFields{2014, 3, 11, 0, 0, 0};
    const BatchRunResult r = RunTable(input, o);
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    const char* columns[] = {"u_cs137_measured", "u_cs134_measured", "u_cs137_release", "u_cs134_release",
                             "u_total_release",  "u_cs137_calc",     "u_cs134_calc",    "u_total_calc"};
    const char* expected[][8] = {
        {"5.0000", "5.0000", "5.0000", "5.0000", "10.0000", "4.6669", "1.8260", "6.4929"},
        {"3.0000", "4.0000", "3.0000", "4.0000", "5.0000", "2.8001", "1.4608", "3.1583"},
        {"", "", "", "", "", "", "", ""},
    };
    ASSERT_EQ(t.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        for (size_t c = 0; c < 8; ++c) EXPECT_EQ(t.At(i, columns[c]), expected[i][c]) << i << " " << columns[c];
    }
    EXPECT_EQ(t.At(0, "u_ratio134_observed"), "");
    EXPECT_EQ(t.At(1, "u_ratio134_observed"), "0.0427");
}

TEST(BatchBadRows, KeptWithTheReasonAndTheirLineNumber)
{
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
    for (const auto& r : rows) {
        const std::string input = std::string("sample,measurement_date,total_bq,ratio137,ratio134,release_date,calc_date\n") +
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
        const std::string input = std::string("measurement_date,total_bq,cs137_bq,cs134_bq,u_total_bq,u_cs137_bq,u_cs134_bq\n") + m.row + "\n";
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
    const std::string input =
        "sample,measurement_date,total_bq\n"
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

TEST(BatchHeaders, MissingOrConflictingColumnsStopAtOnce)
{
    struct Row {
        const char* input;
        const char* message;
    } rows[] = {
        {"sample,total_bq\nA,100\n", "measurement_date"},
        {"sample,measurement_date\nA,2011-03-12\n", "a measured value is needed"},
        {"measurement_date,cs137_bq\n2011-03-12,100\n", "cs137_bq and cs134_bq come only together"},
        {"measurement_date,total_bq,総セシウム量\n2011-03-12,100,100\n", "named twice"},
        {"measurement_date,total_bq,ratio137\n2011-03-12,100,1\n", "ratio137 and ratio134"},
        {"measurement_date,cs137_bq,cs134_bq,u_total_bq\n2011-03-12,1,1,1\n", "needs the column of its measured value"},
        {"measurement_date,total_bq,ratio137,ratio134\n2011-03-12,100,1,1\n", "no release date"},
        {"measurement_date,total_bq,release_date\n2011-03-12,100,2011-03-11\n", "no release ratio"},
        {"", "the input is empty"},
        {"\n\n", "the input is empty"},
    };
    for (const auto& r : rows) {
        BatchOptions o = DefaultOptions();
        // The defaults stand in for missing release columns, so leave them out.
        if (std::string(r.message).rfind("no release", 0) == 0) {
            o.release.reset();
            o.ratio.reset();
        }
        const BatchRunResult result = RunTable(r.input, o);
        EXPECT_EQ(result.status, kExitStopped) << r.input;
        EXPECT_EQ(result.output, "") << r.input;
        ASSERT_EQ(result.messages.size(), 1u) << r.input;
        EXPECT_NE(result.messages[0].find(r.message), std::string::npos) << result.messages[0];
    }
}

TEST(BatchEncoding, ShiftJisAndByteOrderMark)
{
    // 試料,測定日,総セシウム量 and a sample named 玄米 in code page 932.
    const std::string sjis = "\x8e\x8e\x97\xbf,\x91\xaa\x92\xe8\x93\xfa,\x91\x8d\x83\x5a\x83\x56\x83\x45\x83\x80\x97\xca\n"
                             "\x8c\xba\x95\xc4,2011-03-12,100\n";
    const BatchRunResult r = RunTable(sjis, DefaultOptions());
    ASSERT_EQ(r.status, kExitOk) << r.output;
    const Table t = ReadTable(r.output);
    EXPECT_EQ(t.header[0], "試料");
    EXPECT_EQ(t.At(0, "試料"), "玄米");
    EXPECT_EQ(t.At(0, "total_calc"), "36.8511");

    const BatchRunResult bom = RunTable("\xEF\xBB\xBFmeasurement_date,total_bq\n2011-03-12,100\r\n", DefaultOptions());
    ASSERT_EQ(bom.status, kExitOk);
    EXPECT_EQ(ReadTable(bom.output).At(0, "total_calc"), "36.8511");
    // A mark in, a mark out: the spreadsheet that wrote it reads the result.
    EXPECT_EQ(bom.output.rfind("\xEF\xBB\xBFmeasurement_date,", 0), 0u);
}

TEST(BatchEncoding, TheUsersChoiceOverridesTheGuess)
{
    // ﾃｽ in code page 932 is C3 BD, which is also valid UTF-8 (ý): the guess
    // says UTF-8, and only the user can say otherwise. 土壌 in UTF-8 is not
    // valid code page 932.
    const std::string kana = "sample,measurement_date,total_bq\n\xC3\xBD,2011-03-12,100\n";
    const std::string utf8 = "sample,measurement_date,total_bq\n土壌,2011-03-12,100\n";
    const std::string neither = "sample,measurement_date,total_bq\nA,2011-03-12,100\ncaf\xE9,2011-03-12,100\n";
    struct Case {
        const char* what;
        const std::string& input;
        std::optional<InputEncoding> encoding;
        int status;
        std::string sample;  // the last row's sample as written
        const char* error;   // part of the last row's error cell, or of the stop message
    } cases[] = {
        {"guessed", kana, std::nullopt, kExitOk, "ý", ""},
        {"chosen Shift-JIS", kana, InputEncoding::Cp932, kExitOk, "ﾃｽ", ""},
        {"UTF-8 chosen as Shift-JIS", utf8, InputEncoding::Cp932, kExitBadRows, "土壌",
         "not Shift-JIS (code page 932) (its cells are kept as they are); use --encoding to choose"},
        {"stray bytes chosen as Shift-JIS", neither, InputEncoding::Cp932, kExitBadRows, "caf\xE9",
         "not Shift-JIS (code page 932) (its cells are kept as they are); use --encoding to choose"},
        {"valid in neither, guessed", neither, std::nullopt, kExitStopped, "",
         "line 3: the input is neither UTF-8 nor Shift-JIS (code page 932); use --encoding to choose"},
        {"valid in neither, chosen UTF-8", neither, InputEncoding::Utf8, kExitBadRows, "caf\xE9",
         "not UTF-8 (its cells are kept as they are); use --encoding to choose"},
        {"a byte-order mark is still UTF-8's", "\xEF\xBB\xBF" + utf8, InputEncoding::Utf8, kExitOk, "土壌", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchOptions o = DefaultOptions();
        o.encoding = c.encoding;
        const BatchRunResult r = RunTable(c.input, o);
        ASSERT_EQ(r.status, c.status) << r.output;
        if (c.status == kExitStopped) {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_NE(r.messages[0].find(c.error), std::string::npos) << r.messages[0];
            continue;
        }
        const bool mark = c.input.rfind("\xEF\xBB\xBF", 0) == 0;
        EXPECT_EQ(r.output.rfind("\xEF\xBB\xBF", 0) == 0, mark);
        const Table t = ReadTable(r.output.substr(mark ? 3 : 0));
        ASSERT_FALSE(t.rows.empty());
        if (!c.sample.empty()) {
            EXPECT_EQ(t.At(t.rows.size() - 1, "sample"), c.sample);
        }
        EXPECT_NE(t.At(t.rows.size() - 1, "error").find(c.error), std::string::npos) << t.At(t.rows.size() - 1, "error");
    }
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
        const std::string input = "sample,measurement_date,total_bq,note\nB,2011-03-12,100,\"" + c.field +
                                  "\"\nZ,2011-03-12,100,\n";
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
            std::string line = std::to_string(record.line) + ":" + std::to_string(static_cast<int>(record.error));
            for (auto f : record.fields) line += "|" + std::string(f);
            out.push_back(line);
        }
        return out;
    };
    CsvReader whole(text, ',');
    size_t offset = 0;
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

TEST(BatchTableApi, OneRowAtATimeAsTheStreamWritesIt)
{
    // A caller holding its own cells (a table window) reads the header and
    // computes single rows; the cells equal what the streamed table holds.
    const std::string text = "sample,measurement_date,total_bq\nA-1,2011-03-12,100\nB-2,2011-03-12,x\n";
    const BatchRunResult streamed = RunTable(text, DefaultOptions());
    const Table expected = ReadTable(streamed.output);

    BatchOptions o = DefaultOptions();
    o.headers = Language::Japanese;
    CsvReader reader(text, DetectDelimiter(text));
    CsvRecord record;
    ASSERT_TRUE(reader.Next(&record));
    BatchTable table(o);
    BatchMessage stop;
    ASSERT_TRUE(table.ReadHeader(record.fields, &stop));
    ASSERT_EQ(table.AddedColumns().size(), 13u);
    EXPECT_EQ(table.AddedName(OutputColumn::TotalCalc, Language::Japanese), "計算日の総セシウム量");
    EXPECT_EQ(table.AddedName(OutputColumn::TotalCalc, Language::English), "total_calc");

    DecayCache cache;
    RowInputs inputs;
    RowCells cells;
    BatchMessage error;
    for (size_t row = 0; reader.Next(&record); ++row) {
        if (table.ReadRow(record.fields, &inputs, &error)) table.ComputeRow(inputs, &cache, &cells);
        else table.ErrorRow(error, &cells);
        for (OutputColumn c : table.AddedColumns()) {
            std::string cell;
            table.AppendCell(&cell, cells, c);
            const std::string english(NameOf(c).english);
            if (c == OutputColumn::Error) {
                EXPECT_EQ(cell.empty(), expected.At(row, english).empty()) << english;
            } else {
                EXPECT_EQ(cell, expected.At(row, english)) << row << " " << english;
            }
        }
    }
    // An edited cell: the row computed again alone.
    const std::vector<std::string_view> edited = {"A-1", "2011-03-12", "200"};
    ASSERT_TRUE(table.ReadRow(edited, &inputs, &error));
    table.ComputeRow(inputs, &cache, &cells);
    std::string total;
    table.AppendCell(&total, cells, OutputColumn::TotalCalc);
    const BatchRunResult alone = RunTable("sample,measurement_date,total_bq\nA-1,2011-03-12,200\n", DefaultOptions());
    EXPECT_EQ(total, ReadTable(alone.output).At(0, "total_calc"));
    EXPECT_NE(total, expected.At(0, "total_calc"));
}

TEST(BatchTableApi, DecayCacheGivesTheCoreFactorsForEveryDay)
{
    // Many distinct date pairs, days that share a slot of the cache (16384
    // apart), negative days, fractions and spans too large to keep: every
    // answer, new, repeated or asked again after its slot was taken, is the
    // core's, bit for bit.
    DecayCache cache;
    const auto same = [](const DecayFactors& a, const DecayFactors& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 140000; i += 1 + round * 6) {
            const double tm = i % 9000, tc = 9000 + i / 9000 + (i % 5 == 0 ? 16384 * (i % 3 - 1) : 0);
            const double r134 = i % 3 == 0 ? 0.9 : 1.0;
            ASSERT_TRUE(same(cache.Get(1.0, r134, tm, tc), PrepareDecayModel(1.0, r134, tm, tc))) << i;
            ASSERT_TRUE(same(cache.Get(1.0, r134, tm, tc), PrepareDecayModel(1.0, r134, tm, tc))) << i;
        }
    }
    for (const double t : {0.0, -0.0, 0.5, -3.0, 16384.0 - 3.0, std::nextafter(5.0, 6.0), 4.0e15, -1.0e300,
                           std::numeric_limits<double>::infinity(), std::nan("")}) {
        for (const double other : {5.0, t}) {
            EXPECT_TRUE(same(cache.Get(1.0, 0.9, t, other), PrepareDecayModel(1.0, 0.9, t, other))) << t;
            EXPECT_TRUE(same(cache.Get(2.0, 0.0, other, t), PrepareDecayModel(2.0, 0.0, other, t))) << t;
        }
    }
}

TEST(BatchParsing, DatesAndNumbers)
{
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
    for (const auto& d : dates) {
        DateFields f{};
        EXPECT_EQ(ParseDate(d.text, &f), d.ok) << d.text;
        if (d.ok) {
            EXPECT_EQ(f.year * 10000 + f.month * 100 + f.day, d.year * 10000 + d.month * 100 + d.day) << d.text;
        }
    }
    using enum NumberText;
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
    for (const auto& n : numbers) {
        double v = 0;
        EXPECT_EQ(ParseNumber(n.text, &v), n.result) << n.text;
        if (n.result == Ok) {
            EXPECT_EQ(v, n.value) << n.text;
        }
    }
}

TEST(BatchParsing, SeparatorFromTheFirstRecord)
{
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
        std::vector<const char*> argv = {"tovela-batch"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        CommandLine line;
        std::string error;
        EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), Language::English, &line, &error), r.ok)
            << r.args[0];
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
    CommandLine line;
    std::string error;
    const char* argv[] = {"tovela-batch", "--ratio", "1:0.5", "--tolerance", "15%", "-o", "out.csv", "--", "-odd.csv"};
    ASSERT_TRUE(ParseCommandLine(9, argv, Language::English, &line, &error));
    EXPECT_EQ(line.options.tolerancePercent, 15);
    EXPECT_EQ(line.output, "out.csv");
    EXPECT_EQ(line.input, "-odd.csv");

    // The preset fills what --release and --ratio left open.
    ASSERT_TRUE(ApplyPreset("原発", folder / "preset.txt", Language::English, &line.options, &error)) << error;
    EXPECT_EQ(line.options.release->year, 1986);
    EXPECT_EQ(line.options.ratio->part134, 0.5);
    BatchOptions o;
    ASSERT_TRUE(ApplyPreset("Fukushima", folder / "preset.txt", Language::English, &o, &error));
    EXPECT_EQ(o.release->month, 3);
    EXPECT_EQ(o.ratio->part137, 1.0);
    EXPECT_EQ(o.ratio->part134, 0.9);
    EXPECT_FALSE(ApplyPreset("Chernobyl", folder / "preset.txt", Language::English, &o, &error));
    EXPECT_NE(error.find("\"Fukushima\", \"原発\""), std::string::npos) << error;
    EXPECT_FALSE(ApplyPreset("Fukushima", "", Language::English, &o, &error));
}

} // namespace
