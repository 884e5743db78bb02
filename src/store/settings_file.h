#pragma once
// The inputs kept between runs: one 104-byte little-endian record in
// tovela.pref, in the folder store/folders.h chooses.

#include <array>
#include <cstdint>
#include <string>

#include "calc/day_number.h"

struct SettingsRecord {
    int32_t size = 104;
    DateFields releaseDate{};
    DateFields measureDate{};
    DateFields calcDate{};
    uint8_t reserved[4] = {};  // kept as read, zero otherwise
    double totalBq = 0;
    double ratio137 = 0;
    double ratio134 = 0;
};

inline constexpr size_t kSettingsRecordSize = 104;

// Folder of the running executable, ending with a slash.
extern std::string g_programFolder;
// The work folder, ending with a slash; empty when none could be prepared.
extern std::string g_workFolder;
extern SettingsRecord g_settings;

// Prepares the folder the program saves into (PrepareSaveFolder) and sets
// g_programFolder and g_workFolder. 0 on success, -1 when no folder can be
// prepared.
int PrepareWorkFolder();
// Replaces g_settings with the record of the tovela.pref FindReadableFile
// finds, when that is a regular file holding a whole valid record.
void LoadSettings();
// Marks g_workFolder as used by this copy for as long as it runs. False when
// another running copy already uses it; the one of them that closes last
// leaves its entries in tovela.pref.
bool ClaimWorkFolder();
// Shown at start when ClaimWorkFolder finds another copy.
inline constexpr const char* kSharedWorkFolderText =
    "同じ設定ファイルを使うTovelaがもう一つ開いています。"
    "次に起動したときには、最後に閉じたウィンドウの入力が表示されます。";
// Writes `record` (its size field set to 104) into tovela.pref in `folder`
// (ending with a slash) with WriteFileAtomically, so a failed save leaves
// the previous file whole. 0 on success, -1 on failure or an empty folder;
// the caller tells the user.
int SaveSettings(const SettingsRecord& record, const std::string& folder);

std::array<uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRecord& record);
// False (and `out` untouched) unless `size` is at least 104, the record's
// size field reads 104 and its three reals are finite.
bool DecodeSettings(const uint8_t* bytes, size_t size, SettingsRecord* out);
