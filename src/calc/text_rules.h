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

// The main window's rule for a number typed in full-width mode (a Japanese
// input method types digits, sign, point and blank as their full-width
// forms): those read as the ASCII ones, every other character as it is.
// UTF-8 in and out.
std::string HalfWidthNumberText(std::string_view utf8);

// Every full-width ASCII form (U+FF01..U+FF5E) and the ideographic space as
// its ASCII character: for matching words and names, never for numbers.
std::string FoldWidth(std::string_view utf8);

// Days of `month` (1..12) in the proleptic Gregorian `year`.
int DaysInMonth(int year, int month);

// "2011-03-12": four-digit year, zero-padded month and day.
std::string IsoDateText(const DateFields& date);

// A real as the input fields show it: 15 significant digits ("%.15g"), so
// that a value typed with up to 15 digits reads back as typed.
std::string FieldRealText(double value);

}  // namespace tovela
