#include "app/table_sort.h"

#include <QCollator>
#include <QLocale>

#include "app/table_model.h"
#include "batch/cell_text.h"
#include "batch/columns.h"
#include "platform/ui/qt_text.h"

using namespace tovela::batch;

namespace {

enum class ColumnKind { Text, Number, Date };

// yyyymmddhhmmss: exact in a double, ordered as the calendar is.
double DateKey(const DateFields& d)
{
    return ((((d.year * 100.0 + d.month) * 100.0 + d.day) * 100.0 + d.hour) * 100.0 + d.minute) * 100.0 + d.second;
}

ColumnKind KindOfInput(const std::string& name)
{
    switch (FindInputColumn(name)) {
    case InputColumn::Sample:
    case InputColumn::Count:
        return ColumnKind::Text;
    case InputColumn::MeasurementDate:
    case InputColumn::ReleaseDate:
    case InputColumn::CalcDate:
        return ColumnKind::Date;
    default:
        return ColumnKind::Number;
    }
}

} // namespace

bool InputHoldsNumbers(const std::string& name) { return KindOfInput(name) == ColumnKind::Number; }

bool ValueLess(const ColumnSortKeys& column, const CellSortKey& a, const CellSortKey& b)
{
    if (a.rank != b.rank || a.rank != CellSortKey::kValue) return false;
    if (a.text != b.text) return b.text;
    if (!a.text) return a.number < b.number;
    return column.collated[static_cast<size_t>(a.collated)].compare(column.collated[static_cast<size_t>(b.collated)]) < 0;
}

void CTableModel::ReadSortKeys(int column, ColumnSortKeys* out) const
{
    out->keys.assign(m_cells.size(), CellSortKey{});
    out->collated.clear();
    if (column < 0 || column >= columnCount()) return;
    const size_t c = static_cast<size_t>(column);
    const bool input = c < m_header.size();
    const size_t added = input ? 0 : c - m_header.size();
    ColumnKind kind = input ? KindOfInput(m_header[c]) : ColumnKind::Number;
    if (!input && KindOf(m_table->AddedColumns()[added]) == CellKind::Text) kind = ColumnKind::Text;
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    std::string text;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        CellSortKey& key = out->keys[r];
        if (!input && kind == ColumnKind::Number) {
            // Computed numbers are read as they were computed, not from text.
            if (m_results[r].filled.test(added)) {
                key.rank = CellSortKey::kValue;
                key.number = m_values[r * m_table->AddedColumns().size() + added];
            } else {
                key.rank = m_results[r].mark == kMarkError ? CellSortKey::kError : CellSortKey::kEmpty;
            }
            continue;
        }
        text = input ? m_cells[r][c] : CellText(r, column);
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        DateFields date{};
        double number = 0;
        key.rank = CellSortKey::kValue;
        if (kind != ColumnKind::Text && ParseDate(text, &date)) {
            key.number = DateKey(date);
        } else if (kind == ColumnKind::Number && ParseNumber(text, &number) == NumberText::Ok) {
            key.number = number;
        } else if (kind != ColumnKind::Text) {
            key.rank = CellSortKey::kError;  // not what the column holds
        } else if (ParseDate(text, &date)) {
            key.number = DateKey(date);  // a limit date among the limit's words
        } else {
            key.text = true;
            key.collated = static_cast<int32_t>(out->collated.size());
            out->collated.push_back(collator.sortKey(ToQ(text)));
        }
    }
}

void CTableSortProxy::setSourceModel(QAbstractItemModel* source)
{
    // Connected before the proxy's own handlers: its re-sort of a changed
    // row reads fresh keys.
    const auto stale = [this] { m_keysColumn = -1; };
    connect(source, &QAbstractItemModel::dataChanged, this, stale);
    connect(source, &QAbstractItemModel::rowsInserted, this, stale);
    connect(source, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(source, &QAbstractItemModel::modelReset, this, stale);
    connect(source, &QAbstractItemModel::layoutChanged, this, stale);
    QSortFilterProxyModel::setSourceModel(source);
}

void CTableSortProxy::sort(int column, Qt::SortOrder order)
{
    m_order = order;
    m_keysColumn = -1;
    QSortFilterProxyModel::sort(column, order);
}

const ColumnSortKeys& CTableSortProxy::Keys(int column) const
{
    if (m_keysColumn != column || m_keys.keys.size() != static_cast<size_t>(sourceModel()->rowCount())) {
        static_cast<const CTableModel*>(sourceModel())->ReadSortKeys(column, &m_keys);
        m_keysColumn = column;
    }
    return m_keys;
}

bool CTableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const ColumnSortKeys& column = Keys(left.column());
    const CellSortKey& a = column.keys[static_cast<size_t>(left.row())];
    const CellSortKey& b = column.keys[static_cast<size_t>(right.row())];
    // Descending order asks lessThan(right, left): errors and empty cells
    // still go last.
    if (a.rank != b.rank) return m_order == Qt::AscendingOrder ? a.rank < b.rank : a.rank > b.rank;
    return ValueLess(column, a, b);
}

std::vector<int> CTableSortProxy::ShownRows() const
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) rows.push_back(mapToSource(index(r, 0)).row());
    return rows;
}
