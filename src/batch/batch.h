#pragma once
// tovela-batch: decay-corrects a table of measurements to a common date with
// the window's calculation core. No toolkit here.
//
// Two ways in: RunBatch streams a whole table (the program), BatchTable
// reads a header and computes single rows (a caller that holds its own
// cells, such as a table window recomputing the row a user edited).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/cell_text.h"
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
    bool byteOrderMark = false;            // --bom; also when the input has one
    std::optional<InputEncoding> encoding; // --encoding: the user's word, not a guess
    int64_t rowMessageLimit = 100;         // row errors printed; the rest are counted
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
};

// One row's added cells, by output column. A row owns its texts: words
// are constants, the limit date and the error message are held here.
struct RowCells {
    struct Cell {
        bool filled = false;
        double value = 0;       // Days and Number cells
        std::string_view text;  // a constant word for Text cells
    };
    std::array<Cell, static_cast<size_t>(OutputColumn::Count)> cells{};
    std::string date;   // below_limit_date when it is a date
    std::string error;  // the error cell
    bool disagrees = false;  // ratio_flag says the measured ratio disagrees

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
    std::string_view AddedName(OutputColumn c, Language l) const;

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

private:
    void AppendCell(std::string* out, const RowCells& cells, OutputColumn c, CellKind kind) const;
    std::string_view Cell(const std::vector<std::string_view>& fields, InputColumn c) const;
    bool Has(InputColumn c) const { return m_index[static_cast<size_t>(c)] >= 0; }
    bool ReadDateCell(const std::vector<std::string_view>& fields, InputColumn c, std::optional<DateFields>* date,
                      BatchMessage* error) const;
    bool ReadNumberCell(const std::vector<std::string_view>& fields, InputColumn c, std::optional<double>* value,
                        BatchMessage* error) const;

    BatchOptions m_opt;
    std::array<int, static_cast<size_t>(InputColumn::Count)> m_index{};
    std::array<std::string, static_cast<size_t>(InputColumn::Count)> m_headerNames;
    size_t m_columnCount = 0;
    std::vector<OutputColumn> m_added;
    std::vector<CellKind> m_addedKinds;
};

// Where a run's results go. `write` returns false when the output failed;
// `progress`, when set, hears the counts every few thousand rows.
struct BatchSinks {
    std::function<bool(std::string_view)> write;
    std::function<void(std::string_view)> message;  // one line, no line break
    std::function<void(int64_t rows, int64_t badRows)> progress;
};

enum ExitStatus {
    kExitOk = 0,         // every row corrected
    kExitBadRows = 1,    // the whole table written, some rows with an error
    kExitStopped = 2,    // usage, a missing column, unreadable input, failed output
};

struct BatchSummary {
    int status = kExitStopped;
    int64_t rows = 0;        // data rows written
    int64_t badRows = 0;     // of which with an error
    bool writeFailed = false;  // `write` returned false: the caller names the output
    int readError = 0;         // errno of a failed read: the caller names the input
};

// Bytes read before the encoding and the delimiter are decided.
inline constexpr size_t kDetectionPrefix = 64 * 1024;

// Streams a table (UTF-8, or code page 932 when its first bytes are not
// UTF-8) from `source` to the sinks, a block at a time.
// `kind`: a file is read on to the end of the prefix before deciding; a
// stream (a pipe, a terminal) decides once a pause follows a whole line.
enum class SourceKind { File, Stream };
BatchSummary RunBatch(CsvReader::Source source, const BatchOptions& options, const BatchSinks& sinks,
                      SourceKind kind = SourceKind::Stream);
// The same for a table already in memory.
BatchSummary RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks);

// A below_limit_date after the last date the tool reads: ">9999-12-31".
inline constexpr std::string_view kAfterLastDateText = ">9999-12-31";

} // namespace tovela::batch
