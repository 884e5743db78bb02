#include "app/table_model.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QStyle>
#include <algorithm>

#include "app/table_sort.h"
#include "batch/csv.h"
#include "batch/table_reader.h"
#include "platform/ui/qt_text.h"

using namespace tovela::batch;

namespace {

constexpr std::string_view kNoTableText = "表がありません: 貼り付けるか、CSV ファイルを開いてください";

void PadTo(std::vector<std::string>* row, size_t width) { row->resize(width); }

// Held by pointer: most rows have no verdict, and then cost a null pointer
// instead of two empty strings.
void AddVerdicts(RowVerdicts&& verdicts, size_t rows, std::vector<std::shared_ptr<const BatchMessage>>* to)
{
    verdicts.resize(rows);
    for (auto& v : verdicts) to->push_back(v ? std::make_shared<const BatchMessage>(std::move(*v)) : nullptr);
}

// The header a headerless paste gets from its width, or empty.
std::vector<std::string> HeaderForShape(size_t columns)
{
    const auto ja = [](InputColumn c) { return std::string(NameOf(c).japanese); };
    switch (columns) {
    case 2: return {ja(InputColumn::MeasurementDate), ja(InputColumn::TotalBq)};
    case 3: return {ja(InputColumn::Sample), ja(InputColumn::MeasurementDate), ja(InputColumn::TotalBq)};
    case 4:
        return {ja(InputColumn::Sample), ja(InputColumn::MeasurementDate), ja(InputColumn::Cs137Bq),
                ja(InputColumn::Cs134Bq)};
    default: return {};
    }
}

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
    return nullptr;
}

// The window's words for a header the table refuses: a sheet with only a
// sampling date is told how to choose its date column here, where
// tovela-batch names its option.
std::string HeaderErrorText(const BatchTable& table, const std::vector<std::string>& header, const BatchMessage& stop)
{
    for (size_t i = 0; i < header.size(); ++i) {
        if (table.RoleAt(i) == InputColumn::MeasurementDate) return stop.japanese;
    }
    for (const std::string& h : header) {
        if (!MatchHeader(h).samplingDate) continue;
        return "測定日の列がありません: 「" + h +
               "」は採取の日付で、測定日ではありません。測定日として使うには、その列の見出しを右クリックして"
               "「測定日」を選んでください";
    }
    return stop.japanese;
}

} // namespace

PasteShape ReadPastedTable(std::string_view text, std::vector<std::string>* header,
                           std::vector<std::vector<std::string>>* rows, RowVerdicts* verdicts, bool* guessed)
{
    if (guessed) *guessed = false;
    TableRecords table;
    BatchMessage stop;
    if (!ReadTableRecords(text, '\t', &table, &stop) || table.records.empty()) return PasteShape::Empty;
    auto& records = table.records;
    const auto names = [](const std::string& c) { return FindInputColumn(c) != InputColumn::Count; };
    if (std::any_of(records.front().begin(), records.front().end(), names)) {
        *header = TakeHeader(&table);
    } else {
        size_t width = 0;
        for (const auto& r : records) width = std::max(width, r.size());
        *header = HeaderForShape(width);
        if (header->empty()) return PasteShape::NeedsHeader;
        JudgeWidths(&table, 0, header->size());
        if (guessed) *guessed = true;
    }
    *rows = std::move(records);
    *verdicts = std::move(table.verdicts);
    return PasteShape::Ok;
}

CTableModel::CTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CTableModel::SetTable(std::vector<std::string> header, std::vector<std::vector<std::string>> rows,
                           RowVerdicts verdicts)
{
    beginResetModel();
    size_t width = header.size();
    for (const auto& r : rows) width = std::max(width, r.size());
    header.resize(width);
    for (auto& r : rows) PadTo(&r, width);
    m_header = std::move(header);
    m_cells = std::move(rows);
    m_roles.assign(m_header.size(), std::nullopt);
    m_guessedHeader = false;
    m_readVerdicts.clear();
    AddVerdicts(std::move(verdicts), m_cells.size(), &m_readVerdicts);
    Recompute();
    endResetModel();
}

