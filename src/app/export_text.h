#pragma once
// Plain texts about a calculation: the clipboard text, and the lines the
// clipboard text, the CSV file and the report share.

#include <string>
#include <utility>
#include <vector>

#include "app/export_record.h"

// The shortest decimal text that reads back as exactly `value` ("0.1",
// "1e-300"); kUndefinedValueText for NaN and infinities.
std::string ShortestText(double value);
// A date row of the window as entered: "2011-03-12 12:00:00".
std::string DateFieldsText(const DateFields& d);
// Day number to an ISO 8601 date ("2011-03-12"); "" outside years 0..9999.
std::string IsoDateOfDayNumber(double dayNumber);

// The inputs of a calculation as label and value, in the window's order.
std::vector<std::pair<std::string, std::string>> InputRows(const CalculationRecord& r);
// Which half-lives the model uses, and where they come from.
std::string HalfLifeText();
// The model in one line.
std::string ModelText();

// Inputs, the three result texts exactly as shown, the half-lives; lines end
// with a line feed.
std::string FormatClipboardText(const CalculationRecord& r);
