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
//   - no byte above ASCII, or any run of such bytes that is valid multi-byte
//     UTF-8 text: UTF-8 (rows with invalid bytes become error rows);
//   - else, when every line with such bytes is valid code page 932:
//     Shift-JIS;
//   - otherwise Neither, with the first line valid in neither.
// A run is what lies between two ASCII bytes: Japanese text in UTF-8 is one
// whole run, while a stray Latin-1 byte or Shift-JIS text is rarely valid
// UTF-8 as a whole.
EncodingGuess DetectEncoding(std::string_view prefix, bool whole);

// True when `text` holds no byte above ASCII (eight at a time: every cell of
// every row is checked).
bool IsAscii(std::string_view text);

} // namespace tovela::batch