void CTableModel::AppendRows(std::vector<std::vector<std::string>> rows, RowVerdicts verdicts)
{
    if (rows.empty()) return;
    const size_t first = m_cells.size();
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + rows.size() - 1));
    AddVerdicts(std::move(verdicts), rows.size(), &m_readVerdicts);
    for (auto& r : rows) {
        PadTo(&r, m_header.size());
        m_cells.push_back(std::move(r));
    }
    m_results.resize(m_cells.size());
    m_values.resize(m_cells.size() * static_cast<size_t>(AddedCount()));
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
    m_results.assign(m_cells.size(), RowResult{});
    m_values.clear();
    if (m_header.empty()) {
        m_tableError = kNoTableText;
    } else if (m_options) {
        BatchOptions options = *m_options;
        for (size_t i = 0; i < m_roles.size(); ++i) {
            if (m_roles[i]) options.columnRolesAt.emplace_back(*m_roles[i], i);
        }
        BatchTable table(options);
        m_fieldViews.assign(m_header.begin(), m_header.end());
        BatchMessage stop;
        if (table.ReadHeader(m_fieldViews, &stop)) m_table.emplace(std::move(table));
        else m_tableError = HeaderErrorText(table, m_header, stop);
    }
    m_values.resize(m_cells.size() * static_cast<size_t>(AddedCount()));
    for (size_t i = 0; i < m_cells.size(); ++i) ComputeRow(i);
    CountMarks();
}

void CTableModel::ComputeRow(size_t row)
{
    RowResult& result = m_results[row];
    result = RowResult{};
    if (!Computing()) return;
    const std::vector<std::string>& cells = m_cells[row];
    m_fieldViews.assign(cells.begin(), cells.end());
    RowInputs inputs;
    BatchMessage error;
    RowCells& out = m_scratch;
    if (const auto& verdict = m_readVerdicts[row]) m_table->ErrorRow(*verdict, &out);
    else if (m_table->ReadRow(m_fieldViews, &inputs, &error)) m_table->ComputeRow(inputs, &m_cache, &out);
    else m_table->ErrorRow(error, &out);

    const auto& added = m_table->AddedColumns();
    double* values = m_values.data() + row * added.size();
    for (size_t i = 0; i < added.size(); ++i) {
        const RowCells::Cell& c = out[added[i]];
        if (!c.filled) continue;
        result.filled.set(i);
        values[i] = c.value;
        if (added[i] == OutputColumn::RatioFlag) result.flagWord = c.text;
        if (added[i] == OutputColumn::BelowLimitDate) result.limitWord = c.text;
        if (added[i] == OutputColumn::TotalCheck) result.checkWord = c.text;
        if (c.bound != Bound::Exact) result.bounds.push_back({static_cast<uint32_t>(i), c.bound, c.upper});
    }
    result.censored = out.censored;
    if (!out.error.empty()) {
        result.mark = kMarkError;
        result.text = out.error;
    } else {
        result.text = out.date;
        if (out.disagrees) result.mark = kMarkDisagree;
    }
}

void CTableModel::FillCells(size_t row, RowCells* cells) const
{
    for (auto& c : cells->cells) c = {};
    cells->date.clear();
    cells->error.clear();
    if (!Computing() || row >= m_results.size()) return;
    const RowResult& result = m_results[row];
    const auto& added = m_table->AddedColumns();
    const double* values = m_values.data() + row * added.size();
    for (size_t i = 0; i < added.size(); ++i) {
        if (!result.filled.test(i)) continue;
        RowCells::Cell& c = (*cells)[added[i]];
        c.filled = true;
        c.value = values[i];
        if (added[i] == OutputColumn::RatioFlag) c.text = result.flagWord;
        if (added[i] == OutputColumn::BelowLimitDate) c.text = result.limitWord;
        if (added[i] == OutputColumn::TotalCheck) c.text = result.checkWord;
    }
    for (const RowResult::BoundCell& b : result.bounds) {
        RowCells::Cell& c = (*cells)[added[b.added]];
        c.bound = b.bound;
        c.upper = b.upper;
    }
    cells->censored = result.censored;
    if (result.mark == kMarkError) cells->error = result.text;
    else cells->date = result.text;
}

