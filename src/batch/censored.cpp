#include "batch/censored.h"

#include <array>
#include <string>

#include "batch/units.h"
#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

// The words for "not detected", in lower case after width folding.
constexpr std::string_view kNotDetectedWords[] = {
    "n.d.", "n.d", "nd", "不検出", "検出せず", "検出下限未満",
};

// Only digits, signs, points and exponents: nothing a marker, a word or a
// unit starts with.
bool IsPlainNumberText(std::string_view s)
{
    static constexpr auto kNumberByte = [] {
        std::array<bool, 256> t{};
        for (unsigned char c : std::string_view("0123456789.-+eE")) t[c] = true;
        return t;
    }();
    if (s.empty()) return false;
    for (char c : s) {
        if (!kNumberByte[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

// The length of the word for "not detected" that `s` starts with, or 0.
size_t NotDetectedWord(std::string_view s)
{
    for (std::string_view w : kNotDetectedWords) {
        if (s.size() < w.size()) continue;
        bool same = true;
        for (size_t i = 0; i < w.size() && same; ++i) {
            char c = s[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == w[i];
        }
        if (same) return w.size();
    }
    return 0;
}

bool IsNotDetectedWord(std::string_view s)
{
    s = tovela::Trim(s);
    return !s.empty() && NotDetectedWord(s) == s.size();
}

// A number with the column's unit, or none, after it.
NumberText NumberWithUnit(std::string_view text, std::string_view unit, double* value, CellRefusal* why)
{
    const UnitSplit split = SplitUnit(text);
    if (!split.unit.empty() && split.unit != unit) {
        const std::string named(split.unit);
        if (unit.empty()) {
            *why = {"has the unit " + named + ", but the column's header names none",
                    "には単位 " + named + " がありますが、列の見出しに単位がありません"};
        } else {
            const std::string column(unit);
            *why = {"has the unit " + named + ", the column " + column,
                    "の単位 " + named + " が列の単位 " + column + " と違います"};
        }
        return NumberText::NotANumber;
    }
    return ParseNumber(split.rest, value, why);
}

NumberText Limit(std::string_view text, std::string_view unit, Measured* m, CellRefusal* why)
{
    double x = 0;
    const NumberText t = NumberWithUnit(text, unit, &x, why);
    if (t != NumberText::Ok) return t;
    if (!(x > 0)) {
        *why = {"is not a detection limit above 0", "は0より大きい検出下限ではありません"};
        return NumberText::NotANumber;
    }
    *m = {Measured::Kind::BelowLimit, x};
    return NumberText::Ok;
}

// "(...)" at the end of `s`: its inside, and `s` before it.
bool TrailingBracket(std::string_view s, std::string_view* before, std::string_view* inside)
{
    if (s.empty() || s.back() != ')') return false;
    const size_t open = s.rfind('(');
    if (open == std::string_view::npos) return false;
    *before = tovela::Trim(s.substr(0, open));
    *inside = tovela::Trim(s.substr(open + 1, s.size() - open - 2));
    return true;
}

}  // namespace

NumberText ParseMeasured(std::string_view text, std::string_view unit, Measured* measured, CellRefusal* why)
{
    // A plain number, as most cells hold: no marker, word, unit or blank to
    // look for, and the number's own rule reads it.
    if (IsPlainNumberText(text)) {
        *measured = {};
        return ParseNumber(text, &measured->value, why);
    }
    // Markers and words may come full-width; numbers keep their own rule.
    std::string folded;
    for (unsigned char c : text) {
        if (c >= 0x80) {
            folded = tovela::FoldWidth(text);
            text = folded;
            break;
        }
    }
    text = tovela::Trim(text);
    if (text.empty() || (text[0] != '<' && !NotDetectedWord(text))) {
        *measured = {};
        return NumberWithUnit(text, unit, &measured->value, why);
    }
    std::string_view before, inside;
    const bool bracket = TrailingBracket(text, &before, &inside);
    if (text[0] == '<') {
        // "<X", or "<X (ND)".
        if (bracket && IsNotDetectedWord(inside)) return Limit(before.substr(1), unit, measured, why);
        return Limit(text.substr(1), unit, measured, why);
    }
    const size_t word = NotDetectedWord(text);
    if (word == text.size()) {
        *measured = {Measured::Kind::NotDetected, 0};
        return NumberText::Ok;
    }
    // "ND(<X)", "不検出(<X)".
    if (bracket && before.size() == word && !inside.empty() && inside[0] == '<') {
        return Limit(inside.substr(1), unit, measured, why);
    }
    *why = {"is not a measured value (write a number, <X or ND)",
            "は測定値ではありません (数値、<X または ND の形で書いてください)"};
    return NumberText::NotANumber;
}

}  // namespace tovela::batch
