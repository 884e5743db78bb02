// Results leave the main window: the clipboard, the chart as PNG, the curves
// as CSV and the one-page PDF report. Every item needs the results of the
// last calculation and is grayed while there are none: before the first
// calculation, after the measurement-before-release message, and after a
// calculation whose entries the data exchange refused. What leaves is what
// that calculation made, whatever has been typed into the fields since.
#include "app/export_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <ctime>

#include "app/export_chart.h"
#include "app/export_csv.h"
#include "app/export_report.h"
#include "app/export_text.h"
#include "app/vexmora_dlg.h"
#include "platform/system/system.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/qt_text.h"
#include "res/resource.h"
#include "store/export_folder.h"
#include "store/settings_file.h"

void CVexmoraDlg::AppendExportItems(CMenu& menu) const
{
    menu.AppendMenu(MF_SEPARATOR);
    for (const ExportMenuItem& item : kExportMenuItems)
        menu.AppendMenu(MF_STRING | (m_lastCalculation ? MF_ENABLED : MF_GRAYED), item.id, item.text);
}

const CalculationRecord* CVexmoraDlg::LastCalculation() const
{
    return m_lastCalculation ? &*m_lastCalculation : nullptr;
}

void CVexmoraDlg::KeepLastCalculation(double releaseDay, const SamplingPlan& plan, double tm, double tc,
                                      const DecayResult& result, const ResultTexts& texts, DecayCurves curves)
{
    m_lastCalculation = CalculationRecord{
        m_releaseDate, m_measureDate, m_calcDate, m_totalBq,        m_ratio137, m_ratio134, releaseDay, tm, tc,
        plan,          result,        texts,      std::move(curves)};
    for (const ExportMenuItem& item : kExportMenuItems) GetSystemMenu(FALSE)->EnableMenuItem(item.id, MF_ENABLED);
}

void CVexmoraDlg::ForgetLastCalculation()
{
    m_lastCalculation.reset();
    for (const ExportMenuItem& item : kExportMenuItems) GetSystemMenu(FALSE)->EnableMenuItem(item.id, MF_GRAYED);
}

void CVexmoraDlg::OnContextMenu(QWidget* window, POINT screenPos)
{
    const bool results = window && (window == m_graph->GetSafeHwnd() || window == m_measureResultText.GetSafeHwnd() ||
                                    window == m_calcResultText.GetSafeHwnd() || window == m_elapsedText.GetSafeHwnd());
    if (!results) return CDialog::OnContextMenu(window, screenPos);
    if (screenPos.x == -1 && screenPos.y == -1) {
        const QPoint below = window->mapToGlobal(QPoint(0, window->height()));
        screenPos = {below.x(), below.y()};
    }
    CMenu menu;
    for (const ExportMenuItem& item : kExportMenuItems)
        menu.AppendMenu(MF_STRING | (m_lastCalculation ? MF_ENABLED : MF_GRAYED), item.id, item.text);
    if (const UINT id = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screenPos.x, screenPos.y, this))
        OnExportCommand(id);
}

void CVexmoraDlg::OnExportCommand(UINT id)
{
    if (!m_lastCalculation) return;
    switch (id) {
    case IDM_COPY_RESULTS: OnCopyResults(); break;
    case IDM_SAVE_CHART_PNG:
        // The pixels the screen shows: at the screen's own scale.
        OnSaveChartPng(m_graph->GetSafeHwnd() ? m_graph->GetSafeHwnd()->devicePixelRatioF() : 1.0, "");
        break;
    case IDM_SAVE_CHART_PNG_2X: OnSaveChartPng(2.0, "@2x"); break;
    case IDM_SAVE_CURVE_CSV: OnSaveCurveCsv(); break;
    case IDM_SAVE_REPORT_PDF: OnSaveReportPdf(); break;
    default: break;
    }
}

void CVexmoraDlg::OnCopyResults() { QApplication::clipboard()->setText(ToQ(FormatClipboardText(*m_lastCalculation))); }

void CVexmoraDlg::OnSaveChartPng(double ratio, const char* nameSuffix)
{
    // The very bitmap the chart's paint makes, taken before the dialog opens.
    const std::string png = EncodePng(m_graph->RenderBitmap(ratio));
    const std::string path = ChooseSavePath("png", "PNG 画像 (*.png)|*.png||", nameSuffix);
    if (!path.empty()) SaveExportFile(path, png);
}

void CVexmoraDlg::OnSaveCurveCsv()
{
    const std::string path = ChooseSavePath("csv", "CSV ファイル (*.csv)|*.csv||");
    if (!path.empty()) SaveExportFile(path, FormatCurveCsv(*m_lastCalculation));
}

void CVexmoraDlg::OnSaveReportPdf()
{
    RECT client;
    m_graph->GetClientRect(&client);
    const Bitmap chart = m_graph->RenderBitmap(ReportChartRatio(client.right - client.left));
    const std::string path = ChooseSavePath("pdf", "PDF ファイル (*.pdf)|*.pdf||");
    if (!path.empty()) SaveExportFile(path, FormatReportPdf(*m_lastCalculation, chart, MadeAtText()));
}

std::string CVexmoraDlg::ChooseSavePath(const char* ext, const char* filter, const char* nameSuffix)
{
    return ChooseExportPath(DatedFileName("tovela", nameSuffix, ext), ext, filter, &m_exportFolder, this);
}

bool CVexmoraDlg::SaveExportFile(const std::string& path, std::string_view bytes)
{
    return SaveExportBytes(path, bytes);
}

std::string ChooseExportPath(const std::string& name, const char* ext, const char* filter, std::string* lastFolder,
                             CWnd* parent)
{
    CFileDialog dialog(FALSE, ext, name.c_str(), OFN_OVERWRITEPROMPT, filter, parent);
    // The folder of the last export of either window, of this run or an
    // earlier one, while it still exists.
    std::string folder = LoadExportFolder(g_programFolder);
    if (folder.empty()) folder = *lastFolder;
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder.clear();
    dialog.m_initialDir = folder.empty() ? QDir::homePath().toStdString() : folder;
    if (dialog.DoModal() != IDOK) return {};
    const std::string path = dialog.GetPathName();
    *lastFolder = tovela::sys::FolderOf(path);
    // Not kept is no failure: the window remembers it for this run.
    SaveExportFolder(*lastFolder, g_workFolder);
    return path;
}

bool SaveExportBytes(const std::string& path, std::string_view bytes)
{
    if (!bytes.empty() && tovela::sys::WriteFileAtomically(path, bytes)) return true;
    AfxMessageBox(SaveFailedText(path), MB_ICONERROR);
    return false;
}

std::string DatedFileName(const char* stem, const char* suffix, const char* ext)
{
    tovela::sys::CalendarDate today;
    if (!tovela::sys::LocalDate(tovela::sys::CurrentTime(), &today)) return std::string(stem) + suffix + "." + ext;
    char date[32];
    std::snprintf(date, sizeof date, "-%04d-%02d-%02d", today.year, today.month, today.day);
    return std::string(stem) + date + suffix + "." + ext;
}

std::string MadeAtText()
{
    const time_t t = static_cast<time_t>(tovela::sys::CurrentTime());
    struct tm local {};
    if (!localtime_r(&t, &local)) return {};
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    return buf;
}