Bound CTableModel::CellBound(size_t row, int column) const
{
    const int added = column - static_cast<int>(m_header.size());
    if (row >= m_results.size() || added < 0 || added >= AddedCount()) return Bound::Exact;
    for (const RowResult::BoundCell& b : m_results[row].bounds) {
        if (b.added == static_cast<uint32_t>(added)) return b.bound;
    }
    return Bound::Exact;
}

void CTableModel::CountMarks()
{
    m_errorRows = 0;
    m_disagreeRows = 0;
    for (const RowResult& r : m_results) {
        m_errorRows += r.mark == kMarkError;
        m_disagreeRows += r.mark == kMarkDisagree;
    }
}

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

std::string CTableModel::CellText(size_t row, int column) const
{
    if (row >= m_cells.size() || column < 0) return {};
    const size_t c = static_cast<size_t>(column);
    if (c < m_header.size()) return m_cells[row][c];
    const int added = column - static_cast<int>(m_header.size());
    if (added >= AddedCount()) return {};
    FillCells(row, &m_scratch);
    std::string out;
    m_table->AppendCell(&out, m_scratch, m_table->AddedColumns()[static_cast<size_t>(added)]);
    return out;
}

std::string CTableModel::FormatTsv(const std::vector<int>& rows, const std::vector<int>& columns) const
{
    if (columns.size() == static_cast<size_t>(columnCount())) return FormatRows(rows, '\t', "");
    std::string out;
    const auto line = [&](auto&& cell) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out.push_back('\t');
            AppendCsvField(&out, cell(columns[i]), '\t');
        }
        out.append("\r\n");
    };
    line([&](int c) { return ColumnName(c); });
    const int inputs = static_cast<int>(m_header.size());
    std::string cell;
    for (int r : rows) {
        if (r < 0 || static_cast<size_t>(r) >= m_cells.size()) continue;
        FillCells(static_cast<size_t>(r), &m_scratch);
        line([&](int c) -> const std::string& {
            if (c < inputs) return m_cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            cell.clear();
            if (c - inputs < AddedCount())
                m_table->AppendCell(&cell, m_scratch, m_table->AddedColumns()[static_cast<size_t>(c - inputs)]);
            return cell;
        });
    }
    return out;
}

std::string CTableModel::FormatRows(const std::vector<int>& rows, char delimiter, std::string_view start) const
{
    std::string out(start);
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

std::string CTableModel::FormatCsv(const std::vector<int>& rows) const { return FormatRows(rows, ',', "\xEF\xBB\xBF"); }

std::string CTableModel::FormatCsv() const
{
    std::vector<int> rows(m_cells.size());
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<int>(r);
    return FormatCsv(rows);
}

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

int CTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(m_cells.size(), INT32_MAX));
}

