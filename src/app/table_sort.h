#pragma once
// The 一括計算 window's sort: a column's cells by their value (numbers as
// numbers, dates as dates in every form a cell may take, texts in the
// locale's order), with errors and empty cells last in either direction,
// stable. Keys are read once per sort, not once per comparison.

#include <QCollatorSortKey>
#include <QAbstractProxyModel>
#include <cstdint>
#include <string>
#include <vector>

// What one cell sorts by.
struct CellSortKey {
    enum Rank : uint8_t { kValue, kError, kEmpty };
    Rank rank = kEmpty;
    bool text = false;      // ordered by its collation key, after the numbers and dates
    double number = 0;      // a number, or a date and time as yyyymmddhhmmss
    int32_t collated = -1;  // the text's collation key, by index
};

// A column's keys, one a source row, and the collation keys they point into.
struct ColumnSortKeys {
    std::vector<CellSortKey> keys;
    std::vector<QCollatorSortKey> collated;
};

// Whether an input column of this name holds numbers (a measurement, a
// ratio, an uncertainty): shown right-aligned, sorted as numbers.
bool InputHoldsNumbers(const std::string& name);

// Whether `a` goes before `b` in ascending order of values.
bool ValueLess(const ColumnSortKeys& column, const CellSortKey& a, const CellSortKey& b);

class CTableModel;

// The rows of the table model in the order shown: a permutation, sorted by
// one column's keys with std::stable_sort. An edit or a new row sorts again
// (a few milliseconds for 100,000 rows); unsorted, it is the table's order.
class CTableSortProxy : public QAbstractProxyModel {
public:
    explicit CTableSortProxy(QObject* parent = nullptr) : QAbstractProxyModel(parent) {}
    void setSourceModel(QAbstractItemModel* source) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The source rows in the order shown.
    const std::vector<int>& ShownRows() const { return m_toSource; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;

private:
    // The order anew from the keys, the views told of it as a layout change.
    void Resort();
    // The permutation itself: identity when no column is sorted.
    void Order();
    void Connect(QAbstractItemModel* source);

    std::vector<int> m_toSource;    // shown row -> table row
    std::vector<int> m_fromSource;  // table row -> shown row
    int m_column = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_removing = 0;  // 1: rows removed as rows, 2: as a reset
};
