#pragma once
// CSV as spreadsheets write it: comma or tab separated, fields in double
// quotes may hold separators, quotes ("") and line breaks. LF, CR LF and a
// lone CR (older spreadsheet exports) each end a line.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovela::batch {

// Tab when the first record holds more tabs than commas outside quotes,
// else comma. Looks only at `text`, so a caller bounds the work by what it
// passes in.
char DetectDelimiter(std::string_view text);

enum class CsvError {
    None,
    UnclosedQuote,   // a quoted field ran to the end of the input or past a bound: read as text from its quote
    TextAfterQuote,  // text after a closing quote: the field is read as text from its quote
};

// How far a quoted field may run before its opening quote is taken for a
// stray one: a real cell is never this long, and one stray quote must not
// swallow the rest of a table (nor hold it in memory). The bytes count as
// written between the quotes; the lines are those the field touches.
inline constexpr size_t kQuotedFieldBytes = 1024 * 1024;
inline constexpr int64_t kQuotedFieldLines = 10000;

struct CsvRecord {
    std::vector<std::string_view> fields;  // valid until the next record is read
    int64_t line = 0;                      // line where the record starts, from 1
    CsvError error = CsvError::None;       // the fields still hold every byte
    // The record's bytes when they hold no quote and no CR: the fields are
    // then these bytes cut at each delimiter. Empty for any other record.
    std::string_view text;
};

// Reads records from text in memory or from a stream, holding only the
// records not yet returned and a block ahead: memory depends on the longest
// record, not on the table. A record that needs more input is taken up
// where it stopped, so a long record costs the same through a pipe as from
// a file.
class CsvReader {
public:
    // Fills `buffer` with up to `size` bytes: the count, 0 at the end, -1 on a
    // failure (errno set).
    using Source = std::function<long(char* buffer, size_t size)>;

    CsvReader(std::string_view text, char delimiter);
    explicit CsvReader(Source source, char delimiter = ',');

    // The bytes not yet read as records, at least `size` of them unless the
    // input ends first, however the source hands them on: for detecting the
    // encoding and delimiter.
    std::string_view Peek(size_t size);
    // Drops `size` bytes of what Peek returned (a byte-order mark).
    void Skip(size_t size);
    void SetDelimiter(char delimiter);

    // The next record; false at the end of the input or when the source
    // failed. Empty lines are no records.
    bool Next(CsvRecord* record);
    // Everything the input holds has been read into the reader.
    bool AtEnd() const { return m_atEnd; }
    // The source reported a failure (errno in SourceError()).
    bool Failed() const { return m_sourceError != 0; }
    int SourceError() const { return m_sourceError; }

private:
    enum class Parse { Done, NeedMore, End };
    enum class Phase { FieldStart, Quoted, AfterQuote, Unquoted, FieldEnd };
    // A record read so far; offsets count from m_begin, the record's start.
    struct Pending {
        bool active = false;
        Phase phase = Phase::FieldStart;
        size_t pos = 0;            // the next byte to look at
        size_t fieldStart = 0;     // the field's first byte (its quote when quoted)
        size_t unquotedStart = 0;  // where a quoted field's text starts in m_unquoted
        int64_t line = 0;          // the line at pos
        int64_t fieldLine = 0;     // the line of the field's first byte
        int64_t startLine = 0;
        CsvError error = CsvError::None;
    };
    Parse TryParse(CsvRecord* record);
    // The next record when it is a plain line (no quote, no lone CR), whole
    // in the buffer, as most are: its line end found and its fields cut at
    // once, straight into `record`. False for anything else, before any
    // change.
    bool ReadPlainRecord(CsvRecord* record);
    // Skips empty lines and starts m_pending on the next record: Done, or
    // what TryParse returns when there is none yet.
    Parse StartRecord();
    // The quoted field from m_pending.fieldStart, read on to its closing
    // quote; false when more input is needed.
    bool ReadQuoted(const char* text, size_t end);
    bool ReadAfterQuote(const char* text, size_t end);
    // Hands the record on and moves past it.
    Parse Finish(CsvRecord* record);
    // Reads more; false at the end of the input or on a failure.
    bool Fill(size_t atLeast);

    Source m_source;
    std::string m_buffer;     // the stream's bytes; m_text views it, or the caller's text
    std::string_view m_text;  // m_text[m_begin..m_end) is unread
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_atEnd = false;
    int m_sourceError = 0;
    char m_delimiter;
    std::array<bool, 256> m_endsField{};  // the delimiter, LF and CR, by byte
    int64_t m_line = 1;
    std::string m_unquoted;  // text of quoted fields, with their quotes undone
    struct Span {
        size_t offset;
        size_t length;
        bool unquoted;  // in m_unquoted, else in m_text from m_begin
    };
    std::vector<Span> m_spans;
    Pending m_pending;
    // The first LF, quote and CR from where they were last looked for (no
    // later than m_begin), as indices into m_text; m_end when there is none,
    // kUnknown until looked for. A line before a quote and a lone CR is plain.
    static constexpr size_t kUnknown = SIZE_MAX;
    size_t m_feedAt = kUnknown;
    size_t m_quoteAt = kUnknown;
    size_t m_crAt = kUnknown;
    // `*at`, looked for again from m_begin when unknown or passed.
    size_t NextAt(size_t* at, char c);
};

// Appends `field`, quoted when it holds a comma, a tab, a quote or a line
// break, so that either separator can be told from the first record.
void AppendCsvField(std::string* out, std::string_view field, char delimiter);

// Appends the cells of a record read as `text` (CsvRecord::text: the cells
// are `text` cut at each delimiter), as AppendCsvCells would: the bytes
// themselves unless a cell needs quotes.
void AppendCsvRecordText(std::string* out, std::string_view text, char delimiter);
// Whether a record read as `text` writes back as these very bytes.
bool CsvTextNeedsNoQuotes(std::string_view text, char delimiter);

// Appends `cells` (anything that gives string_views) joined by `delimiter`,
// each quoted where needed; no line end.
template <class Cells>
void AppendCsvCells(std::string* out, const Cells& cells, char delimiter)
{
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) out->push_back(delimiter);
        AppendCsvField(out, std::string_view(cell), delimiter);
        first = false;
    }
}

// One whole line: the cells, then `lineEnd` ("\n" for tovela-batch and the
// kept table, "\r\n" for what a spreadsheet reads back).
template <class Cells>
void AppendCsvLine(std::string* out, const Cells& cells, char delimiter, std::string_view lineEnd)
{
    AppendCsvCells(out, cells, delimiter);
    out->append(lineEnd);
}

}  // namespace tovela::batch
