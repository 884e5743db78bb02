// A lab's sheet through the table computation: values below a detection
// limit as bounds, --nd-as, conservative decisions, units, the lab's own
// column names, a total checked against the nuclides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "batch_support.h"

using namespace tovela::batch;

namespace {

// Column order puts Cs-137 before Cs-134, so Exact takes its m137 argument first.
const std::string kNuclideHeader = "sample,measurement_date,cs137_bq,cs134_bq\n";

// A row's cell, computed from the same row with other measured cells: the
// independent way to a bound, since the correction is linear and positive.
std::string Exact(const std::string& m137, const std::string& m134, const std::string& column,
                  BatchOptions o = DefaultOptions())
{
    // Each call is a separate one-row run with a fixed date, so a column's value depends only on
    // the given measurements and options.
    const Table t = ReadTable(RunTable(kNuclideHeader + "x,2012-01-20," + m137 + "," + m134 + "\n", o).output);
    return t.At(0, column);
}

// The same for a row with only a total and default options.
std::string ExactTotal(const std::string& total, const std::string& column)
{
    const Table t =
        ReadTable(RunTable("sample,measurement_date,total_bq\nx,2012-01-20," + total + "\n", DefaultOptions()).output);
    return t.At(0, column);
}

}  // namespace

// Censored nuclides give bounds. A nuclide's own columns read "<upper" or "ND". Totals read
// "lower–upper" when some nuclide was measured plainly, "<upper" when none was, and involve "ND"
// when a value has no limit.
TEST(LabSheets, CensoredNuclidesGiveTheBoundsOfTheirLimits)
{
    const char* const k137[] = {"cs137_measured", "cs137_release", "cs137_calc"};
    const char* const k134[] = {"cs134_measured", "cs134_release", "cs134_calc"};
    const char* const kTotals[] = {"total_release", "total_calc"};
    // clang-format off
    struct Row {
        const char* m137;
        const char* m134;
        // The same row with each censored value at its limit, and at 0.
        const char* upper137;
        const char* upper134;
        const char* lower137;
        const char* lower134;
    } rows[] = {
        {"12.0", "<4.3", "12.0", "4.3", "12.0", "0"},
        {"12.0", "ND(<4.3)", "12.0", "4.3", "12.0", "0"},
        {"<2.0", "8.5", "2.0", "8.5", "0", "8.5"},
        {"不検出(<2.0)", "＜1.0", "2.0", "1.0", "0", "0"},
        {"<2.0 (ND)", "N.D.", "2.0", "0", "0", "0"},
        {"ND", "ND", "0", "0", "0", "0"},
        {"検出せず", "5", "0", "5", "0", "5"},
    };
    // clang-format on
    for (const Row& r : rows) {
        const Table t = ReadTable(
            RunTable(kNuclideHeader + "x,2012-01-20," + r.m137 + "," + r.m134 + "\n", DefaultOptions()).output);
        const std::string what = std::string(r.m137) + " / " + r.m134;
        // Builds the expected text from plain runs. "ND" wins when any value is unknown, unless a
        // detected one gives a lower end, as in "lower–ND".
        const auto expect = [&](const char* column, const std::string& written, const std::string& upper,
                                const std::string& lower, bool censored, bool unknown, bool detected) {
            std::string want = upper;
            if (unknown && detected) want = lower + "–ND";
            else if (unknown) want = "ND";
            else if (censored && detected) want = lower + "–" + upper;
            else if (censored) want = "<" + upper;
            EXPECT_EQ(written, want) << what << " " << column;
        };
        const std::string m137 = r.m137, m134 = r.m134;
        const bool c137 = m137 != r.upper137, c134 = m134 != r.upper134;
        const bool nd137 = c137 && std::string(r.upper137) == "0";
        const bool nd134 = c134 && std::string(r.upper134) == "0";
        for (const char* c : k137) {
            // A nuclide's own columns have no range form, so lower is empty and detected is false.
            expect(c, t.At(0, c), Exact(r.upper137, r.upper134, c), "", c137, nd137, false);
        }
        for (const char* c : k134) {
            expect(c, t.At(0, c), Exact(r.upper137, r.upper134, c), "", c134, nd134, false);
        }
        for (const char* c : kTotals) {
            // True when at least one nuclide was written plainly. With "<2.0 (ND)" and "N.D." this
            // is false, so the totals read just "ND".
            const bool detected = !c137 || !c134;
            expect(c, t.At(0, c), Exact(r.upper137, r.upper134, c), Exact(r.lower137, r.lower134, c), c137 || c134,
                   nd137 || nd134, detected && (c137 || c134));
        }
        // A ratio of a bound is no measured ratio.
        EXPECT_EQ(t.At(0, "ratio_flag"), "not_checked") << what;
        EXPECT_EQ(t.At(0, "ratio134_observed"), "") << what;
        // The predicted ratio must be the same as for 1 and 1, since it depends on dates, not on
        // the values.
        EXPECT_EQ(t.At(0, "ratio134_predicted"), Exact("1", "1", "ratio134_predicted")) << what;
        EXPECT_EQ(t.At(0, "error"), "") << what;
    }
}

