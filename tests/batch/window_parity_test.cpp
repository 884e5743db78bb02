// The same inputs through the real window (typed, 「計算」 pressed, statics
// read) and through tovela-batch: the 4-decimal numbers must be the window's
// texts byte for byte.
#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "batch_support.h"

namespace {

struct Case {
    int release[3];
    int measure[3];
    int calc[3];
    const char* total;
    const char* ratio137;
    const char* ratio134;
};

const Case kCases[] = {
    {{2011, 3, 11}, {2011, 3, 12}, {2027, 1, 1}, "100", "1", "0.9"},
    {{2011, 3, 12}, {2011, 3, 12}, {2014, 3, 12}, "100", "1", "1"},      // the worked example
    {{2011, 3, 11}, {2020, 6, 30}, {2011, 3, 11}, "12.5", "1", "0.9"},   // back to the release day
    {{2011, 3, 11}, {2015, 1, 1}, {2000, 1, 1}, "87.3", "1", "0.9"},     // before the release
    {{2011, 3, 11}, {2011, 3, 11}, {2011, 3, 11}, "0.03125", "1", "0"},  // exact ties at 4 decimals
    {{2011, 3, 11}, {2012, 3, 11}, {2030, 3, 11}, "250", "0", "1"},      // no Cs-137: infinite ratios
    {{2011, 3, 11}, {2012, 3, 11}, {2030, 3, 11}, "250", "0", "0"},      // 0/0 everywhere
    {{2011, 3, 11}, {2013, 8, 1}, {2027, 1, 1}, "0", "1", "0.9"},
    {{2011, 3, 11}, {2013, 8, 1}, {2027, 1, 1}, "-5.5", "1", "0.9"},     // net below background
    {{2011, 3, 11}, {2013, 8, 1}, {2027, 1, 1}, "42", "1", "-0.5"},
    {{2011, 3, 11}, {2011, 9, 30}, {2040, 12, 31}, "1000000000000000", "2", "1.8"},
    {{2011, 3, 11}, {2011, 9, 30}, {2040, 12, 31}, "0.000123", "1", "0.9"},
    {{1986, 4, 26}, {2011, 3, 12}, {2026, 4, 26}, "3.7", "1", "0.5"},
    {{1900, 2, 28}, {1900, 3, 1}, {1904, 2, 29}, "77.77", "1", "0.9"},
};

std::string Date(const int d[3])
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d[0], d[1], d[2]);
    return buf;
}

class WindowParityTest : public AppTest {
protected:
    void TypeDate(int firstId, const int d[3])
    {
        for (int i = 0; i < 3; ++i) Type(firstId + i, std::to_string(d[i]));
    }
};

TEST_F(WindowParityTest, FourDecimalNumbersAreTheWindowsTexts)
{
    std::string csv = "release_date,measurement_date,calc_date,total_bq,ratio137,ratio134\n";
    for (const Case& c : kCases) {
        csv += Date(c.release) + "," + Date(c.measure) + "," + Date(c.calc) + "," + c.total + "," + c.ratio137 + "," +
               c.ratio134 + "\n";
    }
    tovela::batch::BatchOptions options;
    options.calcDate = DateFields{2000, 1, 1, 0, 0, 0};
    const BatchRunResult batch = RunTable(csv, options);
    ASSERT_EQ(batch.status, tovela::batch::kExitOk) << batch.output;
    const Table t = ReadTable(batch.output);
    ASSERT_EQ(t.rows.size(), std::size(kCases));

    Open();
    const std::string one = "\u3000";
    std::string eighteen;
    for (int i = 0; i < 18; ++i) eighteen += one;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        TypeDate(IDC_RELEASE_YEAR, c.release);
        TypeDate(IDC_MEASURE_YEAR, c.measure);
        TypeDate(IDC_CALC_YEAR, c.calc);
        Type(IDC_TOTAL_BQ, c.total);
        Type(IDC_RATIO137, c.ratio137);
        Type(IDC_RATIO134, c.ratio134);
        Click(IDC_CALC);
        ASSERT_TRUE(m_messages.empty()) << i;

        const auto cell = [&](const char* column) { return t.At(i, column); };
        const std::string measure =
            "経過日数： " + cell("days_to_measurement") + " 日\n" +
            "測定日における 137Cs：134Cs = 1.0000：" + cell("ratio134_measurement") + "\n\n" +
            one + "137Cs = " + cell("cs137_measured") + " [Bq]\n" +
            one + "134Cs = " + cell("cs134_measured") + " [Bq]\n\n" +
            "放出時総セシウム計算量：" + cell("total_release") + " [Bq]\n" +
            one + "137Cs = " + cell("cs137_release") + " [Bq]\n" +
            one + "134Cs = " + cell("cs134_release") + " [Bq]";
        const std::string calc =
            "計算日における 137Cs：134Cs = 1.0000：" + cell("ratio134_calc") + "\n\n" +
            "総セシウム量：" + cell("total_calc") + " [Bq]\n" +
            eighteen + "137Cs = " + cell("cs137_calc") + " [Bq]\n" +
            eighteen + "134Cs = " + cell("cs134_calc") + " [Bq]";
        EXPECT_EQ(Text(IDC_MEASURE_RESULT), measure) << "case " << i;
        EXPECT_EQ(Text(IDC_CALC_RESULT), calc) << "case " << i;
        EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： " + cell("days_to_calc") + " 日") << "case " << i;
    }
    // The table shows what the window shows where a value has none.
    EXPECT_EQ(t.At(5, "ratio134_measurement"), "計算不能");
    EXPECT_EQ(t.At(6, "total_calc"), "計算不能");
    EXPECT_EQ(t.At(4, "cs137_measured"), "0.0312");
}

} // namespace
