#pragma once
// Where the program keeps its files. No toolkit here: the command-line
// programs find the same files.
//
// A copy run from its build or unpacked folder keeps its files in `work`
// beside the executable. An installed copy (see IsInstalledCopy), and a copy
// whose `work` cannot be written, save into the per-user folder
// $XDG_CONFIG_HOME/tovela/ (default ~/.config/tovela/). Files are read from
// the folder the program saves into; while that folder has no file of the
// name, a read-only `work` beside a copy that is not installed is read
// instead, and installed copies read the system-wide preset file
// $XDG_CONFIG_DIRS/tovela/preset.txt (default /etc/xdg/tovela/preset.txt).

#include <string>
#include <vector>

// Whether the executable in `programFolder` (ending with a slash) is an
// installed copy: its folder is named `bin`, as every installation names
// it (/usr/bin, /usr/local/bin, ~/.local/bin, /opt/.../bin), or is the
// folder the build was configured to install it into.
bool IsInstalledCopy(const std::string& programFolder);

// The per-user folder, ending with a slash; "" when neither
// $XDG_CONFIG_HOME nor $HOME is an absolute path.
std::string UserConfigFolder();

// Creates the folder the program saves into when it is missing and returns
// it, ending with a slash; "" when no folder can be prepared.
std::string PrepareSaveFolder(const std::string& programFolder);

// The folders searched for a file to read, in order, each ending with a
// slash. `systemWide`: also the system-wide folders of installed copies.
std::vector<std::string> ReadFolders(const std::string& programFolder, bool systemWide);

// The first regular file `name` in ReadFolders; "" when there is none.
std::string FindReadableFile(const std::string& programFolder, const std::string& name, bool systemWide);

// The path of the preset.txt the window reads ("" when none), for the
// running executable.
std::string FindPresetFile();
