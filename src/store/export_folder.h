#pragma once
// The folder the last export was saved into, kept across runs in a small
// state file of its own, tovela.state, beside the settings file (whose record
// has no room for it). No toolkit.

#include <string>

// The kept folder, ending with a slash, found by the folder rules of
// store/folders.h for the program in `programFolder`; "" when none is kept
// or the kept folder no longer exists.
std::string LoadExportFolder(const std::string& programFolder);

// Keeps `folder` in tovela.state in `saveFolder` (the folder the settings are
// saved into), replacing the file whole. False when it cannot be written or
// `saveFolder` is empty; the old file then stays as it was.
bool SaveExportFolder(const std::string& folder, const std::string& saveFolder);