int CTableModel::columnCount(const QModelIndex& parent) const
{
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
    case Qt::EditRole:
        return ToQ(CellText(row, column));
    case Qt::TextAlignmentRole:
        if (input && InputHoldsNumbers(m_header[static_cast<size_t>(column)]))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (!input && Computing() &&
            KindOf(m_table->AddedColumns()[static_cast<size_t>(column) - m_header.size()]) != CellKind::Text)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        if (mark == kMarkError) return QBrush(QColor(0xFF, 0xE0, 0xE0));
        if (mark == kMarkDisagree) return QBrush(QColor(0xFF, 0xF2, 0xC0));
        return {};
    case Qt::ForegroundRole:
        // A bound is told by its text ("<", "ND", "–") and also by its colour.
        if (!input && CellBound(row, column) != Bound::Exact) return QBrush(QColor(0x1F, 0x4E, 0x9A));
        if (mark != kMarkNone) return QBrush(Qt::black);
        return {};
    case Qt::DecorationRole:
        // Marks are shapes as well as colours: an icon on the row's first cell.
        if (column != 0 || mark == kMarkNone) return {};
        return QApplication::style()->standardIcon(mark == kMarkError ? QStyle::SP_MessageBoxCritical
                                                                      : QStyle::SP_MessageBoxWarning);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (!input) {
            if (const char* words = BoundWords(CellBound(row, column))) return QString::fromUtf8(words);
        }
        if (mark == kMarkError) return ToQ("エラー: " + m_results[row].text);
        if (mark == kMarkDisagree) {
            // Either check may be the one that disagrees; each is said.
            const auto disagree = [](std::string_view w) { return w == "disagree" || w == "不一致"; };
            QString why;
            if (disagree(m_results[row].flagWord)) why = QStringLiteral("比率が不一致");
            if (disagree(m_results[row].checkWord)) {
                if (!why.isEmpty()) why += QStringLiteral("、");
                why += QStringLiteral("合計が 137Cs と 134Cs の和と不一致");
            }
            return why;
        }
        return {};
    default:
        return {};
    }
}

QVariant CTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < static_cast<int>(m_header.size())) return InputHeaderData(section, role);
        return role == Qt::DisplayRole ? ToQ(ColumnName(section)) : QVariant();
    }
    if (role != Qt::DisplayRole || section < 0) return {};
    // The row number with its mark in words, read before the row's cells.
    const Mark mark = RowMark(static_cast<size_t>(section));
    const QString n = QString::number(section + 1);
    if (mark == kMarkError) return n + QStringLiteral(" ✖エラー");
    if (mark == kMarkDisagree) return n + QStringLiteral(" ▲不一致");
    return n;
}

Qt::ItemFlags CTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < static_cast<int>(m_header.size())) f |= Qt::ItemIsEditable;
    return f;
}

bool CTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= static_cast<int>(m_header.size())) return false;
    const size_t row = static_cast<size_t>(index.row());
    m_cells[row][static_cast<size_t>(index.column())] = value.toString().toStdString();
    m_readVerdicts[row].reset();  // an edited row is computed from its cells
    const Mark before = RowMark(row);
    ComputeRow(row);
    CountMarks();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    if (before != RowMark(row)) emit headerDataChanged(Qt::Vertical, index.row(), index.row());
    return true;
}

bool CTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || static_cast<size_t>(row) > m_cells.size() || m_header.empty())
        return false;
    beginInsertRows({}, row, row + count - 1);
    const size_t at = static_cast<size_t>(row);
    m_cells.insert(m_cells.begin() + static_cast<ptrdiff_t>(at), static_cast<size_t>(count),
                   std::vector<std::string>(m_header.size()));
    m_results.insert(m_results.begin() + static_cast<ptrdiff_t>(at), static_cast<size_t>(count), RowResult{});
    m_readVerdicts.insert(m_readVerdicts.begin() + static_cast<ptrdiff_t>(at), static_cast<size_t>(count), nullptr);
    const size_t n = static_cast<size_t>(AddedCount());
    m_values.insert(m_values.begin() + static_cast<ptrdiff_t>(at * n), static_cast<size_t>(count) * n, 0.0);
    for (size_t i = at; i < at + static_cast<size_t>(count); ++i) ComputeRow(i);
    CountMarks();
    endInsertRows();
    return true;
}

bool CTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || static_cast<size_t>(row) + static_cast<size_t>(count) > m_cells.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    const auto at = static_cast<ptrdiff_t>(row);
    m_cells.erase(m_cells.begin() + at, m_cells.begin() + at + count);
    m_results.erase(m_results.begin() + at, m_results.begin() + at + count);
    m_readVerdicts.erase(m_readVerdicts.begin() + at, m_readVerdicts.begin() + at + count);
    const auto n = static_cast<ptrdiff_t>(AddedCount());
    m_values.erase(m_values.begin() + at * n, m_values.begin() + (at + count) * n);
    CountMarks();
    endRemoveRows();
    return true;
}
