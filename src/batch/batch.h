#pragma once
// tovela-batch: decay-corrects a table of measurements to a common date with
// the window's calculation core. No toolkit here.
//
// Two ways in: RunBatch streams a whole table (the program), BatchTable
// reads a header and computes single rows (a caller that holds its own
// cells, such as a table window recomputing the row a user edited). Both
// read tables with TableReader (batch/table_reader.h).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/cell_text.h"
#include "batch/censored.h"
#include "batch/columns.h"
#include "batch/csv.h"
#include "batch/decay_cache.h"
#include "batch/encoding.h"
#include "calc/day_number.h"

namespace tovela::batch {

enum class Language { English, Japanese };
enum class Precision {
    Window,  // 4 decimals (days 2), byte for byte the window's numbers
    Full,    // shortest text that reads back as the same double
};

// --nd-as: a value below a detection limit written as a plain number, for
// a spreadsheet that computes further.
enum class NdAs { Limit, Half, Zero };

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
    Language headers = Language::English;   // added column names and cell words
    Language messages = Language::English;  // standard error
    bool byteOrderMark = false;             // --bom; also when the input has one
    std::optional<InputEncoding> encoding;  // --encoding: the user's word, not a guess
    int64_t rowMessageLimit = 100;          // row errors printed; the rest are counted
    std::optional<NdAs> ndAs;               // --nd-as; otherwise bounds are written as bounds
    // --column ROLE=NAME and --date-column NAME: the header cell NAME has
    // the role, whatever its name says (InputColumn::Count: none).
    std::vector<std::pair<InputColumn, std::string>> columnRoles;
    // The same by position (the table window's header menu), applied last.
    std::vector<std::pair<InputColumn, size_t>> columnRolesAt;
    bool listColumns = false;  // --columns: the roles found, instead of the table
};

// A failure in both languages: the error cell speaks the headers'
// language, standard error the locale's.
struct BatchMessage {
    std::string english;
    std::string japanese;
    std::string_view In(Language l) const { return l == Language::Japanese ? japanese : english; }
};

// One row's inputs, read and checked, defaults filled in.
struct RowInputs {
    DateFields measure{};
    DateFields release{};
    DateFields calc{};
    ReleaseRatio ratio{};
    bool nuclides = false;  // cs137_bq and cs134_bq, else total_bq
    double total = 0;
    double measured137 = 0;
    double measured134 = 0;
    std::optional<double> uTotal, u137, u134;
    // How each measured value was written. A censored one holds its limit
    // above (0 when ND names none), or its substitute under --nd-as.
    Measured::Kind kindTotal = Measured::Kind::Detected;
    Measured::Kind kind137 = Measured::Kind::Detected;
    Measured::Kind kind134 = Measured::Kind::Detected;
    // Each value's upper bound (a detected one is its own), for the decisions.
    double upper137 = 0, upper134 = 0, upperTotal = 0;
    // A total written beside both nuclides, checked against their sum
    // within half a unit in the last written digit of each of the three.
    std::optional<Measured> statedTotal;
    double totalTolerance = 0;
    bool Censored() const
    {
        return kindTotal != Measured::Kind::Detected || kind137 != Measured::Kind::Detected ||
               kind134 != Measured::Kind::Detected;
    }
};

// What a computed cell is known to be. The decay correction is linear with
// positive factors, so a bound of an input gives the same bound of a result.
enum class Bound : uint8_t {
    Exact,        // value
    Below,        // in [0, value]: "<value"
    NotDetected,  // in [0, an unknown limit]: "ND"
    Range,        // in [value, upper]: "value–upper" (a total of a detected and a censored nuclide)
    AtLeast,      // in [value, an unknown limit]: "value–ND"
};

// One row's added cells, by output column. A row owns its texts: words
// are constants, the limit date and the error message are held here.
struct RowCells {
    struct Cell {
        bool filled = false;    // else the other members mean nothing
        double value = 0;       // Days and Number cells
        std::string_view text;  // a constant word for Text cells
        Bound bound = Bound::Exact;
        double upper = 0;  // a Range's upper bound
    };
    std::array<Cell, static_cast<size_t>(OutputColumn::Count)> cells{};
    std::string date;        // below_limit_date when it is a date
    std::string error;       // the error cell
    std::string censored;    // the censored cell: the inputs --nd-as substituted
    bool disagrees = false;  // ratio_flag or total_check says a check disagrees

