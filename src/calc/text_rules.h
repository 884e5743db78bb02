#pragma once
// Small rules about texts and the calendar that every reader and writer in
// the program shares: one definition each.

#include <string>
#include <string_view>

#include "calc/day_number.h"

namespace tovela {

// Without blanks (spaces and tabs) at either end.
std::string_view Trim(std::string_view s);

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days of `month` (1..12) in the proleptic Gregorian `year`.
int DaysInMonth(int year, int month);

// "2011-03-12": four-digit year, zero-padded month and day.
std::string IsoDateText(const DateFields& date);

// A real as the input fields show it: 15 significant digits ("%.15g"), so
// that a value typed with up to 15 digits reads back as typed.
std::string FieldRealText(double value);

} // namespace tovela
