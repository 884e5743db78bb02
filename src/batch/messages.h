#pragma once
// Texts of tovela-batch in English and Japanese.

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/batch.h"

namespace tovela::batch {

// Japanese when the first set of LC_ALL, LC_MESSAGES, LANG starts with "ja".
Language LanguageFromEnvironment();

// Picks the text of `language`.
inline std::string_view Pick(Language language, std::string_view english, std::string_view japanese)
{
    return language == Language::Japanese ? japanese : english;
}

// The help: usage, what the program does, `options` (the option lines),
// dates and exit status.
std::string HelpText(Language language, std::string_view options);

// 1234567 -> "1,234,567": counts a user reads at a glance.
std::string GroupedCount(int64_t n);

// What is wrong with a value a user wrote, an option's or a cell's: the
// value in quotes, then the fault. One builder per kind of fault; the
// caller puts the option's or the column's name in front (Named).
// The value in quotes and the reason a reader gave for refusing it.
BatchMessage ValueMessage(std::string_view text, const CellRefusal& why);
BatchMessage NotADateMessage(std::string_view text);
BatchMessage OutOfRangeMessage(std::string_view text);
BatchMessage NotARatioMessage(std::string_view text);
BatchMessage BothRatioPartsZeroMessage(std::string_view text);
BatchMessage NotALimitMessage(std::string_view text);
BatchMessage NotAPercentageMessage(std::string_view text);
// "is not 4 or full": a value that must be one of two words.
BatchMessage NotEitherMessage(std::string_view text, std::string_view first, std::string_view second);
// A table that names no release date (ratio) and no default for it: said
// for the header and for a row that leaves the cell empty.
BatchMessage NoReleaseDateMessage();
BatchMessage NoReleaseRatioMessage();
// --nd-as, --column and --date-column values that say nothing usable.
BatchMessage NotAnNdModeMessage(std::string_view text);
BatchMessage NotAColumnRoleMessage(std::string_view text);
BatchMessage NamesNoColumnMessage(std::string_view text);
// "name: message" in both languages.
BatchMessage Named(std::string_view name, const BatchMessage& message);

// The reason for a failed system call (an errno) in `language`: the same
// words wherever the program runs, for what reading and writing files meet.
std::string ReasonText(int error, Language language);

}  // namespace tovela::batch
