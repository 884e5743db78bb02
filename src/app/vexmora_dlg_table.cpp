// The main window's side of the 一括計算 window.
#include "app/table_window.h"
#include "app/vexmora_dlg.h"
#include "platform/ui/close_signals.h"

void CVexmoraDlg::OnTableWindow()
{
    // The entries as a calculation takes them: a bad field is said and
    // the members before it are what the table gets.
    UpdateData(TRUE);
    if (!m_tableWindow) m_tableWindow = new CTableWindow(GetSafeHwnd());
    m_tableWindow->OpenWith(TableConditions{m_releaseDate, m_ratio137, m_ratio134, m_presetIndex, m_calcDate});
}

void CVexmoraDlg::OnCancel()
{
    if (m_tableWindow && !m_tableWindow->MayClose()) return;
    CDialog::OnCancel();
}

void CVexmoraDlg::OnOK()
{
    if (m_tableWindow && !m_tableWindow->MayClose()) return;
    CDialog::OnOK();
}

void CVexmoraDlg::CloseTableWindow()
{
    if (!m_tableWindow) return;
    // Inside exit() no widget may be hidden or deleted: a dialog made on
    // the stack over the window would be deleted twice.
    if (EndingWithoutClose()) return m_tableWindow->KeepForExit();
    m_tableWindow->CloseForExit();
    delete m_tableWindow.data();
}

CTableWindow* CVexmoraDlg::TableWindow() const { return m_tableWindow.data(); }
