#pragma once
// The command line of tovela-batch.

#include <string>

#include "batch/batch.h"

namespace tovela::batch {

struct CommandLine {
    BatchOptions options;
    bool calcDateGiven = false;  // --to; otherwise today
    std::string input;   // "" or "-": standard input
    std::string output;  // "": standard output
    std::string preset;  // --preset NAME, "" when none
    bool help = false;
    bool version = false;
};

// False with a message in `error` (in `language`) on a usage error.
bool ParseCommandLine(int argc, const char* const* argv, Language language, CommandLine* line, std::string* error);

// The preset.txt the window reads, "" when there is none.
std::string PresetFilePath();

// Takes the release date and ratio of the preset `name` from the file at
// `path` for what --release and --ratio left open.
bool ApplyPreset(const std::string& name, const std::string& path, Language language, BatchOptions* options,
                 std::string* error);

} // namespace tovela::batch
