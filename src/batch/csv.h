#pragma once
// CSV as spreadsheets write it: comma or tab separated, fields in double
// quotes may hold separators, quotes ("") and line breaks; LF or CR LF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovela::batch {

// Tab when the first record holds more tabs than commas outside quotes,
// else comma.
char DetectDelimiter(std::string_view text);

struct CsvRecord {
    std::vector<std::string_view> fields;  // valid until the next record is read
    int64_t line = 0;                      // line where the record starts, from 1
    std::string error;                     // why the record is malformed; "" when fine
};

class CsvReader {
public:
    CsvReader(std::string_view text, char delimiter) : m_text(text), m_delimiter(delimiter) {}
    // The next record; false at the end of the text. Empty lines are no records.
    bool Next(CsvRecord* record);

private:
    std::string_view m_text;
    char m_delimiter;
    size_t m_pos = 0;
    int64_t m_line = 1;
    std::string m_unquoted;  // text of quoted fields, with their quotes undone
    std::vector<std::pair<size_t, size_t>> m_spans;
    std::vector<bool> m_inScratch;
};

// Appends `field`, quoted when it holds a comma, a tab, a quote or a line
// break, so that either separator can be told from the first record.
void AppendCsvField(std::string* out, std::string_view field, char delimiter);

} // namespace tovela::batch
