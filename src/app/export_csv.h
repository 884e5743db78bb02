#pragma once
// The curves of a calculation as CSV for spreadsheets: UTF-8 with a
// byte-order mark, CRLF line ends, numbers with a point in full precision
// (the shortest text that reads back as the same double).
//
// A block of inputs (label, value), an empty line, a header row, then one
// row per sampled point as drawn: days since the release, years since the
// release, the calendar date (ISO 8601), series 1 and series 2 of the chart,
// and the activities in Bq of Cs-137, Cs-134 and both on that day, from the
// release activities of the same calculation.

#include <string>

#include "app/export_record.h"

inline constexpr int kCurveCsvColumns = 8;

std::string FormatCurveCsv(const CalculationRecord& r);
