/*
 * Orders the table model's rows by one column without changing the model. ReadSortKeys reads each
 * cell of the column once into a CellSortKey: a rank, plus a number, a date key or an index into
 * collation keys. CTableSortProxy keeps m_toSource, the shown order, and m_fromSource, its
 * inverse. Order rebuilds both from those keys, and Resort wraps Order in a layout change that
 * carries persistent indexes along. Connect relays the source's resets, edits, header changes,
 * inserts and removals, mapping them to shown rows and sorting again while a column is sorted.
 */
#include "app/table_sort.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "app/table_model.h"
#include "batch/cell_text.h"
#include "batch/columns.h"

using namespace tovela::batch;

namespace {

enum class ColumnKind { Text, Number, Date };

// yyyymmddhhmmss: exact in a double, ordered as the calendar is.
double DateKey(const DateFields& d)
{
    // Each field takes two decimal digits below the next, so the key orders as the calendar does.
    // A key stays below 10^14, within the 2^53 that a double holds exactly.
    return ((((d.year * 100.0 + d.month) * 100.0 + d.day) * 100.0 + d.hour) * 100.0 + d.minute) * 100.0 + d.second;
}

ColumnKind KindOfInput(const std::string& name)
{
    // Count is what FindInputColumn gives an unrecognised name, so unknown columns sort as text.
    switch (FindInputColumn(name)) {
    case InputColumn::Sample:
    case InputColumn::Count: return ColumnKind::Text;
    case InputColumn::MeasurementDate:
    case InputColumn::ReleaseDate:
    case InputColumn::CalcDate: return ColumnKind::Date;
    default: return ColumnKind::Number;
    }
}

}  // namespace

bool InputHoldsNumbers(const std::string& name) { return KindOfInput(name) == ColumnKind::Number; }

bool ValueLess(const ColumnSortKeys& column, const CellSortKey& a, const CellSortKey& b)
{
    // Only two value keys are compared; otherwise this returns false, so stable_sort keeps errors
    // and empty cells in table order.
    if (a.rank != b.rank || a.rank != CellSortKey::kValue) return false;
    // A number or date goes before a text: when a is not text and b is, this is true.
    if (a.text != b.text) return b.text;
    if (!a.text) return a.number < b.number;
    return column.collated[static_cast<size_t>(a.collated)].compare(column.collated[static_cast<size_t>(b.collated)]) <
           0;
}

void CTableModel::ReadSortKeys(int column, ColumnSortKeys* out) const
{
    // Every row starts as kEmpty, so a column out of range yields all-empty keys and an empty
    // collation list.
    out->keys.assign(m_cells.size(), CellSortKey{});
    out->collated.clear();
    if (column < 0 || column >= columnCount()) return;
    const size_t c = static_cast<size_t>(column);
    const bool input = c < m_header.size();
    const size_t added = input ? 0 : c - m_header.size();
    // Added columns count as numbers unless their kind is text.
    ColumnKind kind = input ? KindOfInput(m_header[c]) : ColumnKind::Number;
    if (!input && KindOf(m_table->AddedColumns()[added]) == CellKind::Text) kind = ColumnKind::Text;
    QCollator collator{QLocale()};
    // Numeric mode orders digit runs by value, so "2" comes before "10".
    collator.setNumericMode(true);
    std::string text;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        CellSortKey& key = out->keys[r];
        if (!input && kind == ColumnKind::Number) {
            // Computed numbers are read as they were computed, not from text.
            if (m_results[r].filled.test(added)) {
                key.rank = CellSortKey::kValue;
                // m_values is laid out row by row: with 3 added columns, row 2's added column 1 is
                // at index 2 × 3 + 1 = 7.
                key.number = m_values[r * m_table->AddedColumns().size() + added];
            } else {
                // A cell with no value is an error only if its row is marked as one; otherwise it
                // is empty.
                key.rank = m_results[r].mark == kMarkError ? CellSortKey::kError : CellSortKey::kEmpty;
            }
            continue;
        }
        // Added text columns are read through CellText, which formats the cell.
        if (!input) text = CellText(r, column);
        const std::string_view cell = input ? std::string_view(m_cells[r][c]) : std::string_view(text);
        // Cells holding nothing but spaces and tabs stay kEmpty.
        if (cell.find_first_not_of(" \t") == std::string_view::npos) continue;
        DateFields date{};
        double number = 0;
        // The rank is set to kValue first; the branch below may change it to kError.
        key.rank = CellSortKey::kValue;
        // No text is both a number and a date, so a number column asks for
        // its numbers first: a refused date costs its refusal's words.
        if (kind == ColumnKind::Number && ParseNumber(cell, &number) == NumberText::Ok) {
            key.number = number;
        } else if (kind != ColumnKind::Text && ParseDate(cell, &date)) {
            key.number = DateKey(date);
        } else if (kind != ColumnKind::Text) {
            key.rank = CellSortKey::kError;  // not what the column holds
        } else if (ParseDate(cell, &date)) {
            key.number = DateKey(date);  // a limit date among the limit's words
        } else {
            key.text = true;
            // The key stores an index, and the collation key itself goes into the shared list.
            key.collated = static_cast<int32_t>(out->collated.size());
            out->collated.push_back(
                collator.sortKey(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()))));
        }
    }
}

