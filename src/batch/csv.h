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
    UnclosedQuote,   // a quoted field runs to the end of the input
    TextAfterQuote,  // text between a closing quote and the next separator
};

struct CsvRecord {
    std::vector<std::string_view> fields;  // valid until the next record is read
    int64_t line = 0;                      // line where the record starts, from 1
    CsvError error = CsvError::None;       // the fields still hold every byte
};

// Reads records from text in memory or from a stream, holding only the
// records not yet returned and a block ahead: memory depends on the longest
// record, not on the table.
class CsvReader {
public:
    // Fills `buffer` with up to `size` bytes: the count, 0 at the end, -1 on a
    // failure (errno set).
    using Source = std::function<long(char* buffer, size_t size)>;

    CsvReader(std::string_view text, char delimiter);
    explicit CsvReader(Source source, char delimiter = ',');

    // The bytes not yet read as records, at least `size` of them unless the
    // input ends first or a read falls short (a pipe pausing) after a whole
    // line: for detecting the encoding and delimiter.
    std::string_view Peek(size_t size);
    // Drops `size` bytes of what Peek returned (a byte-order mark).
    void Skip(size_t size);
    void SetDelimiter(char delimiter);
    // A file never pauses: a read that falls short is its end, so Peek reads
    // on. A pipe or a terminal may pause, and Peek then hands on what came.
    void SetSourcePauses(bool pauses) { m_sourcePauses = pauses; }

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
    Parse TryParse(CsvRecord* record);
    // Reads more; false at the end of the input or on a failure.
    bool Fill(size_t atLeast);

    Source m_source;
    std::string m_buffer;  // the stream's bytes; m_text views it, or the caller's text
    std::string_view m_text;  // m_text[m_begin..m_end) is unread
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_atEnd = false;
    bool m_sourcePauses = true;
    bool m_shortRead = false;  // the last read brought less than it had room for
    int m_sourceError = 0;
    char m_delimiter;
    std::array<bool, 256> m_endsField{};  // the delimiter, LF and CR, by byte
    int64_t m_line = 1;
    std::string m_unquoted;  // text of quoted fields, with their quotes undone
    struct Span {
        size_t offset;
        size_t length;
        bool unquoted;  // in m_unquoted, else in m_text
    };
    std::vector<Span> m_spans;
};

// Appends `field`, quoted when it holds a comma, a tab, a quote or a line
// break, so that either separator can be told from the first record.
void AppendCsvField(std::string* out, std::string_view field, char delimiter);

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

} // namespace tovela::batch
