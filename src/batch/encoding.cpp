#include "batch/encoding.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system/system.h"

namespace tovela::batch {

namespace {

bool High(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The code point of the UTF-8 character at `text[i]` and its length, or 0
// when the bytes there are not one (overlong forms and surrogates included).
size_t Utf8Char(std::string_view text, size_t i, char32_t* code)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = at(i);
    size_t n = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) n = 2, min = 0x80, *code = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, min = 0x800, *code = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, min = 0x10000, *code = b & 0x07;
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        *code = (*code << 6) | (at(i + k) & 0x3F);
    }
    if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
    return n;
}

// Characters a lab's table plausibly holds. Every 2-byte UTF-8 character is
// also a pair of half-width kana in Shift-JIS, and some 3-byte ones are a
// kanji and half a full-width letter: only these ranges speak for UTF-8.
bool Plausible(char32_t c)
{
    if (c < 0x800) return (c >= 0xA0 && c <= 0xFF) || c == 0x3BC;  // Latin-1 signs and letters, the micro sign as μ
    return (c >= 0x2010 && c <= 0x27BF)                            // punctuation, ℃, Ⅰ, arrows, ≦, ①, ■, ★
           || (c >= 0x3000 && c <= 0x30FF)                         // Japanese punctuation, hiragana, katakana
           || (c >= 0x3200 && c <= 0x9FFF && !(c >= 0x4DC0 && c <= 0x4DFF))  // ㎏, kanji
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFFEF)   // compatibility kanji, full width
           || (c >= 0x20000 && c <= 0x3FFFF);                                // rarer kanji
}

enum class Run { Invalid, Ambiguous, Latin, Wide };

// How a run of bytes above ASCII reads as UTF-8: not at all; only as
// characters Shift-JIS could equally mean; as plausible 2-byte characters
// only; as plausible characters with at least one of 3 or 4 bytes.
Run ReadRun(std::string_view run)
{
    bool plausible = true, wide = false;
    char32_t code = 0;
    for (size_t i = 0; i < run.size();) {
        const size_t n = Utf8Char(run, i, &code);
        if (n == 0) return Run::Invalid;
        plausible = plausible && Plausible(code);
        wide = wide || n > 2;
        i += n;
    }
    if (!plausible) return Run::Ambiguous;
    return wide ? Run::Wide : Run::Latin;
}

// Calls `each` on every run of bytes above ASCII in `text` until it says stop.
template <class Each>
bool AnyRun(std::string_view text, Each each)
{
    size_t i = 0;
    while (i < text.size()) {
        if (!High(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && High(text[j])) ++j;
        if (each(text.substr(i, j - i))) return true;
        i = j;
    }
    return false;
}

// The prefix as far as it is judged: a last unfinished line is left out,
// unless it is all there is (a header longer than the prefix); then it is cut
// after its last byte below 0x40, which no character of either encoding
// holds, so that no character is cut in half.
std::string_view Judged(std::string_view prefix, bool whole)
{
    if (whole) return prefix;
    size_t end = prefix.find_last_of("\r\n");
    if (end == std::string_view::npos) {
        end = prefix.size();
        while (end > 0 && static_cast<unsigned char>(prefix[end - 1]) >= 0x40) --end;
        return prefix.substr(0, end);
    }
    return prefix.substr(0, end + 1);
}

}  // namespace

bool IsAscii(std::string_view s)
{
    // Eight bytes a word; the last word overlaps the one before rather than
    // a byte loop of varying length finishing the text.
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    if (s.size() < 8) {
        for (char c : s) {
            if (High(c)) return false;
        }
        return true;
    }
    uint64_t word;
    for (size_t i = 0; i + 8 < s.size(); i += 8) {
        std::memcpy(&word, s.data() + i, 8);
        if ((word & kHigh) != 0) return false;
    }
    std::memcpy(&word, s.data() + s.size() - 8, 8);
    return (word & kHigh) == 0;
}

bool HoldsUtf8Text(std::string_view text)
{
    return AnyRun(text, [](std::string_view run) { return ReadRun(run) == Run::Wide; });
}

bool LooksLikeUtf16(std::string_view prefix)
{
    if (prefix.substr(0, 2) == "\xFF\xFE" || prefix.substr(0, 2) == "\xFE\xFF") return true;
    // Without a mark: NUL bytes, as every ASCII character has, in one of the
    // two positions and never in the other.
    size_t nuls[2] = {0, 0};
    const size_t pairs = std::min<size_t>(prefix.size(), 4096) / 2;
    for (size_t i = 0; i < 2 * pairs; ++i) nuls[i % 2] += prefix[i] == '\0';
    return pairs >= 2 && (nuls[0] == 0) != (nuls[1] == 0) && 4 * (nuls[0] + nuls[1]) >= pairs;
}

EncodingGuess DetectEncoding(std::string_view prefix, bool whole)
{
    prefix = Judged(prefix, whole);
    if (IsAscii(prefix)) return {InputEncoding::Utf8, 0};

    // Line by line, as the reader counts them: CR LF, LF and CR each end one.
    int64_t line = 1, badLine = 0;
    bool utf8 = false;
    std::string scratch;
    size_t pos = 0;
    while (pos < prefix.size() && !utf8) {
        size_t end = prefix.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = prefix.size();
        const std::string_view text = prefix.substr(pos, end - pos);
        if (!IsAscii(text)) {
            const bool cp932 = tovela::sys::Cp932ToUtf8Exact(text, &scratch);
            // UTF-8 when a run holds characters a table plausibly holds, or
            // any valid UTF-8 where Shift-JIS cannot be.
            utf8 = AnyRun(text, [&](std::string_view run) {
                const Run r = ReadRun(run);
                return r == Run::Wide || r == Run::Latin || (r == Run::Ambiguous && !cp932);
            });
            if (!cp932 && badLine == 0) badLine = line;
        }
        pos = end;
        if (pos < prefix.size()) pos += prefix.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        ++line;
    }
    if (utf8) return {InputEncoding::Utf8, 0};
    if (badLine != 0) return {InputEncoding::Neither, badLine};
    return {InputEncoding::Cp932, 0};
}

}  // namespace tovela::batch