    // Every cell empty. Only `filled` is reset: a cell that is not filled
    // says nothing, and whoever fills one writes the whole cell.
    void ClearCells()
    {
#pragma GCC unroll 32
        for (Cell& c : cells) c.filled = false;
    }
    Cell& operator[](OutputColumn c) { return cells[static_cast<size_t>(c)]; }
    const Cell& operator[](OutputColumn c) const { return cells[static_cast<size_t>(c)]; }
};

// One table's shape: where its known input columns sit and which columns it
// adds. The header and every row are written from AddedColumns().
class BatchTable {
public:
    explicit BatchTable(const BatchOptions& options) : m_opt(options) {}

    // Reads the header row; false with the reason when no row of this table
    // could be computed (a missing or doubled column, no release date...).
    bool ReadHeader(const std::vector<std::string_view>& header, BatchMessage* stop);

    // The output columns this table adds, in order (error last).
    const std::vector<OutputColumn>& AddedColumns() const { return m_added; }
    size_t InputColumnCount() const { return m_columnCount; }
    // An added column's name, with the table's unit for an activity.
    std::string AddedName(OutputColumn c, Language l) const;
    // The unit the measurement headers name ("" when none).
    const std::string& Unit() const { return m_unit; }
    // The role the header's column `i` was given (Count: none).
    InputColumn RoleAt(size_t i) const;
    // One line per input column: its header, the role it was given, the unit.
    std::string DescribeColumns(const std::vector<std::string_view>& header, Language l) const;

    // Reads and checks one row's cells (as many as the header has).
    bool ReadRow(const std::vector<std::string_view>& fields, RowInputs* inputs, BatchMessage* error) const;
    // Computes the added cells of a row ReadRow accepted; the error cell
    // stays empty.
    void ComputeRow(const RowInputs& inputs, DecayCache* cache, RowCells* cells) const;
    // The cells of a row that failed: every computed cell empty, the error
    // cell in the headers' language.
    void ErrorRow(const BatchMessage& error, RowCells* cells) const;

