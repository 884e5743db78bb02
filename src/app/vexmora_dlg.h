#pragma once
// The main window: every input, the three result texts and the chart.

#include <QPointer>
#include <memory>
#include <optional>
#include <string_view>

#include "app/export_record.h"
#include "calc/day_number.h"
#include "graph/graph_view.h"
#include "platform/ui/dialog.h"

inline constexpr UINT IDM_ABOUTBOX = 0x0010;
// Opens the 一括計算 window (vexmora_dlg_table.cpp).
inline constexpr UINT IDM_TABLE_WINDOW = 0x0070;

class CTableWindow;

class CVexmoraDlg : public CDialog {
public:
    explicit CVexmoraDlg(CWnd* parent = nullptr);
    ~CVexmoraDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnPaint() override;
    HICON OnQueryDragIcon();
    void OnDestroy() override;
    // Every way of closing (Esc, Enter on OK, the close button, Alt+F4)
    // asks the table window first, whose table may be too large to keep.
    void OnCancel() override;
    void OnOK() override;
    void OnDropFiles(HDROP drop) override;
    void OnBnClickedDebug();
    void OnBnClickedCalc();
    void OnCbnSelchangePreset();
    void OnBnClickedToday();

    void RunCalculation();
    void LoadPresets();

    // Results leaving the window (export_commands.cpp): the export items of
    // the window menu, and the context menu of the result texts and chart.
    void OnContextMenu(QWidget* window, POINT screenPos) override;
    void OnExportCommand(UINT id);
    // The last calculation whose results may leave the window, or null.
    const CalculationRecord* LastCalculation() const;

    // The 一括計算 window (vexmora_dlg_table.cpp): opened with this window's
    // conditions, closed and its table kept when this window closes.
    void OnTableWindow();
    void CloseTableWindow();
    // For tests: the table window, null until first opened.
    CTableWindow* TableWindow() const;

    // For tests and the paint: the chart this window owns.
    CGraphView* Graph() const { return m_graph.get(); }

protected:
    const std::vector<CommandMapEntry>& GetCommandMap() const override;

private:
    // The six inputs kept in the settings record, both ways.
    void InputsToSettings() const;
    void InputsFromSettings();

    void AppendExportItems(CMenu& menu) const;
    void KeepLastCalculation(double releaseDay, const SamplingPlan& plan, double tm, double tc,
                             const DecayResult& result, const ResultTexts& texts, DecayCurves curves);
    void ForgetLastCalculation();
    void OnCopyResults();
    // The chart at `ratio` device pixels per pixel of the window; the
    // suggested name carries `nameSuffix` ("@2x").
    void OnSaveChartPng(double ratio, const char* nameSuffix);
    void OnSaveCurveCsv();
    void OnSaveReportPdf();
    // Asks where to save; "" when the user cancelled.
    std::string ChooseSavePath(const char* ext, const char* filter, const char* nameSuffix = "");
    // Atomic; on failure tells the user which file could not be saved.
    bool SaveExportFile(const std::string& path, std::string_view bytes);

    std::unique_ptr<CGraphView> m_graph;  // owned for the dialog's whole life
    HICON m_hIcon = nullptr;
    bool m_everySizeIcon = false;  // the window icon with its large pictures too
    DateFields m_releaseDate{};
    DateFields m_measureDate{};
    DateFields m_calcDate{};
    double m_totalBq = 0;
    double m_ratio137 = 0;
    double m_ratio134 = 0;
    CEdit m_releaseEdits[6];
    CEdit m_ratio137Edit;
    CEdit m_ratio134Edit;
    CEdit m_calcEdits[6];
    CStatic m_measureResultText;
    CStatic m_calcResultText;
    CComboBox m_presetCombo;
    int m_presetIndex = 0;
    CStatic m_elapsedText;

    // Results of the last calculation, while they may leave the window.
    std::optional<CalculationRecord> m_lastCalculation;
    std::string m_exportFolder;  // where the last file was saved
    // A child of this window's widget, which deletes it at the latest.
    QPointer<CTableWindow> m_tableWindow;
};
