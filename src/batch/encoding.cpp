#include "batch/encoding.h"

#include <cstring>
#include <string>

#include "platform/system/system.h"

namespace tovela::batch {

namespace {

bool High(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool HasValidUtf8Run(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (!High(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && High(text[j])) ++j;
        if (tovela::sys::IsValidUtf8(text.substr(i, j - i))) return true;
        i = j;
    }
    return false;
}

} // namespace

bool IsAscii(std::string_view s)
{
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < s.size(); ++i) {
        if (High(s[i])) return false;
    }
    return true;
}

EncodingGuess DetectEncoding(std::string_view prefix, bool whole)
{
    if (!whole) {
        // A line cut off by the prefix's end may end in half a character.
        const size_t end = prefix.find_last_of("\r\n");
        prefix = prefix.substr(0, end == std::string_view::npos ? 0 : end + 1);
    }
    if (IsAscii(prefix) || HasValidUtf8Run(prefix)) return {InputEncoding::Utf8, 0};

    // Line by line, as the reader counts them: CR LF, LF and CR each end one.
    int64_t line = 1;
    std::string scratch;
    size_t pos = 0;
    while (pos < prefix.size()) {
        size_t end = prefix.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = prefix.size();
        const std::string_view text = prefix.substr(pos, end - pos);
        if (!IsAscii(text) && !tovela::sys::Cp932ToUtf8Exact(text, &scratch)) return {InputEncoding::Neither, line};
        pos = end;
        if (pos < prefix.size()) pos += prefix.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        ++line;
    }
    return {InputEncoding::Cp932, 0};
}

} // namespace tovela::batch