// A censored total turns every derived column into "<" plus the value computed at the limit of 10.
// ratio134_calc stays a plain value, equal to the uncensored run.
TEST(LabSheets, ACensoredTotalBoundsEveryResult)
{
    const char* const columns[] = {"cs137_measured", "cs134_calc", "total_release", "total_calc"};
    for (const char* written : {"<10", "＜10", "ND(<10)", "<10 (ND)"}) {
        const Table t = ReadTable(
            RunTable(std::string("sample,measurement_date,total_bq\nx,2012-01-20,") + written + "\n", DefaultOptions())
                .output);
        for (const char* c : columns) EXPECT_EQ(t.At(0, c), "<" + ExactTotal("10", c)) << written << " " << c;
        EXPECT_EQ(t.At(0, "ratio134_calc"), ExactTotal("10", "ratio134_calc")) << written;
    }
    const Table nd =
        ReadTable(RunTable("sample,measurement_date,total_bq\nx,2012-01-20,ND\n", DefaultOptions()).output);
    // An ND total has no limit to bound with, so the result is "ND".
    EXPECT_EQ(nd.At(0, "total_calc"), "ND");
}

TEST(LabSheets, NdAsSubstitutesAndSaysWhich)
{
    struct Row {
        NdAs mode;
        const char* m134;  // what stands in for "<4.3"
    } rows[] = {{NdAs::Limit, "4.3"}, {NdAs::Half, "2.15"}, {NdAs::Zero, "0"}};
    for (const Row& r : rows) {
        BatchOptions o = DefaultOptions();
        o.ndAs = r.mode;
        // With a limit of 5, the below-limit date depends on which value is used, so the
        // comparison with the 4.3 run means something.
        o.limit = 5;
        const Table t = ReadTable(RunTable(kNuclideHeader + "x,2012-01-20,12,<4.3\ny,2012-01-20,12,3\n", o).output);
        for (const char* c : {"cs134_calc", "total_release", "total_calc"}) {
            EXPECT_EQ(t.At(0, c), Exact("12", r.m134, c, o)) << r.m134 << " " << c;
        }
        EXPECT_EQ(t.At(0, "censored"), "cs134_bq") << r.m134;
        EXPECT_EQ(t.At(1, "censored"), "");
        // Decisions stay on the upper bound, whatever is written.
        EXPECT_EQ(t.At(0, "below_limit_date"), Exact("12", "4.3", "below_limit_date", o)) << r.m134;
        EXPECT_EQ(t.At(0, "ratio_flag"), "not_checked");
    }
    // ND names no limit: only zero can stand in for it.
    BatchOptions o = DefaultOptions();
    o.ndAs = NdAs::Half;
    // Half of an ND has no number, so the row is refused and its error points to --nd-as zero.
    BatchRunResult result = RunTable(kNuclideHeader + "x,2012-01-20,12,ND\n", o);
    EXPECT_EQ(result.status, kExitBadRows);
    EXPECT_NE(ReadTable(result.output).At(0, "error").find("--nd-as zero"), std::string::npos);
    o.ndAs = NdAs::Zero;
    result = RunTable(kNuclideHeader + "x,2012-01-20,12,ND\n", o);
    EXPECT_EQ(ReadTable(result.output).At(0, "total_calc"), Exact("12", "0", "total_calc", o));
    // Without --nd-as there is no censored column: the bounds say it.
    const Table bounds = ReadTable(RunTable(kNuclideHeader, DefaultOptions()).output);
    EXPECT_EQ(std::count(bounds.header.begin(), bounds.header.end(), "censored"), 0);
}

