#pragma once
// Column names of the tables: English names are fixed (scripts rely on
// them); Japanese names are accepted on input and offered on output.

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

// The input column a header cell names (English names in any letter case,
// blanks around the name ignored), or Count when it names none.
InputColumn FindInputColumn(std::string_view header);

} // namespace tovela::batch
