// tovela-batch's table processing through its library: header languages and
// columns, row values, separate nuclides, limit dates, uncertainties,
// encodings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "batch/columns.h"
#include "batch_support.h"
#include "calc/decay_model.h"

using namespace tovela::batch;

namespace {

// The twelve computed columns in English, in their output order; each expected English header puts
// them in place of %s, between the input columns and error.
const char* const kEnglishOutputColumns =
    "days_to_measurement,days_to_calc,ratio134_measurement,ratio134_calc,cs137_measured,cs134_measured,"
    "cs137_release,cs134_release,total_release,cs137_calc,cs134_calc,total_calc";

// The output header repeats the input header cells byte for byte, letter case and blanks included,
// and appends the added names in the chosen language; the data rows must not change with it.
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
    // Holds the body of the first case; every later case must produce the same body.
    std::string reference;
    for (const auto& r : rows) {
        BatchOptions o = DefaultOptions();
        o.headers = r.headers;
        const BatchRunResult result = RunTable(r.input, o);
        ASSERT_EQ(result.status, kExitOk) << r.input;
        const std::string header = result.output.substr(0, result.output.find('\n'));
        // 1024 bytes is room enough for the longest pattern; the Japanese pattern has no %s, so
        // the extra argument is simply not used.
        char expected[1024];
        std::snprintf(expected, sizeof expected, r.expectedHeader, kEnglishOutputColumns);
        EXPECT_EQ(header, expected) << r.input;
        // The numbers do not depend on the language of the names.
        const std::string body = result.output.substr(result.output.find('\n') + 1);
        if (reference.empty()) reference = body;
        EXPECT_EQ(body, reference) << r.input;
    }
    // One day after release and 5775 to the calculation date: 52.6529 + 47.3471 make the measured
    // 100, their ratio is 0.8992, and back at release 47.3906 / 52.6562 is the default 0.9. The
    // trailing comma is the empty error cell.
    EXPECT_EQ(reference, "A,2011-03-12,100,1.00,5775.00,0.8992,0.0064,52.6529,47.3471,52.6562,47.3906,"
                         "100.0468,36.6163,0.2347,36.8511,\n");

    // Every input column has a Japanese alias, distinct from all names.
    for (int c = 0; c < static_cast<int>(InputColumn::Count); ++c) {
        // Each input column's English and Japanese names must both lead back to that same column
        // through FindInputColumn.
        const ColumnName n = NameOf(static_cast<InputColumn>(c));
        EXPECT_EQ(FindInputColumn(n.english), static_cast<InputColumn>(c)) << n.english;
        EXPECT_EQ(FindInputColumn(n.japanese), static_cast<InputColumn>(c)) << n.japanese;
    }
}

