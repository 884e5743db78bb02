/*
 * Recognises activity units from a fixed table of lower-case spellings. ReadUnit compares a
 * trimmed text with each spelling, folding ASCII case only. SplitUnit finds a unit inside trailing
 * brackets or as a bare word starting at the last "Bq", and returns the text before it.
 */
#include "batch/units.h"

#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

struct UnitSpelling {
    std::string_view lower;  // as matched, in lower case
    std::string_view unit;
};

// clang-format off
constexpr UnitSpelling kUnits[] = {
    {"bq", "Bq"},          {"bq/kg", "Bq/kg"},   {"bq/g", "Bq/g"},     {"bq/l", "Bq/L"},
    {"bq/ml", "Bq/mL"},    {"bq/m2", "Bq/m²"},   {"bq/m²", "Bq/m²"},   {"bq/m^2", "Bq/m²"},
    {"bq/m3", "Bq/m³"},    {"bq/m³", "Bq/m³"},   {"bq/m^3", "Bq/m³"},
};
// clang-format on

bool EqualsLower(std::string_view text, std::string_view lower)
{
    // Only ASCII capitals fold, so the byte lengths must match exactly; "m²" matches as its UTF-8
    // bytes.
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view ReadUnit(std::string_view text)
{
    text = tovela::Trim(text);
    for (const UnitSpelling& u : kUnits) {
        if (EqualsLower(text, u.lower)) return u.unit;
    }
    return {};
}

UnitSplit SplitUnit(std::string_view text)
{
    text = tovela::Trim(text);
    if (!text.empty() && (text.back() == ')' || text.back() == ']')) {
        // For "Cs-137 [Bq/L]" the text between the last "[" and the closing "]" reads as "Bq/L",
        // leaving "Cs-137".
        const size_t open = text.find_last_of(text.back() == ')' ? '(' : '[');
        if (open != std::string_view::npos) {
            const std::string_view unit = ReadUnit(text.substr(open + 1, text.size() - open - 2));
            if (!unit.empty()) return {tovela::Trim(text.substr(0, open)), unit};
        }
        return {text, {}};
    }
    // A bare unit starts at its "Bq"; what stands before it decides.
    for (size_t at = text.size(); at-- > 0;) {
        if ((text[at] != 'B' && text[at] != 'b') || at + 1 >= text.size() ||
            (text[at + 1] != 'q' && text[at + 1] != 'Q')) {
            continue;
        }
        const std::string_view unit = ReadUnit(text.substr(at));
        // Only the last "Bq" is tried: if the text from it names no unit, the whole text has none.
        if (unit.empty()) return {text, {}};
        if (at == 0) return {{}, unit};
        const char before = text[at - 1];
        // "120Bq/kg" splits into "120" and "Bq/kg" at the digit; in "total_bq" the underscore
        // keeps the unit from being split off.
        if (before == ' ' || before == '\t' || tovela::IsDigit(before) || before == '.' ||
            static_cast<unsigned char>(before) >= 0x80) {
            return {tovela::Trim(text.substr(0, at)), unit};
        }
        return {text, {}};
    }
    return {text, {}};
}

}  // namespace tovela::batch
