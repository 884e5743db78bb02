#include "batch/encoding.h"

#include <string>

#include "platform/system/system.h"

namespace tovela::batch {

EncodingGuess DetectEncoding(std::string_view prefix, bool whole)
{
    if (!whole) {
        // A line cut off by the prefix's end may end in half a character.
        const size_t end = prefix.find_last_of("\r\n");
        prefix = prefix.substr(0, end == std::string_view::npos ? 0 : end + 1);
    }
    if (tovela::sys::IsValidUtf8(prefix)) return {InputEncoding::Utf8, 0};

    // Line by line: CR LF, LF and CR each end one, as for the reader.
    int64_t utf8Lines = 0, badLines = 0, firstBad = 0, firstNeither = 0;
    int64_t line = 1;
    std::string scratch;
    size_t pos = 0;
    while (pos < prefix.size()) {
        size_t end = prefix.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = prefix.size();
        const std::string_view text = prefix.substr(pos, end - pos);
        bool ascii = true;
        for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii) {
            if (tovela::sys::IsValidUtf8(text)) {
                ++utf8Lines;
            } else {
                ++badLines;
                if (firstBad == 0) firstBad = line;
                if (firstNeither == 0 && !tovela::sys::Cp932ToUtf8Exact(text, &scratch)) firstNeither = line;
            }
        }
        pos = end;
        if (pos < prefix.size()) pos += prefix.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        ++line;
    }
    if (utf8Lines > badLines) return {InputEncoding::Utf8, 0};
    if (firstNeither == 0) return {InputEncoding::Cp932, 0};
    return {InputEncoding::Neither, firstNeither != 0 ? firstNeither : firstBad};
}

} // namespace tovela::batch
