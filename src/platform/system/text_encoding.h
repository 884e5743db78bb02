#pragma once
// UTF-8 checks and code page 932 (Shift-JIS). No toolkit here.

#include <string>
#include <string_view>

namespace tovela::sys {

bool IsValidUtf8(std::string_view text);

// Checks UTF-8 fed in pieces that may cut a character in two.
class Utf8Validator {
public:
    void Feed(std::string_view bytes);
    // Valid so far, and no character left unfinished.
    bool Valid() const { return m_valid && m_pending.empty(); }

private:
    bool m_valid = true;
    std::string m_pending;
};
// Converts code page 932 (Shift-JIS) bytes to UTF-8; bytes it cannot map
// become U+FFFD.
std::string Cp932ToUtf8(std::string_view text);
// The same, but false (and `out` unspecified) at the first byte sequence
// that is no code page 932 character, a cut-off one at the end included.
bool Cp932ToUtf8Exact(std::string_view text, std::string* out);

}  // namespace tovela::sys
