/*
 * Reads a whole table from bytes into rows of UTF-8 cells. A UTF-8 byte-order mark is stripped and
 * settles the encoding as UTF-8; otherwise DetectEncoding judges the first kDetectionPrefix bytes.
 * A zero delimiter is detected from the same prefix, then CsvReader cuts records and each cell is
 * converted from code page 932 or checked as UTF-8.
 */
#include "batch/table_text.h"

#include "batch/encoding.h"
#include "platform/system/system.h"

namespace tovela::batch {

bool ReadTableText(std::string_view bytes, char delimiter, TableText* table, BatchMessage* stop)
{
    *table = TableText{};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        table->byteOrderMark = true;
    }
    InputEncoding encoding = InputEncoding::Utf8;
    if (!table->byteOrderMark) {
        const std::string_view prefix = bytes.substr(0, kDetectionPrefix);
        // The second argument tells DetectEncoding whether the prefix is the whole input, so a
        // short input is judged to its end.
        const EncodingGuess guess = DetectEncoding(prefix, prefix.size() == bytes.size());
        if (guess.encoding == InputEncoding::Neither) {
            const std::string line = std::to_string(guess.badLine);
            *stop = {"line " + line + ": the input is neither UTF-8 nor Shift-JIS (code page 932)",
                     line + " 行目: 入力が UTF-8 でも Shift-JIS (コードページ 932) でもありません"};
            return false;
        }
        encoding = guess.encoding;
    }
    if (delimiter == 0) delimiter = DetectDelimiter(bytes.substr(0, kDetectionPrefix));
    CsvReader reader(bytes, delimiter);
    CsvRecord record;
    std::string converted;
    while (reader.Next(&record)) {
        std::vector<std::string> cells;
        cells.reserve(record.fields.size());
        bool bad = false;
        for (std::string_view f : record.fields) {
            if (encoding == InputEncoding::Cp932) {
                if (!tovela::sys::Cp932ToUtf8Exact(f, &converted)) {
                    bad = true;
                    // An inexact conversion still keeps the cell as far as it converts; the row is
                    // only counted in badRows.
                    converted = tovela::sys::Cp932ToUtf8(f);
                }
                cells.emplace_back(converted);
            } else {
                if (!tovela::sys::IsValidUtf8(f)) bad = true;
                // An invalid UTF-8 cell is kept byte for byte.
                cells.emplace_back(f);
            }
        }
        if (bad) ++table->badRows;
        table->records.push_back(std::move(cells));
    }
    return true;
}

} // namespace tovela::batch
