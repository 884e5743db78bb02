// The 一括計算 window's table kept in the work folder between runs, with
// the window's own conditions, and the window's ends.
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <charconv>
#include <cstdio>
#include <map>
#include <unistd.h>

#include "app/export_commands.h"
#include "app/table_window.h"
#include "batch/csv.h"
#include "batch/table_reader.h"
#include "platform/system/system.h"
#include "platform/ui/dialog.h"
#include "store/folders.h"
#include "store/settings_file.h"

using namespace tovela::batch;

namespace {

std::string TooLargeText()
{
    return "表が 64 MiB を超えているため、次回のために残すことができません。"
           "必要なら「CSVで保存」で保存してください。";
}

// The kept conditions are a few short lines; anything longer is not ours.
constexpr size_t kMaxConditionsBytes = 4096;
// The fields in the order ConditionField numbers them, then the preset.
constexpr const char* kConditionKeys[] = {"release", "ratio137", "ratio134", "calc", "limit", "tolerance"};
constexpr const char* kPresetKey = "preset";
// The roles the user chose from the header menus.
constexpr const char* kRolesKey = "roles";

// Moves the kept table that cannot be read to a dated name beside it, never
// over another file; the new path, or "" when it could not be moved.
std::string MoveAside(const std::string& path)
{
    const std::string folder = tovela::sys::FolderOf(path);
    const std::string dated = DatedFileName("table", "_unreadable", "csv");
    for (int n = 1; n < 100; ++n) {
        std::string aside = folder + dated;
        if (n > 1) aside.insert(aside.size() - 4, "_" + std::to_string(n));
        // link() fails on an existing name: nothing is overwritten.
        if (link(path.c_str(), aside.c_str()) == 0) {
            std::remove(path.c_str());
            return aside;
        }
        if (errno != EEXIST) break;
    }
    return {};
}

// What binds the kept verdicts to the kept table's bytes: a table changed or
// replaced by another hand keeps only the verdicts its reading gives.
std::string TableFingerprint(std::string_view bytes)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char text[17];
    const auto end = std::to_chars(text, text + 16, h, 16).ptr;
    return std::string(text, end);
}

// Whether the reader skips this row when the kept table is read again, by
// asking the reader itself; a row with a letter or a digit cannot be blank.
bool ReadsAsBlank(const std::vector<std::string>& row)
{
    for (const std::string& cell : row) {
        for (unsigned char c : cell)
            if (c > ' ' && c < 0x80) return false;
    }
    std::string line = "\xEF\xBB\xBF";  // read as the kept table is: as UTF-8
    AppendCsvLine(&line, row, ',', "\n");
    TableRecords records;
    BatchMessage stop;
    return ReadTableRecords(line, ',', &records, &stop) && records.records.empty();
}

// The verdicts of the rows as the kept table is read back (blank rows are
// skipped then): "verdicts,<fingerprint>,<rows>", each reason once
// ("m,<english>,<japanese>", numbered from 0), then "<row>,<reason>" per
// error row. Empty when no row has a verdict.
std::string KeptVerdictsText(const CTableModel& model, std::string_view tableBytes)
{
    std::map<std::pair<std::string_view, std::string_view>, size_t> reasons;
    std::string messages, rows;
    size_t readBack = 0;
    bool any = false;
    for (size_t r = 0; r < model.Rows(); ++r) any = any || model.RowVerdict(r);
    if (!any) return {};
    for (size_t r = 0; r < model.Rows(); ++r) {
        if (ReadsAsBlank(model.InputRow(r))) continue;
        if (const BatchMessage* v = model.RowVerdict(r)) {
            const auto [it, added] = reasons.try_emplace({v->english, v->japanese}, reasons.size());
            if (added) AppendCsvLine(&messages, std::vector<std::string_view>{"m", v->english, v->japanese}, ',', "\n");
            rows += std::to_string(readBack) + "," + std::to_string(it->second) + "\n";
        }
        ++readBack;
    }
    return "verdicts," + TableFingerprint(tableBytes) + "," + std::to_string(readBack) + "\n" + messages + rows;
}

// Gives the rows of a kept table read back the verdicts kept with it, when
// they were kept with these very bytes; else the reading's own stand.
void RestoreVerdicts(const std::string& text, std::string_view tableBytes, RowVerdicts* verdicts)
{
    TableRecords kept;
    BatchMessage stop;
    if (!ReadTableRecords(text, ',', &kept, &stop) || kept.records.empty()) return;
    const auto& head = kept.records.front();
    if (head.size() != 3 || head[0] != "verdicts" || head[1] != TableFingerprint(tableBytes) ||
        head[2] != std::to_string(verdicts->size()))
        return;
    std::vector<BatchMessage> reasons;
    RowVerdicts restored(verdicts->size());
    for (size_t i = 1; i < kept.records.size(); ++i) {
        const auto& rec = kept.records[i];
        if (rec.size() == 3 && rec[0] == "m") {
            reasons.push_back({rec[1], rec[2]});
            continue;
        }
        size_t row = 0, reason = 0;
        const bool ok =
            rec.size() == 2 &&
            std::from_chars(rec[0].data(), rec[0].data() + rec[0].size(), row).ptr == rec[0].data() + rec[0].size() &&
            std::from_chars(rec[1].data(), rec[1].data() + rec[1].size(), reason).ptr == rec[1].data() + rec[1].size();
        if (!ok || row >= restored.size() || reason >= reasons.size()) return;  // not ours: the reading stands
        restored[row] = reasons[reason];
    }
    *verdicts = std::move(restored);
}

}  // namespace

