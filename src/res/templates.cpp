/*
 * Describes the main window and the About box as data: each builder fills a DialogTemplate with
 * the dialog's size, caption, font and styles, then appends its controls one by one. The date rows
 * come from two helpers that place six fields and, separately, their six unit labels from the same
 * x table. Each public accessor builds its template on its first call into a function-local static
 * and hands out a reference to it from then on.
 */
#include "res/resource.h"

namespace {

// Every edit field is visible, bordered and reachable by Tab; date fields also align right, while
// the ratio fields centre their text instead.
constexpr uint32_t kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr uint32_t kDateEdit = kEdit | ES_RIGHT;
constexpr uint32_t kLabel = WS_VISIBLE | WS_GROUP;

// One row of six date fields with their unit labels beside them.
void AddDateRow(std::vector<ControlTemplate>& out, int firstId, const int (&x)[6], int y, const char* const (&names)[6],
                int disabledFrom)
{
    // Field i spans x[i] to x[i] + widths[i]; fields from index disabledFrom on are created
    // disabled. With firstId 1003 and disabledFrom 3, ids 1003 to 1005 (year, month, day) are
    // editable and 1006 to 1008 are disabled.
    static const int widths[6] = {21, 12, 12, 12, 12, 12};
    for (int i = 0; i < 6; ++i) {
        const uint32_t style = kDateEdit | (i >= disabledFrom ? WS_DISABLED : 0);
        out.push_back({ControlKind::Edit, firstId + i, "", x[i], y, widths[i], 14, style, names[i]});
    }
}

void AddUnitLabels(std::vector<ControlTemplate>& out, const int (&x)[6], int y)
{
    // Must match the widths in AddDateRow: each unit label sits 2 right of its field and 3 lower,
    // so the release row's year label lands at 16 + 21 + 2 = 39.
    static const int widths[6] = {21, 12, 12, 12, 12, 12};
    static const char* const units[6] = {"年", "月", "日", "時", "分", "秒"};
    for (int i = 0; i < 6; ++i) {
        out.push_back({ControlKind::Static, IDC_STATIC, units[i], x[i] + widths[i] + 2, y + 3, 8, 8, kLabel});
    }
}

// Left edges of the six fields of a row; each gap leaves room for the 8-wide unit label, as 39 + 8
// = 47 just before the month field at 48.
const int kReleaseX[6] = {16, 48, 71, 96, 118, 141};
const int kMeasureX[6] = {174, 206, 229, 254, 276, 299};
const int kCalcX[6] = {15, 47, 70, 95, 117, 140};

const char* const kReleaseNames[6] = {"放出条件 年", "放出条件 月", "放出条件 日",
                                      "放出条件 時", "放出条件 分", "放出条件 秒"};
const char* const kMeasureNames[6] = {"測定条件 年", "測定条件 月", "測定条件 日",
                                      "測定条件 時", "測定条件 分", "測定条件 秒"};
const char* const kCalcNames[6] = {"計算条件 年", "計算条件 月", "計算条件 日",
                                   "計算条件 時", "計算条件 分", "計算条件 秒"};

DialogTemplate BuildMain()
{
    // The main dialog is 334 wide and 421 high; its controls follow in the order they are
    // appended.
    DialogTemplate t{IDD_VEXMORA_DIALOG,
                     334,
                     421,
                     "Tovela(0.0.4)",
                     "ＭＳ Ｐゴシック",
                     9,
                     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES,
                     {},
                     {{IDC_PRESET, "-"}}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, IDC_GRAPH, "", 7, 7, 320, 211, WS_VISIBLE | SS_BLACKRECT | SS_NOTIFY, "グラフ"});
    c.push_back({ControlKind::Button, IDC_DEBUG, "Debug", 265, 407, 50, 14, WS_DISABLED | WS_TABSTOP});
    c.push_back({ControlKind::GroupBox, IDC_STATIC, "放出条件", 10, 220, 155, 74, WS_VISIBLE});
    // The release, measure and calculation rows each take the six consecutive ids reserved for
    // them in resource.h.
    AddDateRow(c, IDC_RELEASE_YEAR, kReleaseX, 234, kReleaseNames, 3);
    c.push_back({ControlKind::Static, IDC_STATIC, "放出比率（137Cs：134Cs） =", 18, 258, 81, 8, kLabel});
    c.push_back({ControlKind::Edit, IDC_RATIO137, "", 102, 255, 23, 14, kEdit | ES_CENTER, "放出比率 137Cs"});
    c.push_back({ControlKind::Edit, IDC_RATIO134, "", 134, 255, 23, 14, kEdit | ES_CENTER, "放出比率 134Cs"});
    c.push_back({ControlKind::GroupBox, IDC_STATIC, "測定条件", 168, 220, 155, 127, WS_VISIBLE});
    AddDateRow(c, IDC_MEASURE_YEAR, kMeasureX, 232, kMeasureNames, 3);
    c.push_back({ControlKind::Static, IDC_STATIC, "総セシウム量：", 176, 253, 44, 8, kLabel});
    c.push_back({ControlKind::Edit, IDC_TOTAL_BQ, "", 222, 250, 27, 14, kDateEdit, "測定条件 総セシウム量 Bq"});
    c.push_back({ControlKind::GroupBox, IDC_STATIC, "計算条件", 10, 296, 155, 51, WS_VISIBLE});
    AddDateRow(c, IDC_CALC_YEAR, kCalcX, 310, kCalcNames, 3);
    c.push_back({ControlKind::GroupBox, IDC_STATIC, "計算結果", 10, 352, 242, 62, WS_VISIBLE});
    c.push_back({ControlKind::Static, IDC_CALC_RESULT, "Static", 17, 365, 229, 41, kLabel, "計算日の予測", 0, true});
    c.push_back({ControlKind::Static, IDC_MEASURE_RESULT, "Static", 176, 271, 139, 74, kLabel, "測定日の結果"});
    c.push_back({ControlKind::Button, IDC_CALC, "計算", 265, 367, 50, 32, WS_VISIBLE | WS_TABSTOP});
    // Unit labels are appended after the other controls but reuse each row's x table and y value,
    // so they stay beside their fields.
    AddUnitLabels(c, kReleaseX, 234);
    AddUnitLabels(c, kMeasureX, 232);
    AddUnitLabels(c, kCalcX, 310);
    c.push_back({ControlKind::Static, IDC_STATIC, "：", 126, 258, 8, 8, kLabel | SS_CENTER});
    c.push_back({ControlKind::Static, IDC_STATIC, "[Bq]", 254, 253, 14, 8, kLabel});
    c.push_back({ControlKind::ComboBox, IDC_PRESET, "", 13, 276, 149, 185,
                 WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, "放出条件 プリセット"});
    c.push_back({ControlKind::Button, IDC_TODAY, "今日", 127, 329, 34, 14, WS_VISIBLE | WS_TABSTOP});
    c.push_back({ControlKind::Static, IDC_ELAPSED, "Static", 18, 332, 105, 8, kLabel, "計算日までの経過日数", 0, true});
    return t;
}

