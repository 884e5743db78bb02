#pragma once
// Resource identifiers of the program.

#include "platform/ui/dialog.h"

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_VEXMORA_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDC_GRAPH = 1000;
inline constexpr int IDC_DEBUG = 1001;
inline constexpr int IDC_RELEASE_YEAR = 1003;  // 1003..1008: year .. second
inline constexpr int IDC_RATIO137 = 1009;
inline constexpr int IDC_RATIO134 = 1010;
inline constexpr int IDC_MEASURE_YEAR = 1011;  // 1011..1016
inline constexpr int IDC_TOTAL_BQ = 1017;
inline constexpr int IDC_CALC_YEAR = 1018;  // 1018..1023
inline constexpr int IDC_CALC = 1024;
inline constexpr int IDC_MEASURE_RESULT = 1025;
inline constexpr int IDC_CALC_RESULT = 1026;
inline constexpr int IDC_PRESET = 1027;
inline constexpr int IDC_TODAY = 1028;
inline constexpr int IDC_ELAPSED = 1029;

// The main window and the About box, as data.
const DialogTemplate& MainDialogTemplate();
const DialogTemplate& AboutDialogTemplate();

// Registers icon 128 and string 101 with the platform layer. Needs the
// toolkit running.
void RegisterResources();
// Icon 128 in its two sizes, drawn from the 16-colour pictures.
QImage IconPicture(int size);

extern const char* const kProductName;
extern const char* const kProductVersion;  // "0.0.4.1"
extern const char* const kCopyright;
