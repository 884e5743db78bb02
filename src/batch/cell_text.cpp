#include "batch/cell_text.h"

#include <charconv>
#include <cmath>

#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

using tovela::DaysInMonth;
using tovela::IsDigit;
using tovela::Trim;

// Reads minDigits..maxDigits digits at `pos`, and no more digits follow.
bool ReadDigits(std::string_view s, size_t* pos, size_t minDigits, size_t maxDigits, int* value)
{
    size_t n = 0;
    int v = 0;
    while (*pos < s.size() && IsDigit(s[*pos]) && n < maxDigits) {
        v = v * 10 + (s[*pos] - '0');
        ++*pos;
        ++n;
    }
    if (n < minDigits || (*pos < s.size() && IsDigit(s[*pos]))) return false;
    *value = v;
    return true;
}

} // namespace

bool ParseDate(std::string_view text, DateFields* date)
{
    text = Trim(text);
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, &pos, 4, 4, &year)) return false;
    if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
    const char separator = text[pos++];
    if (!ReadDigits(text, &pos, 1, 2, &month)) return false;
    if (pos >= text.size() || text[pos] != separator) return false;
    ++pos;
    if (!ReadDigits(text, &pos, 1, 2, &day)) return false;
    if (pos < text.size()) {
        // A time of day is allowed and kept, never used.
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        ++pos;
        if (!ReadDigits(text, &pos, 1, 2, &hour)) return false;
        if (pos >= text.size() || text[pos] != ':') return false;
        ++pos;
        if (!ReadDigits(text, &pos, 2, 2, &minute)) return false;
        if (pos < text.size()) {
            if (text[pos] != ':') return false;
            ++pos;
            if (!ReadDigits(text, &pos, 2, 2, &second)) return false;
        }
        if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    *date = {year, month, day, hour, minute, second};
    return true;
}

NumberText ParseNumber(std::string_view text, double* value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return NumberText::NotANumber;
    }
    if (text.empty()) return NumberText::NotANumber;
    // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
    // One pass: whether the digits before any exponent are all zero.
    bool nonzero = false, exponent = false;
    for (char c : text) {
        if (c == 'e' || c == 'E') exponent = true;
        else if (c >= '1' && c <= '9') nonzero = nonzero || !exponent;
        else if (c != '0' && c != '.' && c != '-' && c != '+') return NumberText::NotANumber;
    }
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ptr != text.data() + text.size()) return NumberText::NotANumber;
    // The same rule at both ends: a value that is there but cannot be held.
    if (res.ec == std::errc::result_out_of_range) return NumberText::OutOfRange;
    if (res.ec != std::errc()) return NumberText::NotANumber;
    if (!std::isfinite(v) || (v == 0 && nonzero)) return NumberText::OutOfRange;
    *value = v;
    return NumberText::Ok;
}

} // namespace tovela::batch
