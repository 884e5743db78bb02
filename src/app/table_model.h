#pragma once
// The table of the 一括計算 window: the input cells as the user gave them,
// and per row the cells tovela-batch's library computes from them. No item
// object per cell: results are kept as numbers and written as text only
// when a view or an output asks.

#include <QAbstractTableModel>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "batch/batch.h"

// Per row, why it could not be read as it is (nullopt: it could), as
// tovela-batch's reader judges it: a quote error, a width that differs
// from the header's, bytes invalid in the table's encoding.
using RowVerdicts = std::vector<std::optional<tovela::batch::BatchMessage>>;

// A range pasted from a spreadsheet (tab-separated) as a header and rows:
// the first row is the header when it names a column of tovela-batch;
// without one, 2, 3 or 4 columns get the header their width implies.
enum class PasteShape { Ok, Empty, NeedsHeader };
// `guessed`, when given, says whether the header came from the width.
PasteShape ReadPastedTable(std::string_view text, std::vector<std::string>* header,
                           std::vector<std::vector<std::string>>* rows, RowVerdicts* verdicts, bool* guessed = nullptr);

// The roles a column's header menu offers, in its order. 不確かさ stands for
// the uncertainty of whichever measured value the table has.
struct ColumnRoleChoice {
    const char* label;
    tovela::batch::InputColumn role;  // Count: carried through as it is
    char key;                         // the item's key in the menu
};
inline constexpr ColumnRoleChoice kColumnRoleChoices[] = {
    {"試料", tovela::batch::InputColumn::Sample, 'S'},     {"測定日", tovela::batch::InputColumn::MeasurementDate, 'M'},
    {"総量", tovela::batch::InputColumn::TotalBq, 'T'},    {"137Cs", tovela::batch::InputColumn::Cs137Bq, '7'},
    {"134Cs", tovela::batch::InputColumn::Cs134Bq, '4'},   {"不確かさ", tovela::batch::InputColumn::UTotalBq, 'U'},
    {"計算日", tovela::batch::InputColumn::CalcDate, 'C'}, {"そのまま", tovela::batch::InputColumn::Count, 'N'},
};

struct ColumnSortKeys;

