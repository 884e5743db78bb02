#pragma once
// Units of activity as labs write them in a header ("Cs-137 [Bq/L]") or
// after a number ("120 Bq/kg"). The computation is linear, so a unit is
// only carried, never converted. No toolkit here.

#include <string_view>

namespace tovela::batch {

// The unit `text` names, in this program's own spelling ("Bq", "Bq/kg",
// "Bq/g", "Bq/L", "Bq/mL", "Bq/m²", "Bq/m³"), or "" when it names none.
// Letter case and blanks around it are ignored; "m2" is "m²". ASCII only:
// fold full-width forms first (FoldWidth).
std::string_view ReadUnit(std::string_view text);

// A text and the unit at its end: "(Bq/kg)", "[Bq/L]", or a bare unit after
// a blank, a digit or a non-ASCII character ("合計Bq/kg", "120Bq/kg";
// never "total_bq"). `rest` is the text before it, blanks trimmed.
struct UnitSplit {
    std::string_view rest;
    std::string_view unit;  // "" when the text ends in no unit
};
UnitSplit SplitUnit(std::string_view text);

}  // namespace tovela::batch
