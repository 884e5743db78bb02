#pragma once
// The one reader of a table, for tovela-batch's run and for the table
// window: records in UTF-8, each with its verdict. The encoding and the
// delimiter are decided on the same first bytes however the input arrives,
// and a line that is blank (every cell empty or white space) is no record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"
#include "batch/csv.h"
#include "batch/encoding.h"

namespace tovela::batch {

struct TableRecord {
    // The cells in UTF-8; a record whose bytes are not valid in the table's
    // encoding, or that holds UTF-8 text in a table guessed to be Shift-JIS,
    // keeps every cell byte for byte as it came.
    std::vector<std::string_view> fields;
    // The bytes the cells were cut from at each delimiter, when they are the
    // cells as they came (CsvRecord::text); empty otherwise.
    std::string_view text;
    int64_t line = 0;                   // where the record starts, from 1
    CsvError quote = CsvError::None;    // a quote error, also told in `error`
    bool badBytes = false;              // an encoding error, told in `error`
    std::optional<BatchMessage> error;  // the verdict: why this row cannot be read as it is
};

class TableReader {
public:
    // `encoding`: the user's choice, else the first bytes decide.
    // `delimiter`: 0 to detect it from the first record.
    TableReader(std::string_view text, std::optional<InputEncoding> encoding, char delimiter = 0);
    TableReader(CsvReader::Source source, std::optional<InputEncoding> encoding, char delimiter = 0);

    // Reads the first bytes (64 KiB, or the whole input when it is shorter)
    // and decides. False when the source failed (Failed()), or with the
    // reason in `stop` when the input is UTF-16 or valid in neither encoding.
    bool Start(BatchMessage* stop);
    bool ByteOrderMark() const { return m_byteOrderMark; }
    char Delimiter() const { return m_delimiter; }
    InputEncoding Encoding() const { return m_encoding; }

    // The next record that is not blank; false at the end or on a failure.
    bool Next(TableRecord* record);
    // From now on a record whose width differs from `columns` (the header's)
    // gets that verdict, when it has no other.
    void SetColumns(size_t columns) { m_columns = columns; }

    bool Failed() const { return m_csv.Failed(); }
    int SourceError() const { return m_csv.SourceError(); }

private:
    // False with the verdict in `why` when the record's bytes do not fit the
    // table's encoding.
    // The fields of a record kept as they came are moved, not copied.
    bool Decode(CsvRecord* record, TableRecord* out, BatchMessage* why);

    CsvReader m_csv;
    std::optional<InputEncoding> m_chosen;
    InputEncoding m_encoding = InputEncoding::Utf8;
    bool m_guessed = false;  // decided from the first bytes, not chosen
    char m_delimiter;
    bool m_byteOrderMark = false;
    std::optional<size_t> m_columns;
    CsvRecord m_record;
    std::vector<std::string> m_converted;  // cells converted from code page 932
    BatchMessage m_why;                    // kept from record to record: a good record builds no message
};

// The verdict on a row of `fields` cells under a header of `columns`.
std::optional<BatchMessage> WidthVerdict(size_t fields, size_t columns);

// A whole table in memory as cells, for a caller that keeps and edits them.
struct TableRecords {
    std::vector<std::vector<std::string>> records;      // the header row first, when there is one
    std::vector<std::optional<BatchMessage>> verdicts;  // by record; widths not yet judged
};
bool ReadTableRecords(std::string_view bytes, char delimiter, TableRecords* table, BatchMessage* stop);
// Gives each record from `first` on without a verdict the width verdict
// against `columns`.
void JudgeWidths(TableRecords* table, size_t first, size_t columns);
// Takes the first record away as the header (the table must have one); the
// rows after it are judged against its width.
std::vector<std::string> TakeHeader(TableRecords* table);

}  // namespace tovela::batch