// The below-limit date comes from the upper bound of each censored value. An ND nuclide has no
// upper bound, so the date is not_checked.
TEST(LabSheets, LimitDatesUseTheUpperBound)
{
    BatchOptions o = DefaultOptions();
    o.limit = 100;
    struct Row {
        const char* m137;
        const char* m134;
        std::string want;
    } rows[] = {
        // Already below: the upper bound is below the limit on the day.
        {"12", "<4.3", Exact("12", "4.3", "below_limit_date", o)},
        // Not yet below: the day the upper bound falls below it.
        {"900", "<400", Exact("900", "400", "below_limit_date", o)},
        {"<900", "<400", Exact("900", "400", "below_limit_date", o)},
        // No upper bound: no date can be promised.
        {"900", "ND", "not_checked"},
    };
    for (const Row& r : rows) {
        const Table t = ReadTable(RunTable(kNuclideHeader + "x,2012-01-20," + r.m137 + "," + r.m134 + "\n", o).output);
        EXPECT_EQ(t.At(0, "below_limit_date"), r.want) << r.m137 << " " << r.m134;
    }
    // These two checks show that the cases above differ: 12 with 4.3 is already below 100 on the
    // measurement day, and 900 with 400 is not.
    EXPECT_EQ(Exact("12", "4.3", "below_limit_date", o), "2012-01-20");
    EXPECT_NE(Exact("900", "400", "below_limit_date", o), "2012-01-20");
}

TEST(LabSheets, UnitsFromHeadersAndCells)
{
    BatchOptions o = DefaultOptions();
    o.headers = Language::Japanese;
    BatchRunResult r = RunTable("品目,測定日,Cs-137 [Bq/L],Cs-134 [Bq/L]\nx,2012-01-20,12 Bq/L,<4.3 Bq/L\n", o);
    Table t = ReadTable(r.output);
    EXPECT_EQ(r.status, kExitOk);
    // With Japanese headers, the unit from the input headers follows each computed header. The
    // value equals the unitless run with the same cells.
    EXPECT_EQ(t.At(0, "計算日の総セシウム量 [Bq/L]"), Exact("12", "<4.3", "total_calc"));
    EXPECT_EQ(t.At(0, "計算日までの経過日数"), Exact("12", "4.3", "days_to_calc"));
    r = RunTable("sample,measurement_date,total_bq (Bq/kg)\nx,2012-01-20,120 Bq/kg\ny,2012-01-20,120 Bq/L\n",
                 DefaultOptions());
    t = ReadTable(r.output);
    EXPECT_EQ(t.At(0, "total_calc (Bq/kg)"), ExactTotal("120", "total_calc"));
    EXPECT_EQ(t.At(0, "ratio134_calc"), ExactTotal("120", "ratio134_calc"));
    // A cell unit that differs from its column's refuses only that row; row 0 is still computed.
    EXPECT_NE(t.At(1, "error").find("has the unit Bq/L, the column Bq/kg"), std::string::npos) << t.At(1, "error");
    // Two units in one table: refused, both named.
    r = RunTable("sample,measurement_date,Cs-137 (Bq/kg),Cs-134 (Bq/m2)\n", DefaultOptions());
    EXPECT_EQ(r.status, kExitStopped);
    ASSERT_EQ(r.messages.size(), 1u);
    // Bq/m2 in the header is reported as Bq/m², and the run stops with one message.
    EXPECT_NE(r.messages[0].find("Bq/kg and Bq/m²"), std::string::npos) << r.messages[0];
}

