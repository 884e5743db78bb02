/*
 * Checks DecayFactor and EvaluateDecayModel, which splits a measured total q by the Cs-137 :
 * Cs-134 ratio parts, decays each part back to the release date and then forward to the
 * calculation date. A worked 1 : 1 example is pinned to literal half-lives. Invariants are then
 * checked over several inputs: the split sums to q, scaling both ratio parts changes nothing, and
 * a forecast at the measurement or release date returns those activities. Zero ratio parts must
 * give 0, infinity or NaN as stated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calc/decay_model.h"

namespace {

TEST(DecayFactor, HalvesAtTheHalfLife)
{
    EXPECT_EQ(DecayFactor(0, HalfLifeCs137Days), 1.0);
    EXPECT_DOUBLE_EQ(DecayFactor(HalfLifeCs137Days, HalfLifeCs137Days), 0.5);
    EXPECT_DOUBLE_EQ(DecayFactor(2 * HalfLifeCs134Days, HalfLifeCs134Days), 0.25);
    // A negative elapsed time gives a factor above 1, so forecasts before the release come out
    // larger than the release values.
    EXPECT_GT(DecayFactor(-10, HalfLifeCs134Days), 1.0);
}

TEST(DecayModel, WorkedExampleOneToOne)
{
    const DecayResult r = EvaluateDecayModel(1, 1, 100, 0, 1096);
    EXPECT_DOUBLE_EQ(r.measured137, 50);
    EXPECT_DOUBLE_EQ(r.measured134, 50);
    EXPECT_DOUBLE_EQ(r.release137, 50);
    EXPECT_DOUBLE_EQ(r.release134, 50);
    EXPECT_DOUBLE_EQ(r.releaseTotal, 100);
    EXPECT_DOUBLE_EQ(r.ratioMeasure, 1);
    // The expected factors use literal half-lives in days, so a change to either half-life
    // constant fails here.
    const double f137 = std::pow(0.5, 1096 / 11018.533275);
    const double f134 = std::pow(0.5, 1096 / 754.1682);
    EXPECT_DOUBLE_EQ(r.forecast137, 50 * f137);
    EXPECT_DOUBLE_EQ(r.forecast134, 50 * f134);
    EXPECT_DOUBLE_EQ(r.forecastTotal, 50 * f137 + 50 * f134);
    EXPECT_DOUBLE_EQ(r.ratioForecast, f134 / f137);
    // Known figure: after three years about 36.5 % of the Cs-134 remains.
    EXPECT_NEAR(r.forecast134, 18.26, 0.01);
}

struct ModelCase {
    const char* what;
    // Ratio parts of Cs-137 and Cs-134, the measured total in Bq, and the measurement and
    // calculation days counted from the release.
    double r137, r134, q, tm, tc;
};

TEST(DecayModel, InvariantsHoldAcrossInputs)
{
    const ModelCase cases[] = {
        {"2011 event, measured after 2 years", 1, 0.9, 4321.5, 730, 3650},
        {"forecast into the past", 1, 0.9, 250, 1500, -200},
        {"release day measurement", 1, 1, 100, 0, 0},
        {"long after", 1, 0.9, 80, 9000, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecayResult r = EvaluateDecayModel(c.r137, c.r134, c.q, c.tm, c.tc);
        // The split of q sums back to it within a relative 1e-9.
        EXPECT_NEAR(r.measured137 + r.measured134, c.q, 1e-9 * c.q);
        // Scaling the ratio changes no activity and no ratio.
        const DecayResult s = EvaluateDecayModel(2 * c.r137, 2 * c.r134, c.q, c.tm, c.tc);
        EXPECT_DOUBLE_EQ(s.forecastTotal, r.forecastTotal);
        EXPECT_DOUBLE_EQ(s.releaseTotal, r.releaseTotal);
        EXPECT_DOUBLE_EQ(s.ratioMeasure, r.ratioMeasure);
        EXPECT_DOUBLE_EQ(s.ratioForecast, r.ratioForecast);
        // The forecast at the measurement date gives the measurement back,
        // at the release date the release activities.
        const DecayResult atM = EvaluateDecayModel(c.r137, c.r134, c.q, c.tm, c.tm);
        EXPECT_NEAR(atM.forecast137, r.measured137, 1e-9 * c.q);
        EXPECT_NEAR(atM.forecast134, r.measured134, 1e-9 * c.q);
        EXPECT_NEAR(atM.forecastTotal, c.q, 1e-9 * c.q);
        const DecayResult at0 = EvaluateDecayModel(c.r137, c.r134, c.q, c.tm, 0);
        // Exact equality holds because the factor at 0 days is exactly 1, as checked in the first
        // test.
        EXPECT_DOUBLE_EQ(at0.forecast137, r.release137);
        EXPECT_DOUBLE_EQ(at0.forecast134, r.release134);
    }
    // Day -200 lies before the release, so both forecasts exceed the release values.
    const DecayResult past = EvaluateDecayModel(1, 0.9, 250, 1500, -200);
    EXPECT_GT(past.forecast137, past.release137);
    EXPECT_GT(past.forecast134, past.release134);
}

TEST(DecayModel, TwoToOnePointEightEqualsOneToPointNine)
{
    const DecayResult a = EvaluateDecayModel(2, 1.8, 100, 400, 1200);
    const DecayResult b = EvaluateDecayModel(1, 0.9, 100, 400, 1200);
    EXPECT_DOUBLE_EQ(a.measured137, b.measured137);
    EXPECT_DOUBLE_EQ(a.release134, b.release134);
    EXPECT_DOUBLE_EQ(a.forecast134, b.forecast134);
    EXPECT_DOUBLE_EQ(a.ratioForecast, b.ratioForecast);
    EXPECT_DOUBLE_EQ(RelativeCs137(2, 300), 2 * RelativeCs137(1, 300));
}

TEST(DecayModel, RatioPartOfZero)
{
    // Pure Cs-137: every Cs-134 value is exactly 0, nothing undefined.
    const DecayResult pure = EvaluateDecayModel(1, 0, 100, 5000, 6000);
    EXPECT_DOUBLE_EQ(pure.measured137, 100);
    EXPECT_EQ(pure.measured134, 0);
    EXPECT_EQ(pure.release134, 0);
    EXPECT_EQ(pure.forecast134, 0);
    EXPECT_EQ(pure.ratioMeasure, 0);
    EXPECT_TRUE(std::isfinite(pure.forecastTotal));
    // No Cs-137: the ratio per unit of Cs-137 is infinite.
    const DecayResult no137 = EvaluateDecayModel(0, 1, 100, 10, 20);
    // With no Cs-137 part the ratio per unit of Cs-137 is r134 / 0, which is infinite.
    EXPECT_TRUE(std::isinf(no137.ratioMeasure));
    EXPECT_EQ(no137.measured134, 100);
    // Both zero: the split is 0/0.
    const DecayResult none = EvaluateDecayModel(0, 0, 100, 10, 20);
    // The 0/0 split yields NaN, which carries into every value derived from it, the forecast total
    // included.
    EXPECT_TRUE(std::isnan(none.measured137));
    EXPECT_TRUE(std::isnan(none.forecastTotal));
}

}  // namespace
