// The main window's own handlers: window menu, icon, closing, presets,
// the Today button and dropped files.
#include <QPainter>
#include <QWidget>
#include <QStyle>
#include <QTimer>
#include <cstdio>

#include "app/about_dlg.h"
#include "app/export_commands.h"
#include "store/folders.h"
#include "store/preset_list.h"
#include "store/settings_file.h"
#include "app/vexmora_dlg.h"
#include "platform/system/system.h"

void CVexmoraDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    for (const ExportMenuItem& item : kExportMenuItems) {
        if ((id & 0xFFF0) == item.id) return OnExportCommand(item.id);
    }
    if ((id & 0xFFF0) == IDM_TABLE_WINDOW) return OnTableWindow();
    CDialog::OnSysCommand(id, lParam);
}

void CVexmoraDlg::OnPaint()
{
    if (!m_everySizeIcon && m_hIcon && GetSafeHwnd()) {
        m_everySizeIcon = true;
        // Once this paint has reached the screen.
        QTimer::singleShot(0, GetSafeHwnd(), [this] {
            SetIcon(m_hIcon, TRUE);
            SetIcon(m_hIcon, FALSE);
        });
    }
    if (!IsIconic() || !m_hIcon || !GetSafeHwnd()) return CDialog::OnPaint();
    QPainter p(GetSafeHwnd());
    RECT rect;
    GetClientRect(&rect);
    const int cx = 32, cy = 32;
    const int x = (rect.right - rect.left - cx + 1) / 2;
    const int y = (rect.bottom - rect.top - cy + 1) / 2;
    // The icon's pixels at the screen's resolution, not a 1x picture enlarged.
    p.drawPixmap(x, y, m_hIcon->pixmap(QSize(cx, cy), GetSafeHwnd()->devicePixelRatioF()));
}

HICON CVexmoraDlg::OnQueryDragIcon() { return m_hIcon; }

void CVexmoraDlg::OnDestroy()
{
    CloseTableWindow();
    UpdateData(TRUE);
    InputsToSettings();
    if (SaveSettings(g_settings, g_workFolder) != 0)
        AfxMessageBox("初期設定ファイルの更新に失敗しました。", MB_ICONERROR);
    CDialog::OnDestroy();
}

void CVexmoraDlg::OnBnClickedDebug() {}

void CVexmoraDlg::OnDropFiles(HDROP)
{
    // Dropped files are accepted and ignored; the window just repaints.
    InvalidateRect(nullptr, TRUE);
}

void CVexmoraDlg::OnBnClickedToday()
{
    tovela::sys::CalendarDate today;
    // A clock outside the calendar's range leaves everything as it was.
    if (!tovela::sys::LocalDate(tovela::sys::CurrentTime(), &today)) return;
    m_calcEdits[0].SetWindowText(std::to_string(today.year));
    m_calcEdits[1].SetWindowText(std::to_string(today.month));
    m_calcEdits[2].SetWindowText(std::to_string(today.day));
    OnBnClickedCalc();
}

void CVexmoraDlg::LoadPresets()
{
    const int count = ReadPresetFile(FindPresetFile());
    for (int i = 0; i < count; ++i) m_presetCombo.AddString(g_presets[i].name);
}

namespace {

std::string Fixed4(double v)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%4.4f", v);
    return buf;
}

}  // namespace

void CVexmoraDlg::OnCbnSelchangePreset()
{
    UpdateData(TRUE);
    // "-" (item 0) and no selection have no preset: nothing changes.
    if (m_presetIndex < 1 || m_presetIndex > g_presetCount) return;
    const PresetEntry& p = g_presets[m_presetIndex - 1];
    const int32_t fields[6] = {p.date.year, p.date.month, p.date.day, p.date.hour, p.date.minute, p.date.second};
    for (int i = 0; i < 6; ++i) m_releaseEdits[i].SetWindowText(std::to_string(fields[i]));
    m_ratio137Edit.SetWindowText(Fixed4(p.ratio137));
    m_ratio134Edit.SetWindowText(Fixed4(p.ratio134));
}
