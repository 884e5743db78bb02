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
// of which a last unfinished line is left out, or, when there is no line end,
// cut where no character can be cut in half). A run is what lies between two
// ASCII bytes.
//   - no byte above ASCII: UTF-8;
//   - a run that is valid UTF-8 of characters a table plausibly holds (Latin-1
//     signs and letters such as µ ° é, μ, Japanese text, full-width forms), or
//     a valid UTF-8 run in a line that is not valid code page 932: UTF-8, and
//     rows with invalid bytes become error rows;
//   - else, when every line with such bytes is valid code page 932: Shift-JIS
//     (valid UTF-8 of other characters, such as Ž for the half-width ﾅｽ, is as
//     much Shift-JIS and does not count);
//   - otherwise Neither, with the first line valid in neither.
EncodingGuess DetectEncoding(std::string_view prefix, bool whole);

// True when a run of `text` is UTF-8 with a plausible character of 3 or 4
// bytes: Japanese text in UTF-8, which contradicts a Shift-JIS decision.
bool HoldsUtf8Text(std::string_view text);

// A UTF-16 text (a spreadsheet's "Unicode text"): a byte-order mark FF FE or
// FE FF, or NUL bytes in one of every two positions.
bool LooksLikeUtf16(std::string_view prefix);

// True when `text` holds no byte above ASCII (eight at a time: every cell of
// every row is checked).
bool IsAscii(std::string_view text);

}  // namespace tovela::batch
