#pragma once
// A whole table held in memory as cells, read as tovela-batch reads its
// input: for a caller that keeps and edits the cells itself.

#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"

namespace tovela::batch {

struct TableText {
    std::vector<std::vector<std::string>> records;  // UTF-8 cells, the header row first when there is one
    bool byteOrderMark = false;                     // the input began with one
    int64_t badRows = 0;  // records whose bytes were valid in neither encoding (kept as far as they convert)
};

// Byte-order mark, encoding (UTF-8 or code page 932) and delimiter decided
// as tovela-batch decides them; `delimiter` 0 detects, else it is used.
// False with the reason when nothing can be read (neither encoding).
bool ReadTableText(std::string_view bytes, char delimiter, TableText* table, BatchMessage* stop);

} // namespace tovela::batch