// Each header problem stops the run before any output: status kExitStopped, empty output and
// exactly one message, which names the problem.
TEST(BatchHeaders, MissingOrConflictingColumnsStopAtOnce)
{
    // Input text and a piece the single message must contain; the last two show that input made
    // only of line breaks counts as empty.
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
            // With a default release date and ratio in place, the missing columns would be filled
            // from them and the run would not stop.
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

// The tab-separated input is detected as such and written back with tabs; row values override the
// defaults, and empty cells fall back to them.
TEST(BatchTables, RowValuesOverrideDefaultsAndTabsStayTabs)
{
    // Release 2011-03-12 and ratio 1:1 in the row, calculation date
    // 2014-03-12: the window's worked example.
    const std::string input = "measurement_date\ttotal_bq\trelease_date\tratio137\tratio134\tcalc_date\tnote\n"
                              "2011-03-12\t100\t2011-03-12\t1\t1\t2014-03-12\tkept, as is\n"
                              "2011-03-12\t100\t\t\t\t\t\"quoted\ttab\"\n";
    const BatchRunResult r = RunTable(input, DefaultOptions());
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    ASSERT_EQ(t.rows.size(), 2u);
    // 2011-03-12 to 2014-03-12 spans 2012's leap day: 366 + 365 + 365 = 1096 days.
    EXPECT_EQ(t.At(0, "days_to_calc"), "1096.00");
    // Ratio 1:1 measured on the release day splits 100 Bq evenly, 50 per nuclide.
    EXPECT_EQ(t.At(0, "cs137_measured"), "50.0000");
    EXPECT_EQ(t.At(0, "ratio134_calc"), "0.3913");
    // The total is the sum of the two nuclides: 46.6688 + 18.2598 = 64.9286.
    EXPECT_EQ(t.At(0, "total_calc"), "64.9286");
    EXPECT_EQ(t.At(0, "cs137_calc"), "46.6688");
    EXPECT_EQ(t.At(0, "cs134_calc"), "18.2598");
    // A comma inside a tab-separated cell is ordinary text and comes back unquoted.
    EXPECT_EQ(t.At(0, "note"), "kept, as is");
    // Empty cells take the defaults: release 2011-03-11, ratio 1:0.9, 2027-01-01.
    EXPECT_EQ(t.At(1, "days_to_measurement"), "1.00");
    EXPECT_EQ(t.At(1, "days_to_calc"), "5775.00");
    EXPECT_EQ(t.At(1, "ratio134_measurement"), "0.8992");
    EXPECT_EQ(t.At(1, "note"), "quoted\ttab");
    // The quoted cell holding a tab is read as one cell and written quoted again, so the tab does
    // not split it.
    EXPECT_NE(r.output.find("\t\"quoted\ttab\"\t"), std::string::npos);
}

// With Precision::Full the written numbers read back through strtod exactly as the core computed
// them, so the EXPECT_EQs compare doubles bit for bit.
TEST(BatchTables, FullPrecisionReadsBackAsTheCoreValues)
{
    BatchOptions o = DefaultOptions();
    o.precision = Precision::Full;
    const BatchRunResult r = RunTable("measurement_date,total_bq\n2013-07-01,123.456\n", o);
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    // Day offsets from the 2011-03-11 release: 366 + 365 days to 2013-03-11, then 112 more to
    // 2013-07-01, 843 in all.
    const double tm = DayNumberFromDate(2013, 7, 1) - DayNumberFromDate(2011, 3, 11);
    const double tc = DayNumberFromDate(2027, 1, 1) - DayNumberFromDate(2011, 3, 11);
    const DecayResult d = EvaluateDecayModel(1.0, 0.9, 123.456, tm, tc);
    const auto read = [&](const char* c) { return std::strtod(t.At(0, c).c_str(), nullptr); };
    // Full precision writes whole days without decimals: "843", not "843.00".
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
    const std::string input = "sample,measurement_date,total_bq,cs137_bq,cs134_bq,u_total_bq,u_cs137_bq,u_cs134_bq\n"
                              "within,2011-03-11,,100,110,,,\n"
                              "above,2011-03-11,,100,125,,,\n"
                              "below,2011-03-11,,100,75,,,\n"
                              "tight,2011-03-11,,100,110,,1,2\n"
                              "loose,2011-03-11,,100,110,,5,5\n"
                              "later,2012-03-11,,100,60,,,\n"
                              "total,2011-03-11,100,,,,,\n";
    BatchOptions o = DefaultOptions();
    // Ratio 1:1 makes the predicted ratio on the release day exactly 1, so the first five rows'
    // differences are plain percentages of 1.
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
    // Seven rows in, seven out; none is dropped or split.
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
        // The disagreeing rows are flagged, not errors: their error cells stay empty.
        EXPECT_EQ(t.At(i, "error"), "") << name;
    }
    // Measured separately, each nuclide is decayed on its own.
    EXPECT_EQ(t.At(0, "cs137_measured"), "100.0000");
    EXPECT_EQ(t.At(0, "cs134_release"), "110.0000");
    EXPECT_EQ(t.At(0, "total_release"), "210.0000");

    // A tighter tolerance flags the first row too.
    o.tolerancePercent = 5;
    // The first row's 10 % difference exceeds a 5 % tolerance, so its flag turns to disagree.
    EXPECT_EQ(ReadTable(RunTable(input, o).output).At(0, "ratio_flag"), "disagree");
    o.headers = Language::Japanese;
    // Japanese headers translate both the column name and the flag value.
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
    const std::string input = "sample,measurement_date,total_bq,ratio137,ratio134\n"
                              "cs137,2011-03-11,200,1,0\n"
                              "both,2011-03-11,200,1,1\n"
                              "low,2013-05-02,50,1,1\n"
                              "none,2011-03-11,200,0,0\n"
                              "negative,2012-01-01,-5,1,1\n";
    BatchOptions o = DefaultOptions();
    // A limit adds the below_limit_date column; each row is followed from its own measurement date
    // and amount.
    o.limit = 100;
    const BatchRunResult r = RunTable(input, o);
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    // Rows already at or below 100 Bq get their own measurement date; the row with ratio 0:0 gets
    // the text 計算不能 in place of a date.
    const char* expected[] = {"2041-05-11", "2017-04-06", "2013-05-02", "計算不能", "2012-01-01"};
    ASSERT_EQ(t.rows.size(), std::size(expected));
    for (size_t i = 0; i < t.rows.size(); ++i) {
        EXPECT_EQ(t.At(i, "below_limit_date"), expected[i]) << t.At(i, "sample");
    }
    // Without --limit there is no such column.
    o.limit.reset();
    // Without a limit the column is absent, so At returns the sentinel from batch_support.h.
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
    const std::string input = "measurement_date,total_bq,u_total_bq,cs137_bq,cs134_bq,u_cs137_bq,u_cs134_bq\n"
                              "2011-03-11,100,10,,,,\n"
                              "2011-03-11,,,100,50,3,4\n"
                              "2011-03-11,100,,,,,\n";
    BatchOptions o = DefaultOptions();
    o.ratio = ReleaseRatio{1, 1};
    // Calculation 1096 days after the release, as in the worked numbers above.
    o.calcDate = DateFields{2014, 3, 11, 0, 0, 0};
    const BatchRunResult r = RunTable(input, o);
    ASSERT_EQ(r.status, kExitOk);
    const Table t = ReadTable(r.output);
    // Eight uncertainty columns, compared in this order against each row of expected.
    const char* columns[] = {"u_cs137_measured", "u_cs134_measured", "u_cs137_release", "u_cs134_release",
                             "u_total_release",  "u_cs137_calc",     "u_cs134_calc",    "u_total_calc"};
    const char* expected[][8] = {
        {"5.0000", "5.0000", "5.0000", "5.0000", "10.0000", "4.6669", "1.8260", "6.4929"},
        {"3.0000", "4.0000", "3.0000", "4.0000", "5.0000", "2.8001", "1.4608", "3.1583"},
        {"", "", "", "", "", "", "", ""},
    };
    // The third row gives no uncertainty, so all eight of its cells must stay empty rather than
    // read 0.
    ASSERT_EQ(t.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        for (size_t c = 0; c < 8; ++c) EXPECT_EQ(t.At(i, columns[c]), expected[i][c]) << i << " " << columns[c];
    }
    // Row 0 gives only a total, so there is no observed ratio whose uncertainty could be written.
    EXPECT_EQ(t.At(0, "u_ratio134_observed"), "");
    // Following the formula of the nuclide test: sqrt((4/100)^2 + (50 * 3 / 100^2)^2) =
    // sqrt(0.001825) = 0.0427.
    EXPECT_EQ(t.At(1, "u_ratio134_observed"), "0.0427");
}

