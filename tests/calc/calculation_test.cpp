/*
 * Checks the calculation layer. PlanSampling turns a span in days into a point count and a
 * whole-day step, and FormatResultTexts turns an EvaluateDecayModel result into the measurement,
 * calculation and elapsed texts. The texts are compared byte for byte. Undefined values must
 * appear as kUndefinedValueText, never as nan or inf, and FormatValue must print huge values with
 * every digit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc/calculation.h"

namespace {

TEST(PlanSampling, PointCountAndStepBySpan)
{
    // clang-format off
    struct Row {
        // The rows fit stepDays = days / 512 truncated, at least 1, and pointCount = 2 × days /
        // step truncated: 10000 days gives step 19 and 20000 / 19 = 1052 points.
        double days;
        int n;
        long long step;
    } rows[] = {
        {0, 0, 1},       {1, 2, 1},       {511, 1022, 1},  {512, 1024, 1},
        {1023, 2046, 1}, {1024, 1024, 2}, {1096, 1096, 2}, {1536, 1024, 3},
        {10000, 1052, 19},
    };
    // clang-format on
    for (const auto& r : rows) {
        const SamplingPlan p = PlanSampling(r.days);
        EXPECT_EQ(p.pointCount, r.n) << r.days << " days";
        EXPECT_EQ(p.stepDays, r.step) << r.days << " days";
    }
    // Enormous spans keep within 2047 points and a positive step.
    for (double days : {2147483647.0, 7.8e11, 1e300, std::numeric_limits<double>::infinity()}) {
        const SamplingPlan p = PlanSampling(days);
        EXPECT_GE(p.pointCount, 1024);
        EXPECT_LE(p.pointCount, 2047);
        EXPECT_GT(p.stepDays, 0);
    }
    // A NaN span plans no points, unlike the enormous spans above, which keep at least 1024.
    EXPECT_EQ(PlanSampling(std::nan("")).pointCount, 0);
}

TEST(ResultTexts, WorkedExampleByteForByte)
{
    // Release 100 Bq split 1:1, measured on day 0 and forecast at day 1096: 50 × 0.5^(1096 /
    // 11018.53) = 46.6688 and 50 × 0.5^(1096 / 754.17) = 18.2598, so the ratio is 18.2598 /
    // 46.6688 = 0.3913.
    const DecayResult r = EvaluateDecayModel(1, 1, 100, 0, 1096);
    const ResultTexts t = FormatResultTexts(r, 0, 1096);
    EXPECT_EQ(t.measure, "経過日数： 0.00 日\n"
                         "測定日における 137Cs：134Cs = 1.0000：1.0000\n"
                         "\n"
                         "　137Cs = 50.0000 [Bq]\n"
                         "　134Cs = 50.0000 [Bq]\n"
                         "\n"
                         "放出時総セシウム計算量：100.0000 [Bq]\n"
                         "　137Cs = 50.0000 [Bq]\n"
                         "　134Cs = 50.0000 [Bq]");
    EXPECT_EQ(t.calc, "計算日における 137Cs：134Cs = 1.0000：0.3913\n"
                      "\n"
                      "総セシウム量：64.9286 [Bq]\n"
                      "　　　　　　　　　　　　　　　　　　137Cs = 46.6688 [Bq]\n"
                      "　　　　　　　　　　　　　　　　　　134Cs = 18.2598 [Bq]");
    EXPECT_EQ(t.elapsed, "経過日数： 1096.00 日");
}

TEST(ResultTexts, UndefinedValuesShowOneFixedText)
{
    // Ratio parts 0 : 0 split the total as 0/0, so every activity is NaN and must print as
    // kUndefinedValueText.
    const ResultTexts none = FormatResultTexts(EvaluateDecayModel(0, 0, 100, 10, 20), 10, 20);
    EXPECT_NE(none.measure.find("137Cs = 計算不能 [Bq]"), std::string::npos);
    EXPECT_EQ(none.measure.find("nan"), std::string::npos);
    EXPECT_EQ(none.calc.find("nan"), std::string::npos);
    const ResultTexts no137 = FormatResultTexts(EvaluateDecayModel(0, 1, 100, 10, 20), 10, 20);
    EXPECT_NE(no137.measure.find("= 1.0000：計算不能\n"), std::string::npos);
    EXPECT_EQ(no137.measure.find("inf"), std::string::npos);
    EXPECT_EQ(FormatValue("%4.2f", -std::numeric_limits<double>::infinity()), kUndefinedValueText);
    EXPECT_EQ(FormatValue("%4.2f", 3.14159), "3.14");
    EXPECT_EQ(FormatValue("%4.2f", 1.0), "1.00");
    EXPECT_EQ(FormatValue("%4.2f", 0.5), "0.50");
}

// Huge activities print every digit, however long the text gets.
TEST(ResultTexts, LongNumbersKeepEveryDigit)
{
    struct Row {
        double value;
        size_t length;
        const char* begins;
        const char* ends;
    } rows[] = {
        {1e120, 125, "999999999999", "056.0000"},
        {1e121, 127, "100000000000", "216.0000"},
        {1e122, 128, "100000000000", "536.0000"},
        {1e123, 128, "999999999999", "376.0000"},
        {-1.7e308, 315, "-16999999999999999388", "632.0000"},
    };
    for (const Row& r : rows) {
        // Each expected length is the integer digits plus five for ".0000". The double nearest
        // 1e120 lies just below it, so its 120 digits give 125, and -1.7e308 has a sign and 309
        // digits, giving 315.
        const std::string t = FormatValue("%4.4f", r.value);
        EXPECT_EQ(t.size(), r.length) << r.value;
        EXPECT_EQ(t.rfind(r.begins, 0), 0u) << t;
        EXPECT_EQ(t.substr(t.size() - std::string(r.ends).size()), r.ends) << t;
        EXPECT_EQ(t.find('\0'), std::string::npos) << r.value;
    }
}

}  // namespace
