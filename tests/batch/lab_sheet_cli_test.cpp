// A lab's own sheet through the built tovela-batch: the sample monitoring
// table under tests/data, --nd-as, --column, --date-column and --columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_process.h"
#include "batch_support.h"

// Runs the built tovela-batch in a fresh temporary folder, with a fixed release date, a 1:1 ratio
// and a calculation date. These defaults are put first, so each test's own arguments follow them.
class LabSheetCliTest : public ::testing::Test {
protected:
    Child Run(std::vector<std::string> args, const std::string& input = "")
    {
        const std::vector<std::string> defaults = {"--release", "2011-03-11", "--ratio", "1:1", "--to", "2027-01-01"};
        args.insert(args.begin(), defaults.begin(), defaults.end());
        // The Child returned holds the exit status and the captured stdout and stderr. The empty
        // {} is passed through unchanged.
        return RunBatchProcess(m_folder, args, input, {}, TOVELA_BATCH_EXE);
    }

    // One folder per test, so runs do not share files.
    TempFolder m_folder;
};

namespace {

// Tests and the sample sheet are kept apart by building the path from the configured test-data
// folder.
const std::string kSheet = std::string(TOVELA_TEST_DATA) + "/batch/lab_food_monitoring.csv";

}  // namespace

TEST_F(LabSheetCliTest, TheSampleMonitoringSheetGoesInAsItIs)
{
    const Child c = Run({"--limit", "100", kSheet});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    const Table t = ReadTable(c.out);
    // Nine data rows. ASSERT stops here, so the At calls below never index past the table. For row
    // 0, 2011-03-11 to 2012-01-20 is 315 days.
    ASSERT_EQ(t.rows.size(), 9u);
    // The lab's columns first, in their order and untouched.
    const std::vector<std::string> lab(t.header.begin(), t.header.begin() + 9);
    EXPECT_EQ(lab, (std::vector<std::string>{"No.", "品目", "産地", "採取日", "測定日", "Cs-134 (Bq/kg)",
                                             "Cs-137 (Bq/kg)", "合計 (Bq/kg)", "備考"}));
    // A lab's grouped number is echoed as written, not reformatted.
    EXPECT_EQ(t.At(2, "Cs-134 (Bq/kg)"), "1,230");
    EXPECT_EQ(t.At(2, "備考"), "再検査");
    // clang-format off
    struct Cell {
        size_t row;
        const char* column;
        const char* text;
    } cells[] = {
        {0, "days_to_measurement", "315.00"},  // H24.1.20
        {1, "days_to_measurement", "316.00"},  // 平成24年1月21日
        {5, "days_to_measurement", "2980.00"}, // 令和元年5月8日
        {7, "days_to_measurement", "544.00"},  // 2012年9月5日
        {0, "total_check", "ok"},
        {6, "total_check", "disagree"},
        {3, "total_check", "not_checked"},
        {1, "total_calc (Bq/kg)", "ND"},
        {1, "below_limit_date", "not_checked"},
        {3, "cs134_calc (Bq/kg)", "<0.0288"},
        {3, "total_calc (Bq/kg)", "4.1886–4.2174"},
        {4, "total_calc (Bq/kg)", "<1.4295"},
        {3, "ratio_flag", "not_checked"},
        {0, "ratio_flag", "ok"},
        {8, "cs137_measured (Bq/kg)", "9.8000"},  // "9.8 Bq/kg" in the cell
        {8, "total_check", ""},
    };
    // clang-format on
    for (const Cell& cell : cells) EXPECT_EQ(t.At(cell.row, cell.column), cell.text) << cell.row << " " << cell.column;
    // The full-width row reads as its ASCII twin.
    const Child twin = Run({"-"}, "測定日,Cs-134 (Bq/kg),Cs-137 (Bq/kg)\n2012年9月5日,23,41\n");
    // The computed total from this one-row run must equal row 7 of the sheet, which has the same
    // date and values.
    EXPECT_EQ(ReadTable(twin.out).At(0, "total_calc (Bq/kg)"), t.At(7, "total_calc (Bq/kg)"));
}

