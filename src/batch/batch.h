#pragma once
// tovela-batch: decay-corrects a table of measurements to a common date with
// the window's calculation core. No toolkit here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calc/day_number.h"

namespace tovela::batch {

enum class Language { English, Japanese };
enum class Precision {
    Window,  // 4 decimals (days 2), byte for byte the window's numbers
    Full,    // shortest text that reads back as the same double
};

struct ReleaseRatio {
    double part137;
    double part134;
};

// Defaults for what a row leaves out, and what to add.
struct BatchOptions {
    std::optional<DateFields> release;
    std::optional<ReleaseRatio> ratio;
    DateFields calcDate{};  // --to, or today
    std::optional<double> limit;
    double tolerancePercent = 20.0;
    Precision precision = Precision::Window;
    Language headers = Language::English;  // added column names and cell words
    Language messages = Language::English; // standard error
};

// Where the results go. `write` returns false when the output failed.
struct BatchSinks {
    std::function<bool(std::string_view)> write;
    std::function<void(std::string_view)> message;  // one line, no line break
};

enum ExitStatus {
    kExitOk = 0,         // every row corrected
    kExitBadRows = 1,    // the whole table written, some rows with an error
    kExitStopped = 2,    // usage, a missing column, unreadable input, failed output
};

// Reads the whole table (UTF-8, or code page 932 when not UTF-8) and writes
// the corrected one. Returns the exit status.
int RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks);

// "2011-03-12" or "2011/3/12", optionally followed by a time
// (" 14:46" or "T14:46:00"), which is kept but never used. Real calendar
// dates of the years 1 to 9999 only.
bool ParseDate(std::string_view text, DateFields* date);
// A decimal real with a point: optional sign, exponent; blanks around it
// are ignored. No thousands separators, no infinities.
bool ParseNumber(std::string_view text, double* value);

} // namespace tovela::batch
