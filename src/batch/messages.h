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

std::string HelpText(Language language);

// 1234567 -> "1,234,567": counts a user reads at a glance.
std::string GroupedCount(int64_t n);

} // namespace tovela::batch
