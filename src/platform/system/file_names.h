#pragma once
// Paths: the running program's own, folders, names. No toolkit here.

#include <string>

namespace tovela::sys {

// Full path of the running executable, or empty when it cannot be found.
std::string GetModuleFileName();
// Tests run the program's code from a temporary folder: this path then stands
// in for the executable's. Empty restores the real one.
void OverrideModuleFileName(const std::string& path);

enum class FolderResult { Created, AlreadyExists, Failed };
FolderResult CreateFolder(const std::string& path);

// Folder part of a path, with its trailing slash ("" when there is none).
std::string FolderOf(const std::string& path);
// File name without folder and extension: the program's title.
std::string TitleOf(const std::string& path);

}  // namespace tovela::sys
