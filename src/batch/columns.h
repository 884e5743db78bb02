#pragma once
// Column names of the tables: English names are fixed (scripts rely on
// them); Japanese names are accepted on input and offered on output.

#include <span>
#include <string>
#include <string_view>

namespace tovela::batch {

enum class InputColumn {
    Sample,
    MeasurementDate,
    TotalBq,
    Cs137Bq,
    Cs134Bq,
    ReleaseDate,
    Ratio137,
    Ratio134,
    CalcDate,
    UTotalBq,
    UCs137Bq,
    UCs134Bq,
    Count
};

enum class OutputColumn {
    DaysToMeasurement,
    DaysToCalc,
    Ratio134Measurement,
    Ratio134Calc,
    Cs137Measured,
    Cs134Measured,
    Cs137Release,
    Cs134Release,
    TotalRelease,
    Cs137Calc,
    Cs134Calc,
    TotalCalc,
    // With Cs-137 and Cs-134 measured separately.
    Ratio134Observed,
    Ratio134Predicted,
    RatioDifference,
    RatioReleaseImplied,
    RatioFlag,
    // With a total beside both nuclides: the total against their sum.
    TotalCheck,
    // With --limit.
    BelowLimitDate,
    // With uncertainty columns in the input.
    UCs137Measured,
    UCs134Measured,
    UCs137Release,
    UCs134Release,
    UTotalRelease,
    UCs137Calc,
    UCs134Calc,
    UTotalCalc,
    URatio134Observed,
    // With --nd-as: the inputs below a detection limit that were substituted.
    Censored,
    Error,
    Count
};

struct ColumnName {
    std::string_view english;
    std::string_view japanese;
};

// When a table gets an output column, and how its cells are written.
enum class ColumnGroup {
    Always,
    Nuclides,             // cs137_bq and cs134_bq in the input
    Limit,                // --limit given
    Uncertainty,          // an uncertainty column in the input
    UncertaintyNuclides,  // both of the above two groups
    TotalCheck,           // cs137_bq, cs134_bq and total_bq in the input
    NdAs,                 // --nd-as given
};
enum class CellKind {
    Days,    // 2 decimals, or the shortest text
    Number,  // 4 decimals, or the shortest text
    Text,    // a word, a date or a message
};

ColumnName NameOf(InputColumn c);
ColumnName NameOf(OutputColumn c);
ColumnGroup GroupOf(OutputColumn c);
CellKind KindOf(OutputColumn c);
// Whether the column holds an activity, which carries the table's unit.
bool IsActivity(OutputColumn c);

// What a header cell names: a role from the table of names labs use
// (LabNamesOf), and the unit it writes ("Cs-137 [Bq/L]"). Matching ignores
// letter case, full-width forms, blanks, "-", "_", "." and the unit.
struct HeaderMatch {
    InputColumn column = InputColumn::Count;  // Count: no role
    std::string_view unit;                    // "" when the header names none
    bool samplingDate = false;                // 採取日: a date, not the measurement's
};
HeaderMatch MatchHeader(std::string_view header);

// The input column a header cell names (MatchHeader's role), or Count when
// it names none.
InputColumn FindInputColumn(std::string_view header);

// The names a column is known by, the program's own two first.
std::span<const std::string_view> LabNamesOf(InputColumn c);

// The key a header is matched by: full-width forms folded, ASCII letters in
// lower case, blanks, "-", "_", "." and a trailing unit left out.
std::string HeaderKey(std::string_view header);

}  // namespace tovela::batch
