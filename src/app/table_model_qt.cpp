// The table as Qt's views see it: cells, headers, marks, editing and row insertion.
#include "app/table_model.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QStyle>
#include <algorithm>
#include <iterator>

#include "app/table_sort.h"
#include "platform/ui/qt_text.h"

using namespace tovela::batch;

namespace {

// What a bound cell means, said by its tooltip and to a screen reader.
const char* BoundWords(Bound b)
{
    switch (b) {
    case Bound::Below: return "検出下限未満: 真の値は 0 からこの値までの間";
    case Bound::NotDetected: return "不検出: 検出下限が書かれていないため上限は不明";
    case Bound::Range: return "検出された核種と検出下限未満の核種の合計: 真の値はこの範囲の間";
    case Bound::AtLeast: return "検出された核種と不検出の核種の合計: 下限のみ既知";
    case Bound::Exact: break;
    }
    // nullptr for Exact lets callers fall through to the row's own tooltip.
    return nullptr;
}

}  // namespace

int CTableModel::rowCount(const QModelIndex& parent) const
{
    // Qt counts rows as int, so the count is clamped to INT32_MAX. The table is flat: a valid
    // parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(m_cells.size(), INT32_MAX));
}

int CTableModel::columnCount(const QModelIndex& parent) const
{
    // Input columns come first, then added ones. Without a table, only the input columns show.
    return parent.isValid() ? 0 : static_cast<int>(m_header.size()) + AddedCount();
}

QVariant CTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const size_t row = static_cast<size_t>(index.row());
    const int column = index.column();
    const bool input = column < static_cast<int>(m_header.size());
    const Mark mark = RowMark(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return ToQ(CellText(row, column));
    case Qt::TextAlignmentRole:
        // Input columns whose header names numbers are right-aligned. An added column is
        // right-aligned unless its kind is text.
        if (input && InputHoldsNumbers(m_header[static_cast<size_t>(column)]))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (!input && Computing() &&
            KindOf(m_table->AddedColumns()[static_cast<size_t>(column) - m_header.size()]) != CellKind::Text)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // Error rows are tinted light red and disagreeing rows light yellow.
        if (mark == kMarkError) return QBrush(QColor(0xFF, 0xE0, 0xE0));
        if (mark == kMarkDisagree) return QBrush(QColor(0xFF, 0xF2, 0xC0));
        return {};
    case Qt::ForegroundRole:
        // A bound is told by its text ("<", "ND", "–") and also by its colour.
        if (!input && CellBound(row, column) != Bound::Exact) return QBrush(QColor(0x1F, 0x4E, 0x9A));
        // Marked rows get plain black text over their tint.
        if (mark != kMarkNone) return QBrush(Qt::black);
        return {};
    case Qt::DecorationRole:
        // Marks are shapes as well as colours: an icon on the row's first cell.
        if (column != 0 || mark == kMarkNone) return {};
        // Only column 0 carries the icon, so each marked row shows it once.
        return QApplication::style()->standardIcon(mark == kMarkError ? QStyle::SP_MessageBoxCritical
                                                                      : QStyle::SP_MessageBoxWarning);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // A bound cell's words come before the row's mark, so a bound cell in an error row
        // describes its bound.
        if (!input) {
            if (const char* words = BoundWords(CellBound(row, column))) return QString::fromUtf8(words);
        }
        // A mark other than none implies the row is within m_results.
        if (mark == kMarkError) return ToQ("エラー: " + m_results[row].Text());
        if (mark == kMarkDisagree) {
            // Either check may be the one that disagrees; each is said.
            const auto disagree = [](std::string_view w) { return w == "disagree" || w == "不一致"; };
            QString why;
            // Both checks can disagree at once; their texts are then joined with a comma.
            if (disagree(m_words[m_results[row].flagWord])) why = QStringLiteral("比率が不一致");
            if (disagree(m_words[m_results[row].checkWord])) {
                if (!why.isEmpty()) why += QStringLiteral("、");
                why += QStringLiteral("合計が 137Cs と 134Cs の和と不一致");
            }
            return why;
        }
        return {};
    default: return {};
    }
}

