// The calculation command as the user runs it: fields typed, 「計算」 pressed.
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QRegion>
#include <limits>
#include <map>

#include "app/app_fixture.h"

namespace {

// Year, month and day strings for the release, measurement and calculation dates, in field order.
struct Dates {
    const char* release[3];
    const char* measure[3];
    const char* calc[3];
};

class CalculationCommandTest : public AppTest {
protected:
    // The year, month and day fields of each date are taken to have consecutive ids starting at
    // that date's year id.
    void TypeDates(const Dates& d)
    {
        for (int i = 0; i < 3; ++i) {
            Type(IDC_RELEASE_YEAR + i, d.release[i]);
            Type(IDC_MEASURE_YEAR + i, d.measure[i]);
            Type(IDC_CALC_YEAR + i, d.calc[i]);
        }
    }
};

// Rows run one after another in one window: a step that cannot be found
// keeps the one the calculation before left.
TEST_F(CalculationCommandTest, RangesAndTickStepsTheCalculationLeaves)
{
    // Only the last row uses it: with no points, yMax stays at its scan start value of minus
    // infinity.
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    struct Row {
        const char* what;
        Dates dates;
        const char* ratio137;
        const char* ratio134;
        int points;
        // Expected readout after the calculation: point count, x range, y maximum and tick steps.
        double xMin, xMax, yMax, xStep, yStep;
    } rows[] = {
        {"three years, 1 : 1 (x to offset 2190)", {{"2011", "3", "12"}, {"2011", "3", "12"}, {"2014", "3", "12"}}, "1", "1",
         1096, 0, 2190 / 365.25, 2.1128698480854213, 0.55, 0.2},
        {"ratio 1e11: no y step fits 32 bits, 0.2 stays", {{"2011", "3", "12"}, {"2011", "3", "12"}, {"2014", "3", "12"}},
         "1e11", "0", 1096, 0, 2190 / 365.25, 101286984808.54212, 0.55, 0.2},
        {"1023 days, the most points, no Cs-134", {{"2011", "1", "1"}, {"2011", "1", "1"}, {"2013", "10", "20"}}, "1", "0",
         2046, 0, 2045 / 365.25, 1.0120714483640345, 0.55, 0.1},
        {"a century, 10 : 3 (step 71 days)", {{"1900", "1", "1"}, {"1900", "1", "1"}, {"2000", "1", "1"}}, "10", "3",
         1028, 0, 1027 * 71 / 365.25, 14.289816822926221, 19.5, 1.0},
        {"five days", {{"2011", "3", "12"}, {"2011", "3", "12"}, {"2011", "3", "17"}}, "1", "1",
         10, 0, 9 / 365.25, 2.100056600627664, 0.002, 0.2},
        {"calculation before the release: the measurement sets the span",
         {{"2011", "3", "12"}, {"2011", "3", "22"}, {"2008", "3", "12"}}, "1", "1", 20, 0, 19 / 365.25, 2.100119452641294,
         0.005, 0.2},
        {"ratio 1e10: the final range finds no step, the widened one's stays",
         {{"2011", "3", "12"}, {"2011", "3", "12"}, {"2014", "3", "12"}}, "1e10", "0", 1096, 0, 2190 / 365.25,
         10128698480.854212, 0.55, 154438177.0},
        {"tiny ratio", {{"2011", "3", "12"}, {"2011", "3", "12"}, {"2014", "3", "12"}}, "0.001", "0.002", 1096, 0,
         2190 / 365.25, 0.0032128698480854215, 0.55, 0.0003},
        {"two thousand years: Cs-134 underflows", {{"1986", "4", "26"}, {"1986", "4", "26"}, {"3986", "4", "26"}}, "1", "1",
         1024, 0, 1023 * 1426 / 365.25, 2.2, 399.0, 0.2},
        {"all on the release day: no points, scan start values, steps stay",
         {{"2011", "3", "12"}, {"2011", "3", "12"}, {"2011", "3", "12"}}, "1", "1", 0, 1.7e308, -1.7e308, -inf, 399.0, 0.2},
    };
    // clang-format on
    Open();
    // The rows share one window, so their order matters. The "ratio 1e11" row expects the 0.2 y
    // step left by row 1. The last row expects steps 399.0 and 0.2 left by the two-thousand-year
    // row.
    for (const Row& r : rows) {
        TypeDates(r.dates);
        Type(IDC_RATIO137, r.ratio137);
        Type(IDC_RATIO134, r.ratio134);
        Click(IDC_CALC);
        const auto g = m_dlg->Graph()->Read();
        EXPECT_EQ(g.pointCount, r.points) << r.what;
        EXPECT_EQ(g.xMin, r.xMin) << r.what;
        // xMin and yMin must be exactly 0; the derived ranges and steps are compared to within a
        // few units in the last place.
        EXPECT_DOUBLE_EQ(g.xMax, r.xMax) << r.what;
        EXPECT_EQ(g.yMin, 0.0) << r.what;
        EXPECT_DOUBLE_EQ(g.yMax, r.yMax) << r.what;
        EXPECT_DOUBLE_EQ(g.xStep, r.xStep) << r.what;
        EXPECT_DOUBLE_EQ(g.yStep, r.yStep) << r.what;
    }
    // No row raises a message, including the one whose calculation date lies before the release.
    EXPECT_TRUE(m_messages.empty());
}

// Counts the paints each widget of the window receives.
class PaintCounter : public QObject {
public:
    // Counts each paint event per watched object and unions its region. Returning false lets the
    // paint go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++counts[watched];
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    std::map<QObject*, int> counts;
    std::map<QObject*, QRegion> painted;
};

TEST_F(CalculationCommandTest, OnlyWidgetsWhoseContentChangedRepaint)
{
    Open();
    // A first calculation and its paints finish before the counter is installed, so only later
    // repaints are counted.
    Click(IDC_CALC);
    QApplication::processEvents();
    const int results[] = {IDC_MEASURE_RESULT, IDC_CALC_RESULT, IDC_ELAPSED};
    PaintCounter counter;
    for (int id : results) Item(id)->installEventFilter(&counter);
    Item(IDC_GRAPH)->installEventFilter(&counter);
    // The window's own widget is watched too, to see where it paints beneath its children.
    m_dlg->GetSafeHwnd()->installEventFilter(&counter);

    struct Step {
        const char* what;
        int calcYearField;
        const char* typed;
        bool repainted[3];  // 1025, 1026, 1029
    } steps[] = {
        {"the same inputs again", 0, nullptr, {false, false, false}},
        {"a later calculation date", IDC_CALC_YEAR, "2015", {false, true, true}},
        {"a new total", IDC_TOTAL_BQ, "250", {true, true, false}},
    };
    // The steps are cumulative: the 2015 calculation year typed in step two is still set for step
    // three.
    for (const Step& s : steps) {
        if (s.typed) Type(s.calcYearField, s.typed);
        counter.counts.clear();
        counter.painted.clear();
        Click(IDC_CALC);
        QApplication::processEvents();
        // repainted[i] pairs with results[i]. A later calculation date changes the calculation
        // result and the elapsed text, but not the measurement result.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(counter.counts[Item(results[i])] > 0, s.repainted[i]) << s.what << ", control " << results[i];
        }
        // The chart repaints exactly once per calculation, even when nothing changed.
        EXPECT_EQ(counter.counts[Item(IDC_GRAPH)], 1) << s.what;
        // The window itself paints only beneath texts that changed, never
        // beneath the chart, which covers its own area.
        const QRegion beneath = counter.painted[m_dlg->GetSafeHwnd()];
        EXPECT_FALSE(beneath.intersects(Item(IDC_GRAPH)->geometry())) << s.what;
        // When no result text changed, the window paints nothing at all.
        if (!s.repainted[0] && !s.repainted[1] && !s.repainted[2]) {
            EXPECT_TRUE(beneath.isEmpty()) << s.what;
        }
    }
}

