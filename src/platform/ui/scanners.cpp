// The data exchange's scanners: a field is taken only when its whole text is
// exactly one number.
#include <cerrno>
#include "calc/text_rules.h"
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ui/dialog.h"

namespace {

size_t SkipBlanks(const std::string& s, size_t i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

using tovela::IsDigit;

}  // namespace

bool ScanInt(const std::string& text, int32_t* value)
{
    size_t i = SkipBlanks(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == digits) return false;
    const std::string number = text.substr(start, i - start);
    if (SkipBlanks(text, i) != text.size()) return false;
    errno = 0;
    const long long v = std::strtoll(number.c_str(), nullptr, 10);
    // Out of range is not an integer this field can hold.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ScanReal(const std::string& text, double* value)
{
    // Plain decimal notation only: no hexadecimal, no "inf" or "nan".
    size_t i = SkipBlanks(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++mantissa;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++mantissa;
        }
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t expDigits = j;
        while (j < text.size() && IsDigit(text[j])) ++j;
        if (j == expDigits) return false;
        i = j;
    }
    if (SkipBlanks(text, i) != text.size()) return false;
    const std::string number = text.substr(start, i - start);
    double v = std::strtod(number.c_str(), nullptr);
    if (!std::isinf(v)) {
        *value = v;
        return true;
    }
    // The largest double is shown with 15 digits as 1.79769313486232e+308,
    // just beyond it: a text that rounds to that display is taken as the
    // largest double, so every value a field shows can be taken back.
    // Anything further out ("1e999") is no value a calculation can use.
    const long double wide = std::strtold(number.c_str(), nullptr);
    if (std::isinf(wide) || std::fabs(wide) >= 1.797693134862325e308L) return false;
    v = std::copysign(std::numeric_limits<double>::max(), v);
    *value = v;
    return true;
}