    // One cell as text, with the table's precision and words (no quoting).
    void AppendCell(std::string* out, const RowCells& cells, OutputColumn c) const;
    // The added header names and the added cells of a row, each preceded by
    // the delimiter, quoted where needed.
    void AppendHeaderCells(std::string* out, char delimiter) const;
    void AppendRowCells(std::string* out, const RowCells& cells, char delimiter) const;
    // A whole output line: the input cells under the header's columns, the
    // added cells, then any cells beyond the header's count, so that nothing
    // is lost and every column stays in place. `text`: the bytes the fields
    // were cut from at each delimiter (TableRecord::text), or empty.
    void AppendLine(std::string* out, const std::vector<std::string_view>& fields, std::string_view text,
                    const RowCells& cells, char delimiter) const;

private:
    void AppendCell(std::string* out, const RowCells& cells, OutputColumn c, CellKind kind) const;
    // The added cells after `lead` and before a line end, when asked, so
    // that a plain line joins the output in one piece.
    void AppendRowCells(std::string* out, std::string_view lead, const RowCells& cells, char delimiter,
                        bool lineEnd) const;
    // The added cell `i` when WriteFixed does not write it: what `row`
    // gathered up to `p` goes out first unless the cell is empty. Returns
    // where the gathering goes on. Apart, so that the loop over the cells
    // stays small.
    [[gnu::noinline]] char* AppendOtherCell(std::string* out, char* row, char* p, const RowCells& cells, size_t i,
                                            char delimiter) const;
    std::string_view Cell(const std::vector<std::string_view>& fields, InputColumn c) const;
    bool Has(InputColumn c) const { return m_index[static_cast<size_t>(c)] >= 0; }
    bool ReadDateCell(const std::vector<std::string_view>& fields, InputColumn c, std::optional<DateFields>* date,
                      BatchMessage* error) const;
    bool ReadNumberCell(const std::vector<std::string_view>& fields, InputColumn c, std::optional<double>* value,
                        BatchMessage* error) const;
    bool ReadMeasuredCell(const std::vector<std::string_view>& fields, InputColumn c, std::optional<Measured>* value,
                          BatchMessage* error) const;
    // The roles of the header cells, --column choices applied.
    bool AssignRoles(const std::vector<std::string_view>& header, BatchMessage* stop);
    bool ReadUnits(const std::vector<std::string_view>& header, BatchMessage* stop);
    // A measured value as the computation takes it; false when --nd-as has
    // nothing to put for it.
    bool Substitute(const Measured& m, InputColumn c, double* value, BatchMessage* error) const;
    // Bounds of the activity cells and the checks a censored row cannot make.
    void MarkBounds(const RowInputs& in, const DecayFactors& f, RowCells* cells) const;
    void FillTotalCheck(const RowInputs& in, RowCells* cells) const;
    void FillCensoredNames(const RowInputs& in, RowCells* cells) const;
    // The added columns a header with these inputs asks for.
    void ChooseAddedColumns(bool nuclides);
    // below_limit_date of a computed row.
    void FillLimitDate(const DecayResult& r, double tm, double dRelease, RowCells* cells) const;
    // below_limit_date as the row's bounds allow it.
    void FillBelowLimit(const RowInputs& in, const DecayFactors& f, const DecayResult& r, double tm, double dRelease,
                        RowCells* cells) const;
    void FillUncertainties(const RowInputs& in, const DecayFactors& f, double uRatio, RowCells* cells) const;
    void FillRatioCheck(const RowInputs& in, const DecayResult& r, double uRatio, RowCells* cells) const;
    // ReadRow's steps, in the order a row's errors are told. A column the
    // table lacks is not looked at: most tables lack most of them.
    bool ReadDates(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const;
    bool ReadRatio(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const;
    bool ReadMeasurement(const std::vector<std::string_view>& fields, RowInputs* in, BatchMessage* error) const;
    static bool CheckUncertainty(const RowInputs& in, BatchMessage* error);

    BatchOptions m_opt;
    std::array<int, static_cast<size_t>(InputColumn::Count)> m_index{};
    std::array<std::string, static_cast<size_t>(InputColumn::Count)> m_headerNames;
    size_t m_columnCount = 0;
    std::vector<OutputColumn> m_added;
    std::vector<CellKind> m_addedKinds;
    // By added column: the decimals its exact numbers take under the
    // window's precision (2 or 4), else 0.
    std::vector<int> m_addedDecimals;
    // The added columns after the twelve every computed row fills.
    std::vector<OutputColumn> m_mayStayEmpty;
    std::string m_unit;
    bool m_totalChecked = false;  // a total beside both nuclides
};

// Where a run's results go. `write` returns false when the output failed;
// `progress`, when set, hears the counts every few thousand rows.
struct BatchSinks {
    std::function<bool(std::string_view)> write;
    std::function<void(std::string_view)> message;  // one line, no line break
    std::function<void(int64_t rows, int64_t badRows)> progress;
};

enum ExitStatus {
    kExitOk = 0,       // every row corrected
    kExitBadRows = 1,  // the whole table written, some rows with an error
    kExitStopped = 2,  // usage, a missing column, unreadable input, failed output
};

struct BatchSummary {
    int status = kExitStopped;
    int64_t rows = 0;          // data rows written
    int64_t badRows = 0;       // of which with an error
    bool writeFailed = false;  // `write` returned false: the caller names the output
    int readError = 0;         // errno of a failed read: the caller names the input
};

// Bytes read before the encoding and the delimiter are decided, from a
// file and from a pipe alike; output starts only after them.
inline constexpr size_t kDetectionPrefix = 64 * 1024;

// Streams a table (UTF-8, or code page 932: see DetectEncoding, or as
// `options.encoding` says) from `source` to the sinks, a block at a time.
BatchSummary RunBatch(CsvReader::Source source, const BatchOptions& options, const BatchSinks& sinks);
// The same for a table already in memory.
BatchSummary RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks);

// Between the bounds of a total of a detected and a censored nuclide:
// "12.0000–16.3000" (an en dash, which no number holds).
inline constexpr std::string_view kRangeDash = "\u2013";

// A below_limit_date after the last date the tool reads: ">9999-12-31".
inline constexpr std::string_view kAfterLastDateText = ">9999-12-31";

}  // namespace tovela::batch
