#pragma once
// Which encoding a table is in, decided from its first bytes.

#include <cstdint>
#include <string_view>

namespace tovela::batch {

enum class InputEncoding { Utf8, Cp932, Neither };

struct EncodingGuess {
    InputEncoding encoding;
    int64_t badLine;  // Neither: the first line valid in neither encoding
};

// The rule, on `prefix` (the whole input when `whole`, else its first bytes,
// of which a last unfinished line is left out):
//   - valid UTF-8: UTF-8;
//   - more lines with valid non-ASCII UTF-8 than lines with invalid bytes:
//     UTF-8 (the few rows with stray bytes become error rows);
//   - valid code page 932: Shift-JIS;
//   - otherwise Neither.
EncodingGuess DetectEncoding(std::string_view prefix, bool whole);

} // namespace tovela::batch
