// The calculation command end to end on the real main window (offscreen),
// at the largest point count (a span of 1023 days, 2046 points), against
// the floor of its curves: the same bare pow calls.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/vexmora_dlg.h"
#include "bench_ratio.h"
#include "calc/calculation.h"
#include "calc/day_number.h"
#include "platform/system/system.h"
#include "res/resource.h"
#include "pow_floor.h"

namespace {

CVexmoraDlg* g_dlg = nullptr;

// Release and measurement on 2011-01-01, calculation 1023 days later.
const char* const kRelease[6] = {"2011", "1", "1", "12", "0", "0"};
const char* const kCalc[6] = {"2013", "10", "20", "12", "0", "0"};
constexpr int kSpanDays = 1023;

void Type(int id, const char* text)
{
    qobject_cast<QLineEdit*>(g_dlg->GetDlgItem(id))->setText(QString::fromUtf8(text));
}

void TypeWorstCase()
{
    for (int i = 0; i < 6; ++i) {
        Type(IDC_RELEASE_YEAR + i, kRelease[i]);
        Type(IDC_MEASURE_YEAR + i, kRelease[i]);
        Type(IDC_CALC_YEAR + i, kCalc[i]);
    }
    Type(IDC_TOTAL_BQ, "100");
    Type(IDC_RATIO137, "1");
    Type(IDC_RATIO134, "0.9");
}

QPushButton* CalcButton() { return qobject_cast<QPushButton*>(g_dlg->GetDlgItem(IDC_CALC)); }

void BM_Command_OnBnClickedCalc(benchmark::State& state)
{
    TypeWorstCase();
    for (auto _ : state) g_dlg->OnBnClickedCalc();
    QApplication::processEvents();
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_Command_OnBnClickedCalc)->Name("command/OnBnClickedCalc");

void BM_Command_RunCalculation(benchmark::State& state)
{
    TypeWorstCase();
    g_dlg->UpdateData(TRUE);
    for (auto _ : state) g_dlg->RunCalculation();
    QApplication::processEvents();
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_Command_RunCalculation)->Name("command/RunCalculation");

// The goals: the command and its floor in turn within every repetition, 16
// calls a side after an untimed one, each side first every other time, so
// that both see the same load. Measured apart, on a loaded machine the
// command read slower than the click that contains it, and an edited click's
// ratio swung from 6.2 to 8.9 between the repetitions of one run while the
// floor's own repetitions spread by a third.
void BM_InTurn_RunCalculation(benchmark::State& state)
{
    TypeWorstCase();
    g_dlg->UpdateData(TRUE);
    const SamplingPlan plan = PlanSampling(kSpanDays);
    MeasureInTurn(
        state, [] { g_dlg->RunCalculation(); }, [&plan] { benchmark::DoNotOptimize(PowFloor(plan)); }, 16);
    QApplication::processEvents();
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_InTurn_RunCalculation)->Name("command_in_turn/RunCalculation");

// Every calculation changes two of the three result texts: the measurement
// moves by a day, the span stays.
void BM_Command_NewTexts(benchmark::State& state)
{
    TypeWorstCase();
    bool odd = false;
    for (auto _ : state) {
        Type(IDC_MEASURE_YEAR + 2, odd ? "2" : "1");
        odd = !odd;
        g_dlg->OnBnClickedCalc();
    }
    QApplication::processEvents();
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_Command_NewTexts)->Name("command/OnBnClickedCalc_new_texts");

// A click on the button, then the repaint it causes: the toolkit delivers
// the update and the chart's pixels land on the window's offscreen surface.
void ClickToPixels()
{
    CalcButton()->click();
    QApplication::processEvents();
}

// What a user does most: edit an input, then click. The result texts change
// (the measurement moves by a day, back and forth), so they are refitted and
// repainted with the chart.
class EditedClick {
public:
    void operator()()
    {
        Type(IDC_MEASURE_YEAR + 2, m_odd ? "2" : "1");
        m_odd = !m_odd;
        ClickToPixels();
    }

private:
    bool m_odd = false;
};

void BM_Command_ClickToPixels(benchmark::State& state)
{
    TypeWorstCase();
    for (auto _ : state) ClickToPixels();
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_Command_ClickToPixels)->Name("command/click_to_pixels");

void BM_Command_EditedClickToPixels(benchmark::State& state)
{
    TypeWorstCase();
    EditedClick click;
    for (auto _ : state) click();
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_Command_EditedClickToPixels)->Name("command/edited_click_to_pixels");

// The clicks' goals, each in turn with the floor as the command's. A click
// leaves the floor's calls slower for some 2.5 ms after it (5 % at first, 2
// to 3 % over the next 16 calls), so each side's untimed calls go on for
// 3 ms: the floor is timed after the wake, as it runs on its own.
constexpr double kClickWakeSeconds = 0.003;

void InTurnWithFloor(benchmark::State& state, const std::function<void()>& measured)
{
    TypeWorstCase();
    const SamplingPlan plan = PlanSampling(kSpanDays);
    const auto floor = [&plan] { benchmark::DoNotOptimize(PowFloor(plan)); };
    MeasureInTurn(state, measured, floor, 16, kClickWakeSeconds);
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}

void BM_InTurn_ClickToPixels(benchmark::State& state) { InTurnWithFloor(state, ClickToPixels); }
BENCHMARK(BM_InTurn_ClickToPixels)->Name("command_in_turn/click_to_pixels");

void BM_InTurn_EditedClickToPixels(benchmark::State& state) { InTurnWithFloor(state, EditedClick()); }
BENCHMARK(BM_InTurn_EditedClickToPixels)->Name("command_in_turn/edited_click_to_pixels");

// The chart's part of the above: its repaint alone, no calculation.
void BM_Command_RepaintOnly(benchmark::State& state)
{
    TypeWorstCase();
    CalcButton()->click();
    QApplication::processEvents();
    QWidget* chart = g_dlg->GetDlgItem(IDC_GRAPH);
    for (auto _ : state) {
        chart->update();
        QApplication::processEvents();
    }
    state.counters["points"] = g_dlg->Graph()->Read().pointCount;
}
BENCHMARK(BM_Command_RepaintOnly)->Name("command/chart_repaint");

void BM_Command_baseline(benchmark::State& state)
{
    const SamplingPlan plan = PlanSampling(kSpanDays);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PowFloor(plan));
    }
    state.counters["points"] = plan.pointCount;
}
BENCHMARK(BM_Command_baseline)->Name("command/baseline");

