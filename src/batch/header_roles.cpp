// A lab's header read into roles: the names labs use, the user's --column
// choices (by name, or by position from the table window's header menu),
// the unit the measurement headers name, and the roles listed for
// --columns.
#include "batch/batch.h"
#include "batch/messages.h"
#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

constexpr InputColumn kMeasurementColumns[] = {InputColumn::TotalBq,  InputColumn::Cs137Bq,  InputColumn::Cs134Bq,
                                               InputColumn::UTotalBq, InputColumn::UCs137Bq, InputColumn::UCs134Bq};

// The header cell a --column choice names: the same text, or else the same
// name once case, width, blanks and unit are set aside.
int FindNamedCell(const std::vector<std::string_view>& header, std::string_view name)
{
    // An exact match on the trimmed text is tried over the whole header first, so a cell named
    // literally as given wins over an earlier cell that only matches after HeaderKey folds case,
    // width, blanks and unit.
    for (size_t i = 0; i < header.size(); ++i) {
        if (tovela::Trim(header[i]) == tovela::Trim(name)) return static_cast<int>(i);
    }
    const std::string key = HeaderKey(name);
    for (size_t i = 0; i < header.size(); ++i) {
        // A name whose key comes out empty matches no cell here, so it cannot pick the first cell
        // whose key is also empty.
        if (!key.empty() && HeaderKey(header[i]) == key) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

bool BatchTable::AssignRoles(const std::vector<std::string_view>& header, BatchMessage* stop)
{
    // Rebuilt from nothing on each call: m_index maps each InputColumn to its cell, -1 when the
    // header lacks it.
    m_index.fill(-1);
    m_columnCount = header.size();
    std::vector<InputColumn> roles(header.size());
    // Roles are settled in three passes, each able to override the one before: names labs use,
    // then --column by name, then --column by position.
    for (size_t i = 0; i < header.size(); ++i) roles[i] = FindInputColumn(header[i]);
    for (const auto& [role, name] : m_opt.columnRoles) {
        const int i = FindNamedCell(header, name);
        if (i < 0) {
            *stop = {"--column: no column of the header row is named " + name,
                     "--column: 見出し行に " + name + " という列がありません"};
            return false;
        }
        // The user's choice wins over a name that says otherwise.
        for (InputColumn& r : roles) {
            if (r == role) r = InputColumn::Count;
        }
        roles[static_cast<size_t>(i)] = role;
    }
    for (const auto& [role, i] : m_opt.columnRolesAt) {
        // A position past the header's last cell is skipped without a message, unlike a name that
        // matches no cell.
        if (i >= roles.size()) continue;
        for (InputColumn& r : roles) {
            if (r == role) r = InputColumn::Count;
        }
        roles[i] = role;
    }
    for (size_t i = 0; i < header.size(); ++i) {
        const InputColumn c = roles[i];
        if (c == InputColumn::Count) continue;
        const size_t k = static_cast<size_t>(c);
        // Two cells still carrying one role stop the table rather than one of them being picked.
        if (m_index[k] >= 0) {
            const std::string name(NameOf(c).english);
            *stop = {"the column " + name + " is named twice in the header row",
                     "列 " + name + " が見出し行に2回あります"};
            return false;
        }
        m_index[k] = static_cast<int>(i);
        // The trimmed header text, kept for messages such as ReadUnits' unit clash.
        m_headerNames[k] = std::string(tovela::Trim(header[i]));
    }
    return true;
}

InputColumn BatchTable::RoleAt(size_t i) const
{
    for (size_t c = 0; c < m_index.size(); ++c) {
        // A reverse lookup by scanning m_index; Count when the cell has no role.
        if (m_index[c] == static_cast<int>(i)) return static_cast<InputColumn>(c);
    }
    return InputColumn::Count;
}

bool BatchTable::ReadUnits(const std::vector<std::string_view>& header, BatchMessage* stop)
{
    // Cleared so that a header naming no unit leaves m_unit empty.
    m_unit.clear();
    std::string first;
    for (InputColumn c : kMeasurementColumns) {
        if (!Has(c)) continue;
        const std::string_view unit = MatchHeader(header[static_cast<size_t>(m_index[static_cast<size_t>(c)])]).unit;
        const std::string& name = m_headerNames[static_cast<size_t>(c)];
        // Columns whose header names no unit do not count, so one named unit is enough: "Cs-137
        // (Bq/kg)" beside "Cs-134" gives Bq/kg, while Bq/kg beside Bq/L stops.
        if (unit.empty()) continue;
        if (m_unit.empty()) {
            m_unit = std::string(unit);
            first = name;
        } else if (unit != m_unit) {
            const std::string u(unit);
            *stop = {"the measurement columns name different units, " + m_unit + " and " + u + ": " + first + ", " +
                         name,
                     "測定値の列の単位が違います (" + m_unit + " と " + u + "): " + first + "、" + name};
            return false;
        }
    }
    return true;
}

std::string BatchTable::DescribeColumns(const std::vector<std::string_view>& header, Language l) const
{
    std::string out;
    const std::string_view names[] = {Pick(l, "column", "列"), Pick(l, "header", "見出し"), Pick(l, "role", "役割"),
                                      Pick(l, "unit", "単位")};
    // The listing is itself CSV: a header row of four cells, comma separated, LF line ends.
    AppendCsvCells(&out, names, ',');
    out.push_back('\n');
    for (size_t i = 0; i < header.size(); ++i) {
        std::string role(Pick(l, "none", "そのまま"));
        // AssignRoles gives each cell at most one role, so at most one pass of this loop replaces
        // the "none" text.
        for (size_t c = 0; c < m_index.size(); ++c) {
            if (m_index[c] != static_cast<int>(i)) continue;
            const ColumnName n = NameOf(static_cast<InputColumn>(c));
            role = std::string(l == Language::Japanese ? n.japanese : n.english);
        }
        const HeaderMatch m = MatchHeader(header[i]);
        // The sampling-date note goes only on cells left without a role, found by comparing
        // against the "none" text itself.
        if (role == Pick(l, "none", "そのまま") && m.samplingDate) {
            role += Pick(l, " (a sampling date)", " (採取日)");
        }
        // Columns are numbered from 1 in the listing.
        const std::string number = std::to_string(i + 1);
        const std::string_view cells[] = {number, tovela::Trim(header[i]), role, m.unit};
        AppendCsvCells(&out, cells, ',');
        out.push_back('\n');
    }
    return out;
}

}  // namespace tovela::batch
