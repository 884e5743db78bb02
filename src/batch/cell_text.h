#pragma once
// What a cell of a table may say: dates and numbers as tovela-batch and the
// table window read them. No toolkit here.

#include <string_view>

#include "calc/day_number.h"

namespace tovela::batch {

// "2011-03-12" or "2011/3/12", optionally followed by a time
// (" 14:46" or "T14:46:00"), which is kept but never used. Real calendar
// dates of the years 1 to 9999 only.
bool ParseDate(std::string_view text, DateFields* date);

enum class NumberText { Ok, NotANumber, OutOfRange };
// A decimal real with a point: optional sign, exponent; blanks around it
// are ignored. No thousands separators, no infinities. A nonzero text whose
// value rounds to 0 or beyond the largest double is OutOfRange.
NumberText ParseNumber(std::string_view text, double* value);

} // namespace tovela::batch