QVariant CTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // Input sections get their name and role. Added sections give only their display name.
        if (section >= 0 && section < static_cast<int>(m_header.size())) return InputHeaderData(section, role);
        return role == Qt::DisplayRole ? ToQ(ColumnName(section)) : QVariant();
    }
    if (role != Qt::DisplayRole || section < 0) return {};
    // The row number with its mark in words, read before the row's cells.
    const Mark mark = RowMark(static_cast<size_t>(section));
    // Rows are numbered from 1: section 0 shows "1".
    const QString n = QString::number(section + 1);
    if (mark == kMarkError) return n + QStringLiteral(" ✖エラー");
    if (mark == kMarkDisagree) return n + QStringLiteral(" ▲不一致");
    return n;
}

Qt::ItemFlags CTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only input cells are editable; computed cells are read-only.
    if (index.column() < static_cast<int>(m_header.size())) f |= Qt::ItemIsEditable;
    return f;
}

bool CTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only an EditRole on an input column is taken.
    if (!index.isValid() || role != Qt::EditRole || index.column() >= static_cast<int>(m_header.size())) return false;
    const size_t row = static_cast<size_t>(index.row());
    m_cells[row][static_cast<size_t>(index.column())] = value.toString().toStdString();
    // Clearing the verdict means the row is computed from its cells from now on.
    m_readVerdicts[row].reset();  // an edited row is computed from its cells
    // The mark before recomputing decides whether the row header must repaint.
    const Mark before = RowMark(row);
    ComputeRow(row);
    CountMarks();
    // The whole row is announced, because every added cell can change with one input.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    // The vertical header shows the mark in words, so it repaints only when the mark changes.
    if (before != RowMark(row)) emit headerDataChanged(Qt::Vertical, index.row(), index.row());
    return true;
}

bool CTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // A row equal to the size appends. Without a header, a new row would have no width.
    if (parent.isValid() || row < 0 || count <= 0 || static_cast<size_t>(row) > m_cells.size() || m_header.empty())
        return false;
    beginInsertRows({}, row, row + count - 1);
    const size_t at = static_cast<size_t>(row);
    m_cells.insert(m_cells.begin() + static_cast<ptrdiff_t>(at), static_cast<size_t>(count),
                   std::vector<std::string>(m_header.size()));
    // RowResult holds a unique_ptr and cannot be copied, so default results are moved in.
    std::vector<RowResult> fresh(static_cast<size_t>(count));
    m_results.insert(m_results.begin() + static_cast<ptrdiff_t>(at), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
    m_readVerdicts.insert(m_readVerdicts.begin() + static_cast<ptrdiff_t>(at), static_cast<size_t>(count), nullptr);
    const size_t n = static_cast<size_t>(AddedCount());
    // Each row's slots sit at row * n, so the new rows take n slots each, starting at row * n.
    m_values.insert(m_values.begin() + static_cast<ptrdiff_t>(at * n), static_cast<size_t>(count) * n, 0.0);
    for (size_t i = at; i < at + static_cast<size_t>(count); ++i) ComputeRow(i);
    CountMarks();
    endInsertRows();
    return true;
}

bool CTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 ||
        static_cast<size_t>(row) + static_cast<size_t>(count) > m_cells.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    const auto at = static_cast<ptrdiff_t>(row);
    m_cells.erase(m_cells.begin() + at, m_cells.begin() + at + count);
    m_results.erase(m_results.begin() + at, m_results.begin() + at + count);
    m_readVerdicts.erase(m_readVerdicts.begin() + at, m_readVerdicts.begin() + at + count);
    const auto n = static_cast<ptrdiff_t>(AddedCount());
    // Values are erased in the same row * n layout as they were inserted.
    m_values.erase(m_values.begin() + at * n, m_values.begin() + (at + count) * n);
    CountMarks();
    endRemoveRows();
    return true;
}
