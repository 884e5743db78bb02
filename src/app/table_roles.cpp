// The roles of the input columns: chosen from a header's menu, kept beside
// the table as one line, and shown in the header.
#include <algorithm>
#include <charconv>

#include "app/table_model.h"
#include "platform/ui/qt_text.h"

using namespace tovela::batch;

void CTableModel::SetColumnRole(int column, InputColumn role)
{
    if (column < 0 || static_cast<size_t>(column) >= m_header.size()) return;
    if (role == InputColumn::UTotalBq || role == InputColumn::UCs137Bq || role == InputColumn::UCs134Bq) {
        // 不確かさ: of the total when the table has one, else of Cs-137,
        // then Cs-134.
        bool total = false, u137 = false;
        for (int c = 0; c < static_cast<int>(m_header.size()); ++c) {
            if (c == column) continue;
            total = total || ColumnRole(c) == InputColumn::TotalBq;
            u137 = u137 || ColumnRole(c) == InputColumn::UCs137Bq;
        }
        role = total ? InputColumn::UTotalBq : u137 ? InputColumn::UCs134Bq : InputColumn::UCs137Bq;
    }
    beginResetModel();
    // A role belongs to one column: a column that held it by choice lets go.
    for (auto& r : m_roles) {
        if (r == role && role != InputColumn::Count) r.reset();
    }
    m_roles[static_cast<size_t>(column)] = role;
    m_guessedHeader = false;
    Recompute();
    endResetModel();
}

void CTableModel::SetChosenRoles(std::vector<std::optional<InputColumn>> roles)
{
    beginResetModel();
    roles.resize(m_header.size());
    m_roles = std::move(roles);
    Recompute();
    endResetModel();
}

std::string CTableModel::ChosenRolesText() const
{
    std::string text;
    for (size_t i = 0; i < m_roles.size(); ++i) {
        if (!m_roles[i]) continue;
        if (!text.empty()) text.push_back(';');
        text += std::to_string(i) + "=" +
                std::string(*m_roles[i] == InputColumn::Count ? "none" : NameOf(*m_roles[i]).english);
    }
    return text;
}

void CTableModel::SetChosenRolesText(std::string_view text)
{
    std::vector<std::optional<InputColumn>> roles(m_header.size());
    while (!text.empty()) {
        const size_t end = std::min(text.find(';'), text.size());
        const std::string_view item = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t eq = item.find('=');
        size_t column = 0;
        const auto [p, ec] = std::from_chars(item.data(), item.data() + std::min(eq, item.size()), column);
        if (eq == std::string_view::npos || ec != std::errc() || p != item.data() + eq || column >= roles.size())
            continue;
        const std::string_view name = item.substr(eq + 1);
        const InputColumn role = name == "none" ? InputColumn::Count : FindInputColumn(name);
        if (role != InputColumn::Count || name == "none") roles[column] = role;
    }
    SetChosenRoles(std::move(roles));
}

InputColumn CTableModel::ColumnRole(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= m_header.size()) return InputColumn::Count;
    if (Computing()) return m_table->RoleAt(static_cast<size_t>(column));
    if (m_roles[static_cast<size_t>(column)]) return *m_roles[static_cast<size_t>(column)];
    return FindInputColumn(m_header[static_cast<size_t>(column)]);
}

void CTableModel::SetGuessedHeader(bool guessed)
{
    m_guessedHeader = guessed;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

QVariant CTableModel::InputHeaderData(int section, int role) const
{
    // An input column shows the role it was given when a name does not
    // say it: chosen from the menu, or guessed from a headerless paste.
    const InputColumn r = ColumnRole(section);
    std::string label = "そのまま";
    for (const ColumnRoleChoice& c : kColumnRoleChoices) {
        if (c.role == r) label = c.label;
    }
    if (r == InputColumn::UCs137Bq || r == InputColumn::UCs134Bq) label = "不確かさ";
    const bool chosen = m_roles[static_cast<size_t>(section)].has_value();
    if (role == Qt::DisplayRole) {
        if (m_guessedHeader) return ToQ(ColumnName(section) + "（推定）");
        if (chosen) return ToQ(ColumnName(section) + " → " + label);
        return ToQ(ColumnName(section));
    }
    if (role == Qt::ToolTipRole) {
        return ToQ(std::string(m_guessedHeader ? "推定した役割: " : "役割: ") + label +
                   "（見出しを右クリックして変更できます）");
    }
    return {};
}
