// Construction, data exchange and initialisation of the main window.
#include "app/vexmora_dlg.h"

#include <cstring>

#include "app/export_commands.h"
#include "graph/decay_chart.h"
#include "store/preset_list.h"
#include "store/settings_file.h"
#include "res/resource.h"

namespace {

// Gives the field of index i in the order year, month, day, hour, minute, second, so i must be 0
// to 5; DoDataExchange binds field i to the control IDC_..._YEAR + i, so the controls must follow
// the same order.
int32_t& Field(DateFields& d, int i)
{
    int32_t* const f[6] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
    return *f[i];
}

}  // namespace

CVexmoraDlg::CVexmoraDlg(CWnd* parent) : CDialog(MainDialogTemplate(), parent)
{
    m_presetIndex = 0;
    m_hIcon = LoadIconResource(IDR_MAINFRAME);
    // The preset table starts empty; LoadPresets fills it from OnInitDialog.
    std::memset(g_presets, 0, sizeof g_presets);
    g_presetCount = 0;
    m_graph = std::make_unique<CGraphView>();
    SetUpDecayChart(*m_graph);

    // The defaults are written into g_settings before anything is loaded, so they are what
    // InputsFromSettings copies back when the work folder could not be prepared and LoadSettings
    // was skipped.
    m_releaseDate = {2011, 3, 12, 12, 0, 0};
    m_measureDate = {2011, 3, 12, 12, 0, 0};
    m_calcDate = {2014, 3, 12, 12, 0, 0};
    m_totalBq = 100.0;
    m_ratio137 = 1.0;
    m_ratio134 = 1.0;

    InputsToSettings();
    // A nonzero result is a failure: the user is told, and neither the settings nor the claim on
    // the folder are attempted.
    if (PrepareWorkFolder() != 0) {
        AfxMessageBox("初期化に失敗しました。", MB_ICONERROR);
    } else {
        LoadSettings();
        // A folder that could not be claimed only brings a warning; the window still opens with
        // the loaded settings.
        if (!ClaimWorkFolder()) AfxMessageBox(kSharedWorkFolderText, MB_ICONEXCLAMATION);
    }
    InputsFromSettings();
}

void CVexmoraDlg::InputsToSettings() const
{
    g_settings.releaseDate = m_releaseDate;
    g_settings.measureDate = m_measureDate;
    g_settings.calcDate = m_calcDate;
    g_settings.totalBq = m_totalBq;
    g_settings.ratio137 = m_ratio137;
    g_settings.ratio134 = m_ratio134;
}

void CVexmoraDlg::InputsFromSettings()
{
    m_releaseDate = g_settings.releaseDate;
    m_measureDate = g_settings.measureDate;
    m_calcDate = g_settings.calcDate;
    m_totalBq = g_settings.totalBq;
    m_ratio137 = g_settings.ratio137;
    m_ratio134 = g_settings.ratio134;
}

// Closes the table window, as OnDestroy does first, so its table is kept however the dialog ends.
CVexmoraDlg::~CVexmoraDlg() { CloseTableWindow(); }

const std::vector<CommandMapEntry>& CVexmoraDlg::GetCommandMap() const
{
    // Built once on the first call and shared by every dialog.
    static const std::vector<CommandMapEntry> map = {
        OnCommand(IDC_DEBUG, BN_CLICKED, &CVexmoraDlg::OnBnClickedDebug),
        OnCommand(IDC_CALC, BN_CLICKED, &CVexmoraDlg::OnBnClickedCalc),
        OnCommand(IDC_PRESET, CBN_SELCHANGE, &CVexmoraDlg::OnCbnSelchangePreset),
        OnCommand(IDC_TODAY, BN_CLICKED, &CVexmoraDlg::OnBnClickedToday),
    };
    return map;
}

void CVexmoraDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_GRAPH, *m_graph);
    // Each date takes six consecutive controls, from year down to second.
    for (int i = 0; i < 6; ++i) DDX_Text(dx, IDC_RELEASE_YEAR + i, Field(m_releaseDate, i));
    for (int i = 0; i < 6; ++i) DDX_Text(dx, IDC_MEASURE_YEAR + i, Field(m_measureDate, i));
    for (int i = 0; i < 6; ++i) DDX_Text(dx, IDC_CALC_YEAR + i, Field(m_calcDate, i));
    DDX_Text(dx, IDC_TOTAL_BQ, m_totalBq);
    DDX_Text(dx, IDC_RATIO137, m_ratio137);
    DDX_Text(dx, IDC_RATIO134, m_ratio134);
    DDX_Control(dx, IDC_MEASURE_RESULT, m_measureResultText);
    DDX_Control(dx, IDC_CALC_RESULT, m_calcResultText);
    DDX_Control(dx, IDC_PRESET, m_presetCombo);
    // Index 0 is the "-" item, so index i stands for g_presets[i - 1].
    DDX_CBIndex(dx, IDC_PRESET, m_presetIndex);
    // The preset and Today handlers write these controls' text directly; the members see the new
    // values only at the next UpdateData(TRUE).
    for (int i = 0; i < 6; ++i) DDX_Control(dx, IDC_RELEASE_YEAR + i, m_releaseEdits[i]);
    DDX_Control(dx, IDC_RATIO137, m_ratio137Edit);
    DDX_Control(dx, IDC_RATIO134, m_ratio134Edit);
    DDX_Control(dx, IDC_ELAPSED, m_elapsedText);
    for (int i = 0; i < 6; ++i) DDX_Control(dx, IDC_CALC_YEAR + i, m_calcEdits[i]);
}

BOOL CVexmoraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a window menu no item is added, and the table window is still reachable by its
    // accelerator.
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        const std::string about = LoadStringResource(IDS_ABOUTBOX);
        AppendExportItems(*menu);
        menu->AppendMenu(MF_SEPARATOR);
        // The shortcut in the text is only shown; LoadAccelTable below makes it work.
        menu->AppendMenu(MF_STRING, IDM_TABLE_WINDOW, "一括計算(&B)...\tCtrl+Shift+B");
        // The About item and its separator appear only when the string resource exists.
        if (!about.empty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }
    LoadAccelTable(
        {{FVIRTKEY | FCONTROL | FSHIFT, 'C', IDM_COPY_RESULTS}, {FVIRTKEY | FCONTROL | FSHIFT, 'B', IDM_TABLE_WINDOW}});
    // The 16-colour pictures until the window has shown: every size reaches
    // the display after the first paint (OnPaint), so their decoding and
    // their transfer do not hold the first pixel back.
    if (m_hIcon) {
        QIcon first;
        for (int size : {16, 32}) first.addPixmap(m_hIcon->pixmap(QSize(size, size)));
        SetIcon(&first, TRUE);
        SetIcon(&first, FALSE);
    }
    // The three result texts stay empty until the first calculation.
    m_measureResultText.SetWindowText("");
    m_calcResultText.SetWindowText("");
    m_elapsedText.SetWindowText("");
    // The combo box is filled here, after its items "-" and the controls are bound.
    LoadPresets();
    return TRUE;
}