TEST(LabSheets, TheLabsColumnsInTheirPlaceAndATotalChecked)
{
    const std::string input = "No.,品目,産地,採取日,測定日,Cs-134,Cs-137,合計,備考\n"
                              "1,ほうれんそう,福島市,H24.1.18,H24.1.20,8.9,12,21,\n"
                              "2,大豆,白河市,H24.10.2,H24.10.10,12,18,35,確認中\n"
                              "3,牛肉,会津若松市,H24.2.1,H24.2.3,<4.3,5.9,10.2,\n"
                              "4,米,郡山市,H23.10.5,H23.10.12,,,\"2,850\",\n";
    const BatchRunResult r = RunTable(input, DefaultOptions());
    const Table t = ReadTable(r.output);
    EXPECT_EQ(r.status, kExitOk);
    const std::vector<std::string> first(t.header.begin(), t.header.begin() + 9);
    EXPECT_EQ(first, (std::vector<std::string>{"No.", "品目", "産地", "採取日", "測定日", "Cs-134", "Cs-137", "合計",
                                               "備考"}));
    EXPECT_EQ(t.At(1, "備考"), "確認中");
    // Computed and written totals are compared for each row. Row 2 has a censored Cs-134, so it is
    // not checked.
    EXPECT_EQ(t.At(0, "total_check"), "ok");        // 8.9 + 12 = 20.9, written 21
    EXPECT_EQ(t.At(1, "total_check"), "disagree");  // 12 + 18 = 30, written 35
    EXPECT_EQ(t.At(2, "total_check"), "not_checked");
    EXPECT_EQ(t.At(3, "total_check"), "");  // a total alone is the measured value
    // The nuclides are used, not the total.
    EXPECT_EQ(
        t.At(1, "total_calc"),
        ReadTable(RunTable(kNuclideHeader + "x,2012-10-10,18,12\n", DefaultOptions()).output).At(0, "total_calc"));
    // A row with only a total is computed from that total, with its grouped "2,850" read as 2850.
    EXPECT_EQ(t.At(3, "total_calc"),
              ReadTable(RunTable("measurement_date,total_bq\n2011-10-12,2850\n", DefaultOptions()).output)
                  .At(0, "total_calc"));
}

TEST(LabSheets, ASamplingDateIsNoMeasurementDateUnlessChosen)
{
    const std::string input = "品目,採取日,合計\nx,H24.1.18,10\n";
    BatchRunResult r = RunTable(input, DefaultOptions());
    EXPECT_EQ(r.status, kExitStopped);
    ASSERT_EQ(r.messages.size(), 1u);
    // A sampling date alone gives no measurement date, and the stop message suggests choosing it.
    EXPECT_NE(r.messages[0].find("--date-column 採取日"), std::string::npos) << r.messages[0];
    BatchOptions o = DefaultOptions();
    // Choosing the role is the same as --date-column 採取日 on the command line.
    o.columnRoles.emplace_back(InputColumn::MeasurementDate, "採取日");
    r = RunTable(input, o);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(ReadTable(r.output).At(0, "days_to_measurement"), "313.00");
    // A chosen role wins over a name; "none" carries a column through.
    o = DefaultOptions();
    // Cs合計 is made the total, so 合計's 99 is ignored. 備考 is given Count, that is no role, and is
    // carried through.
    o.columnRoles.emplace_back(InputColumn::TotalBq, "Cs合計");
    o.columnRoles.emplace_back(InputColumn::Count, "備考");
    r = RunTable("測定日,合計,Cs合計,備考\n2012-01-20,99,10,5\n", o);
    EXPECT_EQ(r.status, kExitOk) << (r.messages.empty() ? "" : r.messages[0]);
    EXPECT_EQ(ReadTable(r.output).At(0, "total_calc"), ExactTotal("10", "total_calc"));
    // A chosen role naming a header that is absent stops the run.
    o.columnRoles = {{InputColumn::TotalBq, "nothing"}};
    r = RunTable("測定日,合計\n", o);
    EXPECT_EQ(r.status, kExitStopped);
}