TEST(BatchEncoding, ShiftJisAndByteOrderMark)
{
    // 試料,測定日,総セシウム量 and a sample named 玄米 in code page 932.
    const std::string sjis =
        "\x8e\x8e\x97\xbf,\x91\xaa\x92\xe8\x93\xfa,\x91\x8d\x83\x5a\x83\x56\x83\x45\x83\x80\x97\xca\n"
        "\x8c\xba\x95\xc4,2011-03-12,100\n";
    const BatchRunResult r = RunTable(sjis, DefaultOptions());
    ASSERT_EQ(r.status, kExitOk) << r.output;
    const Table t = ReadTable(r.output);
    EXPECT_EQ(t.header[0], "試料");
    EXPECT_EQ(t.At(0, "試料"), "玄米");
    // 36.8511 is the same total the UTF-8 header test gets for this row: decoding the encoding
    // does not change the numbers.
    EXPECT_EQ(t.At(0, "total_calc"), "36.8511");

    // A byte-order mark and a CRLF line ending on the data row still leave the same total.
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
    // The UTF-8 case, which read as code page 932 is not valid, so choosing Shift-JIS must turn
    // its row into an error row.
    const std::string utf8 = "sample,measurement_date,total_bq\n土壌,2011-03-12,100\n";
    // The third line holds a lone 0xE9, valid in neither encoding: guessed it stops the run,
    // chosen it costs only that row.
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
    // Each case sets or leaves empty the encoding option and checks the status, the last row's
    // sample as written and its error cell.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchOptions o = DefaultOptions();
        o.encoding = c.encoding;
        const BatchRunResult r = RunTable(c.input, o);
        ASSERT_EQ(r.status, c.status) << r.output;
        // A stopped run writes no table: only its single message is checked.
        if (c.status == kExitStopped) {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_NE(r.messages[0].find(c.error), std::string::npos) << r.messages[0];
            continue;
        }
        // A mark at the start of the input must give a mark at the start of the output, and no
        // mark otherwise.
        const bool mark = c.input.rfind("\xEF\xBB\xBF", 0) == 0;
        EXPECT_EQ(r.output.rfind("\xEF\xBB\xBF", 0) == 0, mark);
        // The three mark bytes are cut off before reading, so the first header cell reads as
        // sample and At can find it.
        const Table t = ReadTable(r.output.substr(mark ? 3 : 0));
        ASSERT_FALSE(t.rows.empty());
        // An empty expected sample means that case's sample text is not checked.
        if (!c.sample.empty()) {
            EXPECT_EQ(t.At(t.rows.size() - 1, "sample"), c.sample);
        }
        // The last row's error cell must contain the expected piece of the message.
        EXPECT_NE(t.At(t.rows.size() - 1, "error").find(c.error), std::string::npos)
            << t.At(t.rows.size() - 1, "error");
    }
}

}  // namespace
