// The 一括計算 window's table kept in the work folder between runs, and
// the window's ends.
#include <QCloseEvent>
#include <cstdio>

#include "app/table_window.h"
#include "batch/table_text.h"
#include "platform/system/system.h"
#include "platform/ui/dialog.h"
#include "store/folders.h"
#include "store/settings_file.h"

using namespace tovela::batch;

bool CTableWindow::KeepTable()
{
    if (g_workFolder.empty()) return false;
    const std::string path = g_workFolder + kTableFileName;
    const std::string bytes = m_model.FormatInputCsv();
    if (bytes.empty()) {
        // An emptied table is kept empty: the old one must not come back.
        std::remove(path.c_str());
        return true;
    }
    if (bytes.size() > kMaxKeptTableBytes) return false;
    if (tovela::sys::WriteFileAtomically(path, bytes)) return true;
    AfxMessageBox("表を「" + path + "」に保存できませんでした。", MB_ICONERROR);
    return false;
}

void CTableWindow::RestoreTable()
{
    const std::string path = FindReadableFile(g_programFolder, kTableFileName, false);
    if (path.empty()) return;
    std::string bytes;
    TableText table;
    BatchMessage stop;
    if (!ReadWholeFile(path, &bytes) || !ReadTableText(bytes, ',', &table, &stop) || table.records.empty()) return;
    std::vector<std::string> header = std::move(table.records.front());
    table.records.erase(table.records.begin());
    m_model.SetTable(std::move(header), std::move(table.records));
}

namespace {

std::string TooLargeText()
{
    return "表が 64 MiB を超えているため、次回のために残すことができません。"
           "必要なら「CSVで保存」で保存してください。";
}

} // namespace

void CTableWindow::closeEvent(QCloseEvent* e)
{
    if (m_model.FormatInputCsv().size() > kMaxKeptTableBytes) {
        if (AfxMessageBox(TooLargeText() + "\nこのまま閉じますか？", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            e->ignore();
            return;
        }
    } else {
        KeepTable();
    }
    e->accept();
}

void CTableWindow::CloseForExit()
{
    if (!isVisible() && !m_restored) return;
    if (m_model.FormatInputCsv().size() > kMaxKeptTableBytes) AfxMessageBox(TooLargeText(), MB_ICONEXCLAMATION);
    else KeepTable();
    hide();
}
