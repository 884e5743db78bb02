// The table window's model: the pasted or read table, and its rows computed as tovela-batch computes them.
#include "app/table_model.h"

#include <algorithm>
#include <stdexcept>

#include "batch/table_reader.h"

using namespace tovela::batch;

namespace {

// Shown as the table error by Recompute when the header is empty, so the window can say why no row
// is computed.
constexpr std::string_view kNoTableText = "表がありません: 貼り付けるか、CSV ファイルを開いてください";

// resize both pads a short row with empty cells and cuts a longer one. SetTable only pads, since
// its width is already the widest row; AppendRows can cut.
void PadTo(std::vector<std::string>* row, size_t width) { row->resize(width); }

// Held by pointer: most rows have no verdict, and then cost a null pointer
// instead of two empty strings.
void AddVerdicts(RowVerdicts&& verdicts, size_t rows, std::vector<std::shared_ptr<const BatchMessage>>* to)
{
    // The verdicts may be fewer than the rows (the empty default) or more. Resizing leaves exactly
    // one entry per row, with missing ones nullopt, so m_readVerdicts stays index-aligned with
    // m_cells.
    verdicts.resize(rows);
    to->reserve(to->size() + rows);
    // A present verdict's message is moved into a shared const object. An absent one becomes null,
    // which RowVerdict reports as no verdict.
    for (auto& v : verdicts) to->push_back(v ? std::make_shared<const BatchMessage>(std::move(*v)) : nullptr);
}

// The header a headerless paste gets from its width, or empty.
std::vector<std::string> HeaderForShape(size_t columns)
{
    // Each name is the column's Japanese name, so the guessed header goes through the same name
    // matching as a typed one.
    const auto ja = [](InputColumn c) { return std::string(NameOf(c).japanese); };
    // A width of 2 gives measurement date and total, 3 adds the sample first, and 4 gives sample,
    // date, 137Cs and 134Cs. Any other width gives an empty header, which ReadPastedTable turns
    // into NeedsHeader.
    switch (columns) {
    case 2: return {ja(InputColumn::MeasurementDate), ja(InputColumn::TotalBq)};
    case 3: return {ja(InputColumn::Sample), ja(InputColumn::MeasurementDate), ja(InputColumn::TotalBq)};
    case 4:
        return {ja(InputColumn::Sample), ja(InputColumn::MeasurementDate), ja(InputColumn::Cs137Bq),
                ja(InputColumn::Cs134Bq)};
    default: return {};
    }
}

// The window's words for a header the table refuses: a sheet with only a
// sampling date is told how to choose its date column here, where
// tovela-batch names its option.
std::string HeaderErrorText(const BatchTable& table, const std::vector<std::string>& header, const BatchMessage& stop)
{
    // When some column already holds the measurement-date role, the library's own message stands.
    for (size_t i = 0; i < header.size(); ++i) {
        if (table.RoleAt(i) == InputColumn::MeasurementDate) return stop.japanese;
    }
    for (const std::string& h : header) {
        // Otherwise the first header that matches as a sampling date gets the text telling the
        // user to choose the measurement date from that column's header menu.
        if (!MatchHeader(h).samplingDate) continue;
        return "測定日の列がありません: 「" + h +
               "」は採取の日付で、測定日ではありません。測定日として使うには、その列の見出しを右クリックして"
               "「測定日」を選んでください";
    }
    // With no sampling-date header either, the library's message is used.
    return stop.japanese;
}

}  // namespace

