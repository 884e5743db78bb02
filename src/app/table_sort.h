#pragma once
// The 一括計算 window's sort: a column's cells by their value (numbers as
// numbers, dates as dates in every form a cell may take, texts in the
// locale's order), with errors and empty cells last in either direction,
// stable. Keys are read once per sort, not once per comparison.

#include <QCollatorSortKey>
#include <QSortFilterProxyModel>
#include <cstdint>
#include <string>
#include <vector>

// What one cell sorts by.
struct CellSortKey {
    enum Rank : uint8_t { kValue, kError, kEmpty };
    Rank rank = kEmpty;
    bool text = false;   // ordered by its collation key, after the numbers and dates
    double number = 0;   // a number, or a date and time as yyyymmddhhmmss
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

class CTableSortProxy : public QSortFilterProxyModel {
public:
    explicit CTableSortProxy(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    void setSourceModel(QAbstractItemModel* source) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The source rows in the order shown.
    std::vector<int> ShownRows() const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The keys of the sorted column, read anew whenever they went stale.
    const ColumnSortKeys& Keys(int column) const;

    mutable ColumnSortKeys m_keys;
    mutable int m_keysColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};