bool CTableWindow::TooLargeToKeep() const
{
    const std::string bytes = m_model.FormatInputCsv();
    return bytes.size() > kMaxKeptTableBytes ||
           bytes.size() + KeptVerdictsText(m_model, bytes).size() > kMaxKeptTableBytes;
}

bool CTableWindow::KeepTable()
{
    if (g_workFolder.empty()) return false;
    const std::string path = g_workFolder + kTableFileName;
    const std::string verdictsPath = g_workFolder + kTableVerdictsFileName;
    const std::string bytes = m_model.FormatInputCsv();
    const std::string verdicts = bytes.size() > kMaxKeptTableBytes ? std::string() : KeptVerdictsText(m_model, bytes);
    // An emptied table is kept empty, and one too large to keep leaves no
    // older one behind to come back as if it were this one.
    if (bytes.empty() || bytes.size() + verdicts.size() > kMaxKeptTableBytes) {
        std::remove(path.c_str());
        std::remove((g_workFolder + kTableConditionsFileName).c_str());
        std::remove(verdictsPath.c_str());
        return bytes.empty();
    }
    KeepConditions();
    // Before the table: verdicts left from a write that stopped halfway are
    // bound to other bytes and are not taken.
    if (verdicts.empty()) std::remove(verdictsPath.c_str());
    else if (!tovela::sys::WriteFileAtomically(verdictsPath, verdicts)) {
        AfxMessageBox("表の誤りの行を「" + verdictsPath + "」に保存できませんでした。", MB_ICONERROR);
        return false;
    }
    if (tovela::sys::WriteFileAtomically(path, bytes)) return true;
    AfxMessageBox("表を「" + path + "」に保存できませんでした。", MB_ICONERROR);
    return false;
}

void CTableWindow::RestoreTable()
{
    const std::string path = FindReadableFile(g_programFolder, kTableFileName, false);
    if (path.empty()) return;
    std::string bytes;
    TableRecords table;
    BatchMessage stop;
    if (ReadWholeFile(path, &bytes) && ReadTableRecords(bytes, ',', &table, &stop) && !table.records.empty()) {
        std::vector<std::string> header = TakeHeader(&table);
        std::string kept;
        if (tovela::sys::ReadRegularFile(tovela::sys::FolderOf(path) + kTableVerdictsFileName, kMaxKeptTableBytes,
                                         &kept))
            RestoreVerdicts(kept, bytes, &table.verdicts);
        m_model.SetTable(std::move(header), std::move(table.records), std::move(table.verdicts));
        return;
    }
    if (bytes.empty() && stop.japanese.empty()) {
        std::string probe;
        if (tovela::sys::ReadRegularFile(path, 1, &probe) && probe.empty()) return;  // an empty file holds nothing
    }
    // Closing would replace it with an empty table: it goes aside instead.
    const std::string aside = MoveAside(path);
    AfxMessageBox(
        "前回の表「" + path + "」を読めませんでした。" +
            (aside.empty() ? std::string("表は空で始まります。") : "「" + aside + "」に移して、表は空で始まります。") +
            (stop.japanese.empty() ? std::string() : "\n" + stop.japanese),
        MB_ICONEXCLAMATION);
}

void CTableWindow::KeepConditions()
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += std::string(kConditionKeys[i]) + "=" + ConditionField(i)->text().toStdString() + "\n";
    text += std::string(kPresetKey) + "=" + std::to_string(m_preset->currentIndex()) + "\n";
    text += std::string(kRolesKey) + "=" + m_model.ChosenRolesText() + "\n";
    // Not kept is no loss of data: the main window's conditions come instead.
    tovela::sys::WriteFileAtomically(g_workFolder + kTableConditionsFileName, text);
}

void CTableWindow::RestoreConditions()
{
    const std::string path = FindReadableFile(g_programFolder, kTableConditionsFileName, false);
    std::string text;
    if (path.empty() || !tovela::sys::ReadRegularFile(path, kMaxConditionsBytes, &text)) return;
    m_settingConditions = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        for (int i = 0; i < 6; ++i)
            if (key == kConditionKeys[i])
                ConditionField(i)->setText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        if (key == kPresetKey) {
            const int index = std::atoi(value.c_str());
            if (index >= 0 && index < m_preset->count()) m_preset->setCurrentIndex(index);
        }
        if (key == kRolesKey) m_model.SetChosenRolesText(value);
    }
    m_settingConditions = false;
    OnConditionsChanged();
}

bool CTableWindow::MayClose()
{
    CommitEdit();
    if (m_tooLargeAccepted || !TooLargeToKeep()) return true;
    if (AfxMessageBox(TooLargeText() + "\nこのまま閉じますか？", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return false;
    m_tooLargeAccepted = true;
    return true;
}

void CTableWindow::closeEvent(QCloseEvent* e)
{
    if (!MayClose()) {
        e->ignore();
        return;
    }
    KeepTable();
    e->accept();
}

void CTableWindow::CloseForExit()
{
    if (!isVisible() && !m_restored) return;
    CommitEdit();
    KeepTable();
    hide();
}

void CTableWindow::KeepForExit()
{
    if (!m_restored) return;
    CommitEdit(true);
    if (TooLargeToKeep()) AfxMessageBox(TooLargeText(), MB_ICONEXCLAMATION);
    KeepTable();
}
