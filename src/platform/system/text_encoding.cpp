/*
 * Checks and converts text encodings. IsValidUtf8 judges a whole buffer by strict UTF-8 rules, and
 * Utf8Validator::Feed applies that check to text arriving in pieces, carrying a cut-off last
 * character over to the next piece. The two CP932 converters run text through iconv: one puts
 * U+FFFD in place of each bad byte and goes on, the other stops and fails.
 */
#include "platform/system/text_encoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <vector>

namespace tovela::sys {

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 can only begin overlong two-byte forms, so leads start at C2; F4 is the last
        // lead that can stay at or below U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else return false;
        // Fails when the continuation bytes would run past the end: "\xE3\x81" gives i=0, extra=2,
        // and 2 >= 2.
        if (i + static_cast<size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

void Utf8Validator::Feed(std::string_view bytes)
{
    // Once invalid, the validator stays invalid and ignores later pieces.
    if (!m_valid) return;
    std::string text = m_pending;
    text.append(bytes);
    m_pending.clear();
    // Hold back an unfinished character at the end for the next piece.
    size_t cut = text.size();
    // For text ending E3 81, back=2 finds the lead E3, and need=3 > 2, so both bytes wait in
    // m_pending.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > back) cut = text.size() - back;
        break;
    }
    m_pending = text.substr(cut);
    m_valid = IsValidUtf8(std::string_view(text).substr(0, cut));
}

std::string Cp932ToUtf8(std::string_view text)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    // If iconv still runs out of room (E2BIG), the output so far is kept and the loop calls it
    // again.
    std::vector<char> buf(4 * text.size() + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), static_cast<size_t>(o - buf.data()));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An unmappable or cut-off byte: mark it and go on with the next.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

bool Cp932ToUtf8Exact(std::string_view text, std::string* out)
{
    out->clear();
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char buf[4096];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    bool ok = true;
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out->append(buf, static_cast<size_t>(o - buf));
        // Any error other than E2BIG returns false, leaving in out what was converted before it.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

}  // namespace tovela::sys