PasteShape ReadPastedTable(std::string_view text, std::vector<std::string>* header,
                           std::vector<std::vector<std::string>>* rows, RowVerdicts* verdicts, bool* guessed)
{
    // Reset first, so an Empty or NeedsHeader return still leaves `guessed` false.
    if (guessed) *guessed = false;
    TableRecords table;
    BatchMessage stop;
    // A failed read and a paste with no records both count as Empty. The header, rows and verdicts
    // are then left untouched.
    if (!ReadTableRecords(text, '\t', &table, &stop) || table.records.empty()) return PasteShape::Empty;
    auto& records = table.records;
    const auto names = [](const std::string& c) { return FindInputColumn(c) != InputColumn::Count; };
    // One cell of the first record naming a known column is enough to take that record as the
    // header.
    if (std::any_of(records.front().begin(), records.front().end(), names)) {
        *header = TakeHeader(&table);
    } else {
        // The shape comes from the widest record, so a single long row changes the header guessed
        // for all of them.
        size_t width = 0;
        for (const auto& r : records) width = std::max(width, r.size());
        *header = HeaderForShape(width);
        if (header->empty()) return PasteShape::NeedsHeader;
        // No record was taken as the header, so the records are judged from index 0 against the
        // guessed header's width.
        JudgeWidths(&table, 0, header->size());
        if (guessed) *guessed = true;
    }
    *rows = std::move(records);
    *verdicts = std::move(table.verdicts);
    // Rows and verdicts leave together, so they stay index-aligned when handed to SetTable.
    return PasteShape::Ok;
}

// The empty text that RowResult::Text returns for rows without an extra part. Being static,
// references to it stay valid.
const std::string CTableModel::kNoText;

CTableModel::CTableModel(QObject* parent) : QAbstractTableModel(parent) {}

uint8_t CTableModel::WordIndex(std::string_view word)
{
    // Index 0 is kept for the empty word, so an empty word needs no search.
    if (word.empty()) return 0;
    for (size_t i = 1; i < m_words.size(); ++i) {
        if (m_words[i] == word) return static_cast<uint8_t>(i);
    }
    // The library's words are a handful of constants: never near the end.
    if (m_words.size() > UINT8_MAX) throw std::length_error("table words");
    // m_words keeps views, not copies: the word's bytes must outlive every result that indexes it.
    m_words.push_back(word);
    return static_cast<uint8_t>(m_words.size() - 1);
}

CTableModel::RowExtra& CTableModel::Extra(RowResult* result)
{
    if (!result->extra) result->extra = std::make_unique<RowExtra>();
    return *result->extra;
}

void CTableModel::SetTable(std::vector<std::string> header, std::vector<std::vector<std::string>> rows,
                           RowVerdicts verdicts)
{
    // The reset brackets the whole swap, so views drop every index into the old table.
    beginResetModel();
    // A 3-name header with a 5-cell row gives a width of 5. The header gets two empty names, and
    // shorter rows get empty cells.
    size_t width = header.size();
    for (const auto& r : rows) width = std::max(width, r.size());
    header.resize(width);
    for (auto& r : rows) PadTo(&r, width);
    m_header = std::move(header);
    m_cells = std::move(rows);
    // Roles chosen for the old table are dropped, and the header is no longer marked as guessed.
    m_roles.assign(m_header.size(), std::nullopt);
    m_guessedHeader = false;
    // Cleared here because AddVerdicts appends.
    m_readVerdicts.clear();
    AddVerdicts(std::move(verdicts), m_cells.size(), &m_readVerdicts);
    Recompute();
    endResetModel();
}

void CTableModel::AppendRows(std::vector<std::vector<std::string>> rows, RowVerdicts verdicts)
{
    // Returning early avoids a beginInsertRows range whose last row is before its first.
    if (rows.empty()) return;
    const size_t first = m_cells.size();
    // Qt's range is inclusive: appending 3 rows to 10 announces rows 10 to 12.
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + rows.size() - 1));
    // Verdicts are appended before ComputeRow reads m_readVerdicts[i] for the new rows.
    AddVerdicts(std::move(verdicts), rows.size(), &m_readVerdicts);
    for (auto& r : rows) {
        PadTo(&r, m_header.size());
        m_cells.push_back(std::move(r));
    }
    // Results and value slots grow before computing, because ComputeRow writes at row *
    // AddedCount.
    m_results.resize(m_cells.size());
    m_values.resize(m_cells.size() * static_cast<size_t>(AddedCount()));
    // Only the new rows are computed; earlier results are kept, though the marks are counted again
    // over all rows.
    for (size_t i = first; i < m_cells.size(); ++i) ComputeRow(i);
    CountMarks();
    endInsertRows();
}