void CTableSortProxy::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    // Removes every connection from the old source to this proxy before connecting the new one.
    if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) Connect(source);
    Order();
    endResetModel();
}

void CTableSortProxy::Connect(QAbstractItemModel* source)
{
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The new order is computed while the views still treat the proxy as being reset.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        Order();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // While a column is sorted, any edit re-sorts every row, since the edited cell may change
        // its place.
        if (m_column >= 0) return Resort();
        emit dataChanged(mapFromSource(from), mapFromSource(to));
    });
    connect(source, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        // Column headers pass unchanged; a row header change is sent for each row's shown
        // position.
        if (o == Qt::Horizontal) return emit headerDataChanged(o, first, last);
        for (int r = first; r <= last; ++r) {
            const int shown = m_fromSource[static_cast<size_t>(r)];
            emit headerDataChanged(o, shown, shown);
        }
    });
    // New rows come where the table has them, or last while sorted; then
    // they take their place.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // While sorted, new rows are first announced at the end; unsorted, at the same position as
        // in the table.
        const int at = m_column >= 0 ? rowCount() : first;
        beginInsertRows({}, at, at + last - first);
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        const int n = last - first + 1;
        const int at = m_column >= 0 ? static_cast<int>(m_toSource.size()) : first;
        // Existing entries at or after `first` move down by n. For example, [2,0,1] with one row
        // inserted at 1 becomes [3,0,2], then [3,0,2,1] when sorted.
        for (int& row : m_toSource)
            if (row >= first) row += n;
        std::vector<int> added(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) added[static_cast<size_t>(i)] = first + i;
        m_toSource.insert(m_toSource.begin() + at, added.begin(), added.end());
        m_fromSource.resize(m_toSource.size());
        // The inverse is rebuilt whole, since every shown position may now point elsewhere.
        for (size_t i = 0; i < m_toSource.size(); ++i)
            m_fromSource[static_cast<size_t>(m_toSource[i])] = static_cast<int>(i);
        endInsertRows();
        // The appended rows then move to their sorted places through a layout change.
        if (m_column >= 0) Resort();
    });
    // Rows go one at a time from the window; a range shown apart resets.
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        // The removed source rows must sit side by side in the shown order: rows 3 to 4 shown at 7
        // and 8 qualify. Any other arrangement is announced as a reset.
        const int low = m_fromSource[static_cast<size_t>(first)];
        bool together = true;
        for (int r = first; r <= last; ++r)
            together = together && m_fromSource[static_cast<size_t>(r)] == low + (r - first);
        // rowsRemoved reads this to close the same kind of change it opened.
        m_removing = together ? 1 : 2;
        if (together) beginRemoveRows({}, low, low + last - first);
        else beginResetModel();
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        const int n = last - first + 1;
        std::vector<int> kept;
        kept.reserve(m_toSource.size());
        for (int row : m_toSource) {
            if (row >= first && row <= last) continue;
            // Removed rows are dropped, and rows below them move up by n.
            kept.push_back(row > last ? row - n : row);
        }
        m_toSource = std::move(kept);
        m_fromSource.assign(m_toSource.size(), 0);
        for (size_t i = 0; i < m_toSource.size(); ++i)
            m_fromSource[static_cast<size_t>(m_toSource[i])] = static_cast<int>(i);
        if (m_removing == 1) endRemoveRows();
        else endResetModel();
        m_removing = 0;
    });
}