// The benchmark is only worth its figures when it measures what it claims:
// 2046 points, and a click that really puts the blue curve on the surface.
bool CheckSetUp()
{
    const double span = DayNumberFromDate(2013, 10, 20) - DayNumberFromDate(2011, 1, 1);
    if (span != kSpanDays || PlanSampling(span).pointCount != 2046) {
        std::fprintf(stderr, "command_bench: the inputs do not give the largest point count\n");
        return false;
    }
    TypeWorstCase();
    QApplication::processEvents();
    CalcButton()->click();
    QApplication::processEvents();
    QWidget* chart = g_dlg->GetDlgItem(IDC_GRAPH);
    // The offscreen platform grabs a window from its backing store: what the
    // repaint left there, not a fresh rendering.
    const QImage surface = QGuiApplication::primaryScreen()->grabWindow(chart->window()->winId()).toImage();
    const QRect area(chart->mapTo(chart->window(), QPoint(0, 0)), chart->size());
    int blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (surface.valid(x, y) && (surface.pixel(x, y) & 0xFFFFFF) == 0x0000FF) ++blue;
        }
    }
    if (g_dlg->Graph()->Read().pointCount != 2046 || blue < 100) {
        std::fprintf(stderr, "command_bench: the click did not put the chart on the surface\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    // A throw-away program folder, so the user's settings stay untouched.
    std::string folder = (std::filesystem::temp_directory_path() / "tovela-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("XDG_CONFIG_HOME", (folder + "/xdg").c_str(), 1);
    tovela::sys::OverrideModuleFileName(folder + "/tovela");
    RegisterResources();
    SetMessageBoxHandler([](const MessageBoxCall&) { return IDOK; });

    int rc = 1;
    {
        auto dlg = std::make_unique<CVexmoraDlg>();
        dlg->Create();
        g_dlg = dlg.get();
        DescribeFloor("two bare pow calls (Cs-137, Cs-134) per point of the largest sampling, 2046 points: what "
                      "no evaluation of the curves avoids");
        SetCounterGoal("command_in_turn/RunCalculation", "ratio", 1.5);
        SetCounterGoal("command_in_turn/click_to_pixels", "ratio", 8.0);
        SetCounterGoal("command_in_turn/edited_click_to_pixels", "ratio", 8.0);
        if (CheckSetUp()) rc = RunBenchmarksWithRatios(argc, argv);
        g_dlg = nullptr;
        dlg->DestroyWindow();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