void CTableModel::SetOptions(std::optional<BatchOptions> options)
{
    beginResetModel();
    m_options = std::move(options);
    Recompute();
    endResetModel();
}

void CTableModel::Recompute()
{
    m_table.reset();
    m_tableError.clear();
    m_results.clear();
    m_results.resize(m_cells.size());
    // The word list restarts at the empty word. Indexes in old results would not match it, but
    // every row is recomputed below.
    m_words.assign(1, std::string_view());
    m_values.clear();
    // An empty header gives the no-table text. With nullopt options, the error stays empty and
    // m_table stays unset, so nothing is computed.
    if (m_header.empty()) {
        m_tableError = kNoTableText;
    } else if (m_options) {
        BatchOptions options = *m_options;
        // Chosen roles go into a copy as (role, column) pairs, so m_options keeps only the
        // window's own conditions.
        for (size_t i = 0; i < m_roles.size(); ++i) {
            if (m_roles[i]) options.columnRolesAt.emplace_back(*m_roles[i], i);
        }
        BatchTable table(options);
        m_fieldViews.assign(m_header.begin(), m_header.end());
        BatchMessage stop;
        // On success the table moves into m_table and Computing becomes true. On failure,
        // HeaderErrorText asks the same table which roles it found.
        if (table.ReadHeader(m_fieldViews, &stop)) m_table.emplace(std::move(table));
        else m_tableError = HeaderErrorText(table, m_header, stop);
    }
    m_wordCells.clear();
    // AddedCount is 0 without a table, so m_table is only dereferenced when it is set.
    for (size_t i = 0; i < static_cast<size_t>(AddedCount()); ++i) {
        const OutputColumn c = m_table->AddedColumns()[i];
        // Only these columns hold words. Listing them lets ComputeRow intern their text and skip
        // every other cell's.
        if (c == OutputColumn::RatioFlag || c == OutputColumn::BelowLimitDate || c == OutputColumn::TotalCheck)
            m_wordCells.emplace_back(static_cast<uint32_t>(i), c);
    }
    // There is one slot per row and added column. ComputeRow writes each one, which is why the
    // allocator leaves them unset.
    m_values.resize(m_cells.size() * static_cast<size_t>(AddedCount()));
    for (size_t i = 0; i < m_cells.size(); ++i) ComputeRow(i);
    CountMarks();
}

void CTableModel::ComputeRow(size_t row)
{
    RowResult& result = m_results[row];
    // Resetting drops the old mark, words and extra part, so a row whose error is gone loses it.
    result = RowResult{};
    if (!Computing()) return;
    const std::vector<std::string>& cells = m_cells[row];
    m_fieldViews.assign(cells.begin(), cells.end());
    RowInputs inputs;
    BatchMessage error;
    RowCells& out = m_scratch;
    // A held verdict wins: the row becomes an error row with the reader's reason, and its cells
    // are not read. Otherwise a failed read gives the row its own error. m_scratch is reused
    // across rows.
    if (const auto& verdict = m_readVerdicts[row]) m_table->ErrorRow(*verdict, &out);
    else if (m_table->ReadRow(m_fieldViews, &inputs, &error)) m_table->ComputeRow(inputs, &m_cache, &out);
    else m_table->ErrorRow(error, &out);

    const auto& added = m_table->AddedColumns();
    // Row r's numbers start at r times the added count. With 5 added columns, row 2 uses slots 10
    // to 14.
    double* values = m_values.data() + row * added.size();
    // The numbers and the mask first, in one plain pass; the few cells with
    // a word or a bound after it.
    uint64_t filled = 0;
    bool bounded = false;
    for (size_t i = 0; i < added.size(); ++i) {
        const RowCells::Cell& c = out[added[i]];
        // An unfilled cell still writes 0.0, keeping the every-slot-written rule.
        values[i] = c.filled ? c.value : 0.0;
        // Bit i marks added column i. The static_assert keeps i below 64.
        filled |= uint64_t{c.filled} << i;
        // Most rows have no bound, and then the bounds pass below is skipped.
        bounded |= c.filled && c.bound != Bound::Exact;
    }
    result.filled = std::bitset<kMaxAddedColumns>(filled);
    for (const auto& [i, word] : m_wordCells) {
        // An unfilled word cell leaves its index 0, the empty word.
        if (!((filled >> i) & 1)) continue;
        const uint8_t index = WordIndex(out[added[i]].text);
        if (word == OutputColumn::RatioFlag) result.flagWord = index;
        else if (word == OutputColumn::BelowLimitDate) result.limitWord = index;
        else result.checkWord = index;
    }
    for (size_t i = 0; bounded && i < added.size(); ++i) {
        const RowCells::Cell& c = out[added[i]];
        if (c.filled && c.bound != Bound::Exact)
            Extra(&result).bounds.push_back({static_cast<uint32_t>(i), c.bound, c.upper});
    }
    // Extra allocates only for rows that have something to keep.
    if (!out.censored.empty()) Extra(&result).censored = out.censored;
    // An error row keeps its message as its text, and its date and disagreement are ignored.
    // Otherwise the text is the limit date, if any.
    if (!out.error.empty()) {
        result.mark = kMarkError;
        Extra(&result).text = out.error;
    } else {
        if (!out.date.empty()) Extra(&result).text = out.date;
        if (out.disagrees) result.mark = kMarkDisagree;
    }
}

