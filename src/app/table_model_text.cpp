// The table as text: column names, cells, and the rows for copying, CSV and the kept table.
#include "app/table_model.h"

#include "batch/csv.h"

using namespace tovela::batch;

// Columns below the header's size are input columns and return their names as stored. Later
// columns index the table's added columns: with 3 names in the header, column 4 is added column 1,
// named by m_table from the options' header setting. A negative column or one past the added
// columns gives an empty string.
std::string CTableModel::ColumnName(int column) const
{
    if (column < 0) return {};
    const size_t c = static_cast<size_t>(column);
    if (c < m_header.size()) return m_header[c];
    const int added = column - static_cast<int>(m_header.size());
    if (added >= AddedCount()) return {};
    const OutputColumn oc = m_table->AddedColumns()[static_cast<size_t>(added)];
    return std::string(m_table->AddedName(oc, m_options->headers));
}

// Input cells come straight from m_cells. An added cell is rebuilt on each call, so reading a
// whole column this way refills the row once per cell.
std::string CTableModel::CellText(size_t row, int column) const
{
    if (row >= m_cells.size() || column < 0) return {};
    const size_t c = static_cast<size_t>(column);
    if (c < m_header.size()) return m_cells[row][c];
    const int added = column - static_cast<int>(m_header.size());
    if (added >= AddedCount()) return {};
    // AppendCell reads the row from m_scratch, so the row must be filled first; m_scratch is
    // shared by every method that formats rows.
    FillCells(row, &m_scratch);
    std::string out;
    m_table->AppendCell(&out, m_scratch, m_table->AddedColumns()[static_cast<size_t>(added)]);
    return out;
}

// Tab-separated text of the given rows and columns, with a header line first and CRLF line ends.
std::string CTableModel::FormatTsv(const std::vector<int>& rows, const std::vector<int>& columns) const
{
    // A list as long as columnCount() goes through FormatRows, which writes every column in table
    // order with nothing in front.
    if (columns.size() == static_cast<size_t>(columnCount())) return FormatRows(rows, '\t', "");
    std::string out;
    // One vector is reused for the header and for every row, each cell cleared before it is
    // written.
    std::vector<std::string> cells(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) cells[i] = ColumnName(columns[i]);
    AppendCsvLine(&out, cells, '\t', "\r\n");
    const int inputs = static_cast<int>(m_header.size());
    for (int r : rows) {
        // Row numbers outside the table are skipped and write no line.
        if (r < 0 || static_cast<size_t>(r) >= m_cells.size()) continue;
        FillCells(static_cast<size_t>(r), &m_scratch);
        for (size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            std::string& cell = cells[i];
            cell.clear();
            // A column past the added columns stays an empty cell, keeping the line's cell count.
            if (c < inputs) cell = m_cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            else if (c - inputs < AddedCount())
                m_table->AppendCell(&cell, m_scratch, m_table->AddedColumns()[static_cast<size_t>(c - inputs)]);
        }
        AppendCsvLine(&out, cells, '\t', "\r\n");
    }
    return out;
}

// Writes `start`, then the header line, then one line per valid row. Each line holds the input
// cells and, only while Computing(), the computed cells that m_table appends from m_scratch.
std::string CTableModel::FormatRows(const std::vector<int>& rows, char delimiter, std::string_view start) const
{
    std::string out(start);
    // A guess of 160 bytes a row, to avoid regrowing the string for long tables.
    out.reserve(rows.size() * 160);
    AppendCsvCells(&out, m_header, delimiter);
    if (Computing()) m_table->AppendHeaderCells(&out, delimiter);
    out.append("\r\n");
    for (int r : rows) {
        if (r < 0 || static_cast<size_t>(r) >= m_cells.size()) continue;
        AppendCsvCells(&out, m_cells[static_cast<size_t>(r)], delimiter);
        if (Computing()) {
            FillCells(static_cast<size_t>(r), &m_scratch);
            m_table->AppendRowCells(&out, m_scratch, delimiter);
        }
        out.append("\r\n");
    }
    return out;
}

// Comma-separated, led by the same byte-order mark that FormatInputCsv writes.
std::string CTableModel::FormatCsv(const std::vector<int>& rows) const { return FormatRows(rows, ',', "\xEF\xBB\xBF"); }

std::string CTableModel::FormatCsv() const
{
    // Every row, in the table's own order rather than the order shown.
    std::vector<int> rows(m_cells.size());
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<int>(r);
    return FormatCsv(rows);
}

// Only the input columns, with LF line ends and no computed columns. A table with no header gives
// an empty string, whatever rows it holds.
std::string CTableModel::FormatInputCsv() const
{
    std::string out;
    if (m_header.empty()) return out;
    // The byte-order mark fixes the reading as UTF-8: cells with stray bytes
    // come back as they went, where guessing the encoding could refuse them.
    out = "\xEF\xBB\xBF";
    AppendCsvLine(&out, m_header, ',', "\n");
    for (const auto& r : m_cells) AppendCsvLine(&out, r, ',', "\n");
    return out;
}