// Leaves a vector's new numbers unset when whoever grows it writes them all.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class CTableModel : public QAbstractTableModel {
public:
    enum Mark : uint8_t { kMarkNone, kMarkError, kMarkDisagree };
    explicit CTableModel(QObject* parent = nullptr);

    // Replaces the whole table: the header's names and the rows' input
    // cells (rows are padded with empty cells to the header's width, and
    // the header with unnamed columns to the widest row). A row with a
    // verdict is an error row with that reason until the user edits it.
    void SetTable(std::vector<std::string> header, std::vector<std::vector<std::string>> rows,
                  RowVerdicts verdicts = {});
    // Rows added at the end; each row as wide as the header (cut or padded).
    void AppendRows(std::vector<std::vector<std::string>> rows, RowVerdicts verdicts = {});
    void Clear() { SetTable({}, {}); }
    // The role of an input column: chosen from its header's menu, or found
    // from its name. Choosing recomputes every row at once; a new table
    // starts with none chosen.
    void SetColumnRole(int column, tovela::batch::InputColumn role);
    tovela::batch::InputColumn ColumnRole(int column) const;
    // The roles chosen, by input column (nullopt: by its name), to keep
    // with the table and give back to a table read again.
    void SetChosenRoles(std::vector<std::optional<tovela::batch::InputColumn>> roles);
    // The chosen roles as one line to keep beside the table ("2=total_bq;
    // 3=none": column number from 0, the role's English name), and back;
    // what does not fit the table is left out.
    std::string ChosenRolesText() const;
    void SetChosenRolesText(std::string_view text);
    // A headerless paste: its header shows the roles as guessed until one
    // is chosen.
    void SetGuessedHeader(bool guessed);
    // The conditions; nullopt while one of them is invalid: nothing is
    // computed then.
    void SetOptions(std::optional<tovela::batch::BatchOptions> options);

    const std::vector<std::string>& Header() const { return m_header; }
    size_t Rows() const { return m_cells.size(); }
    const std::vector<std::string>& InputRow(size_t row) const { return m_cells[row]; }
    // Why no row can be computed ("" when rows are): a header the batch
    // refuses, or no table yet.
    const std::string& TableError() const { return m_tableError; }
    // The unit the measurement headers name ("" when none, or no table).
    std::string Unit() const { return Computing() ? m_table->Unit() : std::string(); }
    int64_t ErrorRows() const { return m_errorRows; }
    int64_t DisagreeRows() const { return m_disagreeRows; }
    // The reader's verdict on a row, held until the row is edited (null: none).
    const tovela::batch::BatchMessage* RowVerdict(size_t row) const
    {
        return row < m_readVerdicts.size() ? m_readVerdicts[row].get() : nullptr;
    }
    Mark RowMark(size_t row) const { return row < m_results.size() ? m_results[row].mark : kMarkNone; }
    // How a computed cell is known: exactly, or only as a bound.
    tovela::batch::Bound CellBound(size_t row, int column) const;

    // A column's name and a cell as tovela-batch writes them (no quoting).
    std::string ColumnName(int column) const;
    std::string CellText(size_t row, int column) const;

    // Tab-separated text with the header row: the given source rows and
    // columns, in that order; lines end in CR LF as spreadsheets copy them.
    std::string FormatTsv(const std::vector<int>& rows, const std::vector<int>& columns) const;
    // The given rows as tovela-batch writes them with the window's options:
    // comma-separated, a byte-order mark and CR LF for spreadsheets.
    std::string FormatCsv(const std::vector<int>& rows) const;
    // Every row, in the table's own order.
    std::string FormatCsv() const;
    // The input cells only, header first: the table as it is kept.
    std::string FormatInputCsv() const;

    // What each row's cell of `column` sorts by (table_sort.cpp).
    void ReadSortKeys(int column, ColumnSortKeys* keys) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    // The columns tovela-batch can add, each with its bit in a row's mask.
    static constexpr size_t kMaxAddedColumns = static_cast<size_t>(tovela::batch::OutputColumn::Count);
    static_assert(kMaxAddedColumns <= 64, "a row's mask is built in one 64-bit word");
    // What few rows have: an error or a limit date, a censored cell, cells
    // known only as bounds (a value below a detection limit went in).
    struct RowExtra {
        std::string text;      // the error message, or the limit date
        std::string censored;  // the censored cell (--nd-as)
        struct BoundCell {
            uint32_t added;
            tovela::batch::Bound bound;
            double upper;
        };
        std::vector<BoundCell> bounds;
    };
    // One row's computed cells: the numbers live in m_values, the words are
    // indexes into m_words (0: none). Small, as a table has many rows.
    struct RowResult {
        std::bitset<kMaxAddedColumns> filled;  // bit i: added column i has a cell
        Mark mark = kMarkNone;
        uint8_t flagWord = 0;             // ratio_flag's word
        uint8_t limitWord = 0;            // below_limit_date's word when not a date
        uint8_t checkWord = 0;            // total_check's word
        std::unique_ptr<RowExtra> extra;  // null for most rows
        const std::string& Text() const { return extra ? extra->text : kNoText; }
    };
    static const std::string kNoText;
    // The index of a word of the library's in m_words, added when new.
    uint8_t WordIndex(std::string_view word);
    // The row's extra part, made when it needs one.
    static RowExtra& Extra(RowResult* result);

    // Reads the header with the options; every row computed anew.
    void Recompute();
    void ComputeRow(size_t row);
    // The row's computed cells back in the library's form.
    void FillCells(size_t row, tovela::batch::RowCells* cells) const;
    bool Computing() const { return m_table.has_value(); }
    int AddedCount() const { return Computing() ? static_cast<int>(m_table->AddedColumns().size()) : 0; }
    void CountMarks();
    // headerData of an input column: its name, and its role when chosen or guessed.
    QVariant InputHeaderData(int section, int role) const;
    // The header and the given rows, every column, each line as tovela-batch
    // writes it; `start` goes first (a byte-order mark).
    std::string FormatRows(const std::vector<int>& rows, char delimiter, std::string_view start) const;

    std::vector<std::string> m_header;
    std::vector<std::optional<tovela::batch::InputColumn>> m_roles;  // by input column
    bool m_guessedHeader = false;
    std::vector<std::vector<std::string>> m_cells;
    // By row: the reader's verdict, kept until the row is edited.
    std::vector<std::shared_ptr<const tovela::batch::BatchMessage>> m_readVerdicts;
    std::optional<tovela::batch::BatchOptions> m_options;
    std::optional<tovela::batch::BatchTable> m_table;  // set while rows can be computed
    tovela::batch::DecayCache m_cache;
    std::vector<RowResult> m_results;
    // row * AddedCount() + added column; every slot written by ComputeRow,
    // so none is zeroed first.
    std::vector<double, DefaultInitAllocator<double>> m_values;
    // The words computed cells hold (constants of the library); 0 is "".
    std::vector<std::string_view> m_words{std::string_view()};
    // The added columns whose cells are words: by index, and which word.
    std::vector<std::pair<uint32_t, tovela::batch::OutputColumn>> m_wordCells;
    std::string m_tableError;
    int64_t m_errorRows = 0;
    int64_t m_disagreeRows = 0;
    mutable tovela::batch::RowCells m_scratch;
    mutable std::vector<std::string_view> m_fieldViews;
};