void CTableModel::FillCells(size_t row, RowCells* cells) const
{
    // Every cell is cleared first, so columns that are not added or not filled come back empty.
    for (auto& c : cells->cells) c = {};
    cells->date.clear();
    cells->error.clear();
    // With no table, or a row past the results, the caller gets cleared cells.
    if (!Computing() || row >= m_results.size()) return;
    const RowResult& result = m_results[row];
    const auto& added = m_table->AddedColumns();
    const double* values = m_values.data() + row * added.size();
    for (size_t i = 0; i < added.size(); ++i) {
        if (!result.filled.test(i)) continue;
        RowCells::Cell& c = (*cells)[added[i]];
        c.filled = true;
        c.value = values[i];
        // The stored indexes are turned back into the words they point to in m_words.
        if (added[i] == OutputColumn::RatioFlag) c.text = m_words[result.flagWord];
        if (added[i] == OutputColumn::BelowLimitDate) c.text = m_words[result.limitWord];
        if (added[i] == OutputColumn::TotalCheck) c.text = m_words[result.checkWord];
    }
    cells->censored.clear();
    if (result.extra) {
        for (const RowExtra::BoundCell& b : result.extra->bounds) {
            // b.added counts among the added columns and is mapped back to its OutputColumn here.
            RowCells::Cell& c = (*cells)[added[b.added]];
            c.bound = b.bound;
            c.upper = b.upper;
        }
        cells->censored = result.extra->censored;
    }
    // The mark decides whether the stored text is an error message or a date.
    if (result.mark == kMarkError) cells->error = result.Text();
    else cells->date = result.Text();
}

Bound CTableModel::CellBound(size_t row, int column) const
{
    // Added columns follow the input ones: with a 4-column header, view column 6 is added column
    // 2.
    const int added = column - static_cast<int>(m_header.size());
    // Input columns, out-of-range rows and rows without an extra part are all Exact.
    if (row >= m_results.size() || added < 0 || added >= AddedCount() || !m_results[row].extra) return Bound::Exact;
    for (const RowExtra::BoundCell& b : m_results[row].extra->bounds) {
        if (b.added == static_cast<uint32_t>(added)) return b.bound;
    }
    return Bound::Exact;
}

void CTableModel::CountMarks()
{
    // Both counts are rebuilt from scratch over every row, so callers run this after any change to
    // the results.
    m_errorRows = 0;
    m_disagreeRows = 0;
    for (const RowResult& r : m_results) {
        m_errorRows += r.mark == kMarkError;
        m_disagreeRows += r.mark == kMarkDisagree;
    }
}