TEST_F(LabSheetCliTest, NdAsInEachModeWithItsCensoredColumn)
{
    // Three rows with the same date: a censored 4.3, then the values half and zero would
    // substitute, measured plainly.
    const std::string input = "測定日,Cs-134,Cs-137\nH24.2.3,<4.3,5.9\nH24.2.3,2.15,5.9\nH24.2.3,0,5.9\n";
    const Child plain = Run({"-"}, input);
    const Table exact = ReadTable(plain.out);
    struct Mode {
        const char* mode;
        // For limit, row 0 of exact is itself censored and can't serve as the twin, so a separate
        // run with a plain 4.3 is made.
        size_t twin;  // the row whose number stands in
    } modes[] = {{"limit", 0}, {"half", 1}, {"zero", 2}};
    for (const Mode& m : modes) {
        // --headers ja gives Japanese output headers. The 検出下限未満 column names the nuclide that was
        // substituted.
        const Child c = Run({"--nd-as", m.mode, "--headers", "ja", "-"}, "測定日,Cs-134,Cs-137\nH24.2.3,<4.3,5.9\n");
        EXPECT_EQ(c.status, 0) << c.err;
        const Table t = ReadTable(c.out);
        EXPECT_EQ(t.At(0, "検出下限未満"), "Cs-134") << m.mode;
        const std::string want =
            m.twin == 0 ? ReadTable(Run({"-"}, "測定日,Cs-134,Cs-137\nH24.2.3,4.3,5.9\n").out).At(0, "total_calc")
                        : exact.At(m.twin, "total_calc");
        EXPECT_EQ(t.At(0, "計算日の総セシウム量"), want) << m.mode;
    }
    const Child bad = Run({"--nd-as", "most", "-"}, input);
    EXPECT_EQ(bad.status, 2);
    // rfind with position 0 tests that stderr starts with the message. Exit status 2 means nothing
    // was computed.
    EXPECT_EQ(bad.err.rfind("tovela-batch: --nd-as: \"most\" is not limit, half or zero\n", 0), 0u) << bad.err;
}

TEST_F(LabSheetCliTest, ColumnChoicesAndTheRolesFound)
{
    const std::string input = "品目,採取日,放射性セシウム (Bq/kg),備考\nx,H24.1.18,<10,y\n";
    Child c = Run({"-"}, input);
    EXPECT_EQ(c.status, 2);
    // Without a chosen date column the run stops with status 2 and no output. Its message suggests
    // the flag for the sampling-date column.
    EXPECT_NE(c.err.find("--date-column 採取日"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, "");

    c = Run({"--date-column", "採取日", "-"}, input);
    EXPECT_EQ(c.status, 0) << c.err;
    // With 採取日 chosen, 2011-03-11 to 2012-01-18 is 313 days.
    EXPECT_EQ(ReadTable(c.out).At(0, "days_to_measurement"), "313.00");
    EXPECT_EQ(ReadTable(c.out).At(0, "total_calc (Bq/kg)").substr(0, 1), "<");

    // none= takes the role away from the 放射性セシウム column. total_bq= makes 備考, holding 12, the
    // total, so the result must match a plain 合計 of 12.
    c = Run({"--column", "measurement_date=採取日", "--column", "none=放射性セシウム (Bq/kg)", "--column",
             "total_bq=備考", "-"},
            "品目,採取日,放射性セシウム (Bq/kg),備考\nx,H24.1.18,<10,12\n");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(ReadTable(c.out).At(0, "total_calc"),
              ReadTable(Run({"-"}, "測定日,合計\nH24.1.18,12\n").out).At(0, "total_calc"));

    c = Run({"--columns", "--date-column", "採取日", "-"}, input);
    EXPECT_EQ(c.status, 0) << c.err;
    // --columns lists each column with a 1-based number, its role and its unit instead of
    // computing.
    EXPECT_EQ(c.out, "column,header,role,unit\n"
                     "1,品目,sample,\n"
                     "2,採取日,measurement_date,\n"
                     "3,放射性セシウム (Bq/kg),total_bq,Bq/kg\n"
                     "4,備考,none,\n");
    c = Run({"--columns", "-"}, input);
    EXPECT_EQ(c.status, 2);
    // Without the date column the listing is still printed, showing why the run stops, but the
    // exit status is 2.
    EXPECT_NE(c.out.find("2,採取日,none (a sampling date),\n"), std::string::npos) << c.out;

    c = Run({"--column", "cesium=合計", "-"}, input);
    // "cesium" is no role, so the --column value is refused as not ROLE=NAME.
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.err.find("is not ROLE=NAME"), std::string::npos) << c.err;
}

TEST_F(LabSheetCliTest, MixedUnitsAndAmbiguousNumbersAreRefusedWithReasons)
{
    Child c = Run({"-"}, "測定日,Cs-134 [Bq/L],Cs-137 (Bq/kg)\nH24.1.18,1,2\n");
    EXPECT_EQ(c.status, 2);
    // Units that differ between measurement columns stop the whole run with status 2, and both
    // headers are named.
    EXPECT_EQ(c.err, "tovela-batch: the measurement columns name different units, Bq/kg and Bq/L: "
                     "Cs-137 (Bq/kg), Cs-134 [Bq/L]\n");
    c = Run({"-"}, "測定日,合計\nH24.1.18,\"1,20\"\n平成32年1月1日,5\n昭和64年1月7日,5\n");
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("line 2: 合計: \"1,20\" is not a number: its commas are ambiguous"), std::string::npos)
        << c.err;
    EXPECT_NE(c.err.find("line 3: 測定日: \"平成32年1月1日\" is outside the era 平成 (1989-01-08 to 2019-04-30)"),
              std::string::npos)
        << c.err;
    // A date of the era that is before the release: read, then refused as such.
    EXPECT_NE(c.err.find("line 4: the measurement date is before the release date"), std::string::npos) << c.err;
}