// A result never loses a digit: a text too wide for its control is shown up
// to 3 pixels smaller, and wraps only when even that does not fit. Texts
// that come back are fitted exactly as the first time.
TEST_F(CalculationCommandTest, ResultTextsFitWithoutLosingADigit)
{
    Open();
    // Sizes are compared against the window's font pixel size.
    const int base = m_dlg->GetSafeHwnd()->font().pixelSize();
    struct Row {
        const char* total;
        const char* ratio134;
    } rows[] = {{"100", "1"}, {"123456789012", "1"}, {"1e30", "3"}, {"100", "1"}, {"1e30", "3"}, {"0.5", "0"}};
    // Maps each result text to the pixel size and wrap state it had when first seen.
    std::map<std::string, std::pair<int, bool>> firstFit;
    bool smaller = false, wrapped = false;
    for (const Row& r : rows) {
        Type(IDC_TOTAL_BQ, r.total);
        Type(IDC_RATIO134, r.ratio134);
        Click(IDC_CALC);
        for (int id : {IDC_MEASURE_RESULT, IDC_CALC_RESULT, IDC_ELAPSED}) {
            auto* label = qobject_cast<QLabel*>(Item(id));
            const std::string text = label->text().toStdString();
            const int px = label->font().pixelSize();
            EXPECT_GE(px, base - 3) << text;
            EXPECT_LE(px, base) << text;
            // Widest line and line count at a given size, as a fresh measure.
            auto fits = [&](int size) {
                QFont f = label->font();
                f.setPixelSize(size);
                const QFontMetrics fm(f);
                const QStringList lines = label->text().split('\n');
                int widest = 0;
                for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
                return widest <= label->width() && lines.size() * fm.lineSpacing() <= label->height();
            };
            smaller |= px < base;
            wrapped |= label->wordWrap();
            // A wrapped text keeps the base size, and it must fail to fit even at base minus 3, or
            // shrinking should have been chosen.
            if (label->wordWrap()) {
                EXPECT_EQ(px, base) << text;
                EXPECT_FALSE(fits(base - 3)) << "wrapped although 3 px smaller fits: " << text;
            } else {
                EXPECT_TRUE(fits(px)) << text;
                // A shrunk text must use the largest size that fits. For example, with base 12 and
                // px 10, size 11 must not fit.
                if (px < base) {
                    EXPECT_FALSE(fits(px + 1)) << "smaller than needed: " << text;
                }
            }
            // try_emplace sets first to true only for a text not seen before; a repeat must match
            // the stored size and wrap state.
            const auto [it, first] = firstFit.try_emplace(text, px, label->wordWrap());
            if (!first) {
                EXPECT_EQ(it->second.first, px) << text;
                EXPECT_EQ(it->second.second, label->wordWrap()) << text;
            }
        }
    }
    // The rows must cover both cases, at least one shrunk text and one wrapped text, or the checks
    // above prove nothing.
    EXPECT_TRUE(smaller) << "no row needed a smaller size";
    EXPECT_TRUE(wrapped) << "no row needed wrapping";
}

}  // namespace
