// Every value a field shows can be taken back: the extremes of a double,
// and what a file may hold that no field can show.
#include <cfloat>
#include <cmath>
#include <limits>

#include "app/app_fixture.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

SettingsRecord Saved(const std::string& path)
{
    SettingsRecord r;
    r.size = 0;
    const std::string bytes = ReadFile(path);
    if (bytes.size() >= kSettingsRecordSize) {
        // Read the reals directly: DecodeSettings itself refuses non-finite ones.
        std::memcpy(&r.totalBq, bytes.data() + 80, 8);
        std::memcpy(&r.ratio137, bytes.data() + 88, 8);
        std::memcpy(&r.ratio134, bytes.data() + 96, 8);
        std::memcpy(&r.size, bytes.data(), 4);
    }
    return r;
}

TEST(ScanReal, TheShownLargestDoubleIsTakenBack)
{
    struct Row {
        std::string text;
        bool ok;
        double value;
    };
    // clang-format off
    const Row rows[] = {
        {"1.7976931348623157e308", true, DBL_MAX},
        {"1.79769313486232e+308", true, DBL_MAX},  // as "%.15g" shows DBL_MAX
        {"-1.79769313486232e+308", true, -DBL_MAX},
        {"179769313486232" + std::string(294, '0') + ".0000", true, DBL_MAX},  // "%4.4f" of it, rounded
        {"1.797693134862325e308", false, 0},  // shows as ...233e+308: beyond
        {"1.8e308", false, 0},
        {"1e309", false, 0},
        {"-1e999", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"4.9406564584124654e-324", true, 4.9406564584124654e-324},
    };
    // clang-format on
    for (const Row& r : rows) {
        double v = 12345;
        EXPECT_EQ(ScanReal(r.text, &v), r.ok) << r.text;
        EXPECT_EQ(v, r.ok ? r.value : 12345) << r.text;
    }
}

// Typed, calculated, saved, shown again at the next start, closed again:
// the value survives and never blocks the fields after it.
TEST_F(AppTest, LargestDoubleSurvivesEveryRoundTrip)
{
    struct Row {
        const char* typed;
        double saved;
        const char* shown;
    };
    const Row rows[] = {
        {"1.7976931348623157e308", DBL_MAX, "1.79769313486232e+308"},
        {"-1.79769313486232e308", -DBL_MAX, "-1.79769313486232e+308"},
    };
    const std::string pref = WorkFile("tovela.pref");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        std::filesystem::remove_all(m_folder / "work");
        Open();
        Type(IDC_TOTAL_BQ, r.typed);
        Type(1009, "2");
        Type(1010, "3");
        Click(IDC_CALC);
        Close();
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(Saved(pref).totalBq, r.saved);
        for (int run = 0; run < 2; ++run) {
            Open();
            EXPECT_EQ(Text(IDC_TOTAL_BQ), r.shown);
            Type(1010, std::to_string(4 + run));  // after the total in the exchange
            Click(IDC_CALC);
            Close();
            EXPECT_TRUE(m_messages.empty());
            EXPECT_EQ(Saved(pref).totalBq, r.saved);
            EXPECT_EQ(Saved(pref).ratio134, 4 + run);
        }
    }
}

// A hand-edited record holding an infinity or NaN is no valid record: the
// defaults appear, and the exit writes a record the next start can show.
TEST_F(AppTest, NonFiniteSettingsRecordGivesTheDefaults)
{
    struct Row {
        const char* what;
        double total, r137, r134;
    };
    const Row rows[] = {
        {"NaN total", kNaN, 1, 1},
        {"infinite total", kInf, 1, 1},
        {"-inf Cs-137 part", 5, -kInf, 1},
        {"NaN Cs-134 part", 5, 1, -kNaN},
    };
    const std::string pref = WorkFile("tovela.pref");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SettingsRecord record;
        record.releaseDate = {1999, 1, 2, 3, 4, 5};
        record.totalBq = r.total;
        record.ratio137 = r.r137;
        record.ratio134 = r.r134;
        const auto bytes = EncodeSettings(record);
        WriteFile(pref, std::string(bytes.begin(), bytes.end()));
        Open();
        EXPECT_EQ(Text(1003), "2011");
        EXPECT_EQ(Text(IDC_TOTAL_BQ), "100");
        Close();
        EXPECT_TRUE(m_messages.empty());
        const SettingsRecord saved = Saved(pref);
        EXPECT_EQ(saved.size, 104);
        EXPECT_EQ(saved.totalBq, 100);
        EXPECT_EQ(saved.ratio137, 1);
        EXPECT_EQ(saved.ratio134, 1);
    }
}

class PresetRoundTripTest : public AppTest {};

// A preset ratio beyond the largest double would be written into the field
// as "inf", which the exchange refuses: such a line is skipped. One at the
// largest double is kept and its "%4.4f" text is taken back.
TEST_F(PresetRoundTripTest, PresetRatiosThatCannotBeShownAreSkipped)
{
    struct Row {
        const char* line;
        bool loaded;
    };
    const Row rows[] = {
        {"2011,3,11,14,46,0,a,0.9,1e400\n", false},
        {"2011,3,11,14,46,0,b,-1e400,1\n", false},
        {"2011,3,11,14,46,0,c,1e308,1.7976931348623157e308\n", true},
        {"2011,3,11,14,46,0,d,1e-400,1\n", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        WriteFile(WorkFile("preset.txt"), std::string(r.line) + "2011,3,11,14,46,0,next,0.9,1\n");
        Open();
        ASSERT_EQ(Combo()->count(), r.loaded ? 3 : 2);
        if (!r.loaded) continue;
        Combo()->setCurrentIndex(1);
        m_dlg->SendCommand(IDC_PRESET, CBN_SELCHANGE);
        Click(IDC_CALC);
        EXPECT_TRUE(m_messages.empty());
        Close();
        EXPECT_TRUE(m_messages.empty());
    }
}

}  // namespace