void CTableSortProxy::Order()
{
    // Order starts from the identity, the table's own order.
    const size_t rows = sourceModel() ? static_cast<size_t>(sourceModel()->rowCount()) : 0;
    m_toSource.resize(rows);
    for (size_t i = 0; i < rows; ++i) m_toSource[i] = static_cast<int>(i);
    // A negative or out-of-range column leaves the identity. The source must be a CTableModel,
    // since its keys are read through a static_cast.
    if (m_column >= 0 && m_column < columnCount()) {
        ColumnSortKeys keys;
        static_cast<const CTableModel*>(sourceModel())->ReadSortKeys(m_column, &keys);
        const bool down = m_order == Qt::DescendingOrder;
        // Errors and empty cells last in both directions.
        std::stable_sort(m_toSource.begin(), m_toSource.end(), [&](int a, int b) {
            const CellSortKey& ka = keys.keys[static_cast<size_t>(a)];
            const CellSortKey& kb = keys.keys[static_cast<size_t>(b)];
            // Ranks are compared before the direction is applied, so kValue, then kError, then
            // kEmpty holds in both directions.
            if (ka.rank != kb.rank) return ka.rank < kb.rank;
            // Descending order only swaps the arguments to ValueLess, so the sort stays stable.
            return down ? ValueLess(keys, kb, ka) : ValueLess(keys, ka, kb);
        });
    }
    m_fromSource.resize(rows);
    // m_fromSource is filled as the inverse of m_toSource.
    for (size_t i = 0; i < rows; ++i) m_fromSource[static_cast<size_t>(m_toSource[i])] = static_cast<int>(i);
}

void CTableSortProxy::Resort()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection and the current cell, are saved as source indexes
    // before Order. Mapping them back afterwards keeps each one on its table row.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(before.size());
    for (const QModelIndex& i : before) sources.append(mapToSource(i));
    Order();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : sources) after.append(mapFromSource(i));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CTableSortProxy::sort(int column, Qt::SortOrder order)
{
    // Only the column and direction are stored; a negative column returns the rows to table order.
    m_column = column;
    m_order = order;
    Resort();
}

QModelIndex CTableSortProxy::index(int row, int column, const QModelIndex& parent) const
{
    // The model is flat, so any valid parent or out-of-range cell gives an invalid index.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
    return createIndex(row, column);
}

int CTableSortProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_toSource.size());
}

int CTableSortProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex CTableSortProxy::mapToSource(const QModelIndex& proxy) const
{
    // An index past the permutation maps to an invalid index rather than to a table row.
    if (!proxy.isValid() || !sourceModel() || static_cast<size_t>(proxy.row()) >= m_toSource.size()) return {};
    return sourceModel()->index(m_toSource[static_cast<size_t>(proxy.row())], proxy.column());
}

QModelIndex CTableSortProxy::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid() || static_cast<size_t>(source.row()) >= m_fromSource.size()) return {};
    return index(m_fromSource[static_cast<size_t>(source.row())], source.column());
}
