#pragma once
// Predefined release conditions from preset.txt (found by FindPresetFile).

#include <cstddef>
#include <string>

#include "calc/day_number.h"

struct PresetEntry {
    char name[1024];  // NUL-terminated, at most 1023 bytes
    DateFields date;
    double ratio137;
    double ratio134;
};

inline constexpr int kMaxPresets = 64;
// No real preset file comes near this; it keeps the start bounded when
// something endless stands in the file's place.
inline constexpr size_t kMaxPresetFileBytes = 16 << 20;
extern PresetEntry g_presets[kMaxPresets];
// Entries of g_presets that LoadPresets filled.
extern int g_presetCount;

// One line of nine comma-separated fields: year, month, day, hour, minute,
// second, name, Cs-134 part, Cs-137 part. 0 when all nine were there.
int ParsePresetLine(const char* line, PresetEntry* entry);

// Reads the file into g_presets (at most 64, from at most its first
// kMaxPresetFileBytes); returns how many, 0 when the file cannot be opened
// or is no regular file. Lines whose ratio is not finite are skipped. Names of a file that is not UTF-8 are converted
// from code page 932.
int ReadPresetFile(const std::string& path);
