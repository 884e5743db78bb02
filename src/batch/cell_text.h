#pragma once
// What a cell of a table may say: dates and numbers as tovela-batch and the
// table window read them, in the forms labs write them. No toolkit here.

#include <string>
#include <string_view>

#include "calc/day_number.h"

namespace tovela::batch {

// Why a cell was refused, in both languages: the words that follow the
// quoted cell ("is not a date (write ...)"), so a caller can name its
// column first.
struct CellRefusal {
    std::string english;
    std::string japanese;
};

// The faults every reader of a value names alike, a cell's or an option's.
CellRefusal NotADateRefusal();
CellRefusal NotANumberRefusal();
CellRefusal OutOfRangeRefusal();

// A date, in any of these forms (full-width digits read as ASCII ones):
// - "2011-03-12" or "2011/3/12", optionally followed by a time
//   (" 14:46" or "T14:46:00"), which is kept but never used;
// - "2012年1月20日";
// - a Japanese era, in full ("平成24年1月20日", "令和元年5月1日") or by its
//   letter ("H24.1.20", "H24/1/20", "R1.5.1", "S61.4.26"): 明治 (from
//   明治6年, when the Gregorian calendar came in), 大正, 昭和, 平成, 令和,
//   each only within its own days.
// Real calendar dates of the years 1 to 9999 only. `why`, when given, says
// why a text was refused.
bool ParseDate(std::string_view text, DateFields* date, CellRefusal* why = nullptr);

enum class NumberText { Ok, NotANumber, OutOfRange };
// A decimal real with a point: optional sign, exponent; blanks around it
// are ignored; full-width digits, sign and point read as the main window
// reads them. Commas may group the digits before the point in threes
// ("1,200", "1,234.5"); any other comma ("1,20", "12,34,5") is ambiguous
// and refused. No infinities. A nonzero text whose value rounds to 0 or
// beyond the largest double is OutOfRange. `why`, when given, says why.
NumberText ParseNumber(std::string_view text, double* value, CellRefusal* why = nullptr);

}  // namespace tovela::batch