DialogTemplate BuildAbout()
{
    DialogTemplate t{IDD_ABOUTBOX,
                     235,
                     55,
                     "Tovelaのバージョン情報",
                     "ＭＳ Ｐゴシック",
                     9,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     0,
                     {},
                     {}};
    auto& c = t.controls;
    // The icon control names IDR_MAINFRAME, the icon that RegisterResources registers.
    c.push_back({ControlKind::Static, IDC_STATIC, "", 11, 17, 20, 20, WS_VISIBLE | SS_ICON, nullptr, IDR_MAINFRAME});
    c.push_back({ControlKind::Static, IDC_STATIC, "Tovela", 40, 17, 119, 8, WS_VISIBLE | SS_NOPREFIX});
    c.push_back({ControlKind::Static, IDC_STATIC, kCopyright, 40, 30, 119, 8, WS_VISIBLE});
    c.push_back({ControlKind::Button, IDOK, "OK", 178, 7, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON});
    return t;
}

}  // namespace

const DialogTemplate& MainDialogTemplate()
{
    // Built once, on the first call; the returned reference stays valid for the rest of the run.
    static const DialogTemplate t = BuildMain();
    return t;
}

const DialogTemplate& AboutDialogTemplate()
{
    static const DialogTemplate t = BuildAbout();
    return t;
}
