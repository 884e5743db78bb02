// The row writing: the added cells as text, and a whole output line (the
// input cells in their places, the added cells, the cells beyond the header).
#include "batch/batch.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "calc/calculation.h"

namespace tovela::batch {

void BatchTable::AppendCell(std::string* out, const RowCells& cells, OutputColumn c) const
{
    AppendCell(out, cells, c, KindOf(c));
}

void BatchTable::AppendCell(std::string* out, const RowCells& cells, OutputColumn c, CellKind kind) const
{
    const RowCells::Cell& cell = cells[c];
    if (!cell.filled) return;
    const auto number = [&](double v) {
        if (m_opt.precision == Precision::Full) AppendShortest(out, v);
        else AppendFixed(out, v, kind == CellKind::Days ? 2 : 4);
    };
    switch (kind) {
    case CellKind::Days:
    case CellKind::Number:
        switch (cell.bound) {
        case Bound::Exact: number(cell.value); break;
        case Bound::Below:
            out->push_back('<');
            number(cell.value);
            break;
        case Bound::NotDetected: out->append("ND"); break;
        case Bound::Range:
            number(cell.value);
            out->append(kRangeDash);
            number(cell.upper);
            break;
        case Bound::AtLeast:
            number(cell.value);
            out->append(kRangeDash).append("ND");
            break;
        }
        break;
    case CellKind::Text:
        if (c == OutputColumn::Error) out->append(cells.error);
        else if (c == OutputColumn::Censored) out->append(cells.censored);
        else if (c == OutputColumn::BelowLimitDate && !cells.date.empty()) out->append(cells.date);
        else out->append(cell.text);
        break;
    }
}

void BatchTable::AppendHeaderCells(std::string* out, char delimiter) const
{
    for (OutputColumn c : m_added) {
        out->push_back(delimiter);
        AppendCsvField(out, AddedName(c, m_opt.headers), delimiter);
    }
}

void BatchTable::AppendRowCells(std::string* out, const RowCells& cells, char delimiter) const
{
    AppendRowCells(out, {}, cells, delimiter, false);
}

void BatchTable::AppendRowCells(std::string* out, std::string_view lead, const RowCells& cells, char delimiter,
                                bool lineEnd) const
{
    // The cells gather here and join the output in one piece: a row's
    // numbers are most of what the tool writes.
    char row[2048];
    char* p = row;
    // Room for every number cell and the line end: only texts and bounds
    // go out before (AppendOtherCell).
    constexpr size_t kCellsRoom = static_cast<size_t>(OutputColumn::Count) * (1 + kFixedTextMax) + 1;
    static_assert(kCellsRoom + 1024 <= sizeof row);
    if (lead.size() > sizeof row - kCellsRoom) {
        out->append(lead);
    } else if (!lead.empty()) {  // memcpy takes no null pointer, even for nothing
        std::memcpy(p, lead.data(), lead.size());
        p += lead.size();
    }
    size_t count = m_added.size();  // once: the writes below may alias it for the compiler
    const OutputColumn* added = m_added.data();
    const int* fixed = m_addedDecimals.data();
    // The error cell, last, is empty on every good row: its delimiter alone.
    const bool noError = count > 0 && added[count - 1] == OutputColumn::Error && cells.error.empty();
    count -= noError ? 1 : 0;
    for (size_t i = 0; i < count; ++i) {
        const RowCells::Cell& cell = cells[added[i]];
        const int decimals = fixed[i];
        *p++ = delimiter;
        char* end =
            decimals != 0 && cell.filled && cell.bound == Bound::Exact ? WriteFixed(p, cell.value, decimals) : nullptr;
        p = end ? end : AppendOtherCell(out, row, p, cells, i, delimiter);
    }
    if (noError) *p++ = delimiter;
    if (lineEnd) *p++ = '\n';
    out->append(row, static_cast<size_t>(p - row));
}

char* BatchTable::AppendOtherCell(std::string* out, char* row, char* p, const RowCells& cells, size_t i,
                                  char delimiter) const
{
    const OutputColumn c = m_added[i];
    if (c == OutputColumn::Error || c == OutputColumn::Censored) {
        // Only messages and header names can hold a separator or a quote.
        const std::string& text = c == OutputColumn::Error ? cells.error : cells.censored;
        if (text.empty()) return p;
        out->append(row, static_cast<size_t>(p - row));
        AppendCsvField(out, text, delimiter);
        return row;
    }
    if (!cells[c].filled) return p;
    out->append(row, static_cast<size_t>(p - row));
    AppendCell(out, cells, c, m_addedKinds[i]);
    return row;
}

void BatchTable::AppendLine(std::string* out, const std::vector<std::string_view>& fields, std::string_view text,
                            const RowCells& cells, char delimiter) const
{
    if (!text.empty() && fields.size() == m_columnCount && CsvTextNeedsNoQuotes(text, delimiter)) {
        AppendRowCells(out, text, cells, delimiter, true);  // most lines
        return;
    }
    // The header's columns (a short row's missing cells empty), the added
    // cells, then the cells beyond the header, so every column stays in place.
    const std::span<const std::string_view> all(fields);
    const size_t inHeader = std::min(fields.size(), m_columnCount);
    if (!text.empty() && fields.size() <= m_columnCount) AppendCsvRecordText(out, text, delimiter);
    else AppendCsvCells(out, all.first(inHeader), delimiter);
    if (inHeader < m_columnCount) out->append(m_columnCount - std::max<size_t>(inHeader, 1), delimiter);
    AppendRowCells(out, cells, delimiter);
    if (fields.size() > m_columnCount) {
        out->push_back(delimiter);
        AppendCsvCells(out, all.subspan(m_columnCount), delimiter);
    }
    out->push_back('\n');
}

}  // namespace tovela::batch
