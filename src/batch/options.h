#pragma once
// The command line of tovela-batch, and the readers of its typed values
// that the table window's condition fields share.

#include <string>
#include <string_view>

#include "batch/batch.h"

namespace tovela::batch {

struct CommandLine {
    BatchOptions options;
    bool calcDateGiven = false;  // --to; otherwise today
    std::string input;           // "" or "-": standard input
    std::string output;          // "" or "-": standard output
    std::string preset;          // --preset NAME, "" when none
    bool help = false;
    bool version = false;
};

// Typed readers of one value. Each stores the value only when it is good;
// otherwise false with what is wrong in `error`, without the option's or
// the field's name (the caller names it).
// A date: "2011-03-12" or "2011/3/12", a time after it ignored.
bool ReadDateValue(std::string_view text, DateFields* date, BatchMessage* error);
// A release ratio "A:B" (Cs-137:Cs-134), not both parts 0.
bool ReadRatioValue(std::string_view text, ReleaseRatio* ratio, BatchMessage* error);
// A limit: a number above 0.
bool ReadLimitValue(std::string_view text, double* limit, BatchMessage* error);
// A tolerance in percent, 0 or more, with or without "%".
bool ReadToleranceValue(std::string_view text, double* percent, BatchMessage* error);

// False with a message in `error` (in `language`) on a usage error.
bool ParseCommandLine(int argc, const char* const* argv, Language language, CommandLine* line, std::string* error);
// The option lines of the help, from the same table ParseCommandLine reads.
std::string OptionHelp(Language language);

// The preset.txt the window reads, "" when there is none.
std::string PresetFilePath();

// Takes the release date and ratio of the preset `name` from the file at
// `path` for what --release and --ratio left open.
bool ApplyPreset(const std::string& name, const std::string& path, Language language, BatchOptions* options,
                 std::string* error);

}  // namespace tovela::batch
