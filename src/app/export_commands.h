#pragma once
// The ways results leave the main window: window-menu commands (also on the
// context menu of the result texts and of the chart), with their texts.

#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

// Window-menu commands: below 0xF000, low four bits clear.
inline constexpr UINT IDM_COPY_RESULTS = 0x0020;
inline constexpr UINT IDM_SAVE_CHART_PNG = 0x0030;
inline constexpr UINT IDM_SAVE_CHART_PNG_2X = 0x0060;
inline constexpr UINT IDM_SAVE_CURVE_CSV = 0x0040;
inline constexpr UINT IDM_SAVE_REPORT_PDF = 0x0050;

// The export items in menu order, each needing a calculation's results.
struct ExportMenuItem {
    UINT id;
    const char* text;
};
// clang-format off
inline constexpr ExportMenuItem kExportMenuItems[] = {
    {IDM_COPY_RESULTS, "結果をコピー(&R)\tCtrl+Shift+C"},
    {IDM_SAVE_CHART_PNG, "グラフを画像で保存(&G)..."},
    {IDM_SAVE_CHART_PNG_2X, "グラフを2倍の画像で保存(&2)..."},
    {IDM_SAVE_CURVE_CSV, "曲線データをCSVで保存(&V)..."},
    {IDM_SAVE_REPORT_PDF, "報告書をPDFで保存(&P)..."},
};
// clang-format on

// A suggested file name for today's local date: "tovela-2026-12-17_2x.png"
// for stem "tovela", suffix "_2x", ext "png" (without the date when the
// clock cannot tell it).
std::string DatedFileName(const char* stem, const char* suffix, const char* ext);
// The making time a report shows, local: "2026-12-17 14:05".
std::string MadeAtText();

// The path an export is saved to, for every window that exports: the save
// dialog suggests `name`, opens in the export folder kept in tovela.state
// (else in `*lastFolder`, the window's own memory when the state cannot be
// kept, else the home folder), asks before replacing a file, and keeps the
// folder chosen in both. "" when the user cancelled.
std::string ChooseExportPath(const std::string& name, const char* ext, const char* filter, std::string* lastFolder,
                             CWnd* parent = nullptr);
// Writes an export whole or not at all (temporary beside it, then rename);
// the user is told when it failed.
bool SaveExportBytes(const std::string& path, std::string_view bytes);

// Shown when a file cannot be saved.
inline std::string SaveFailedText(const std::string& path)
{
    return "ファイル「" + path +
           "」を保存できませんでした。\n保存先のフォルダーに書き込めるか、空き容量があるかを確かめてください。";
}
