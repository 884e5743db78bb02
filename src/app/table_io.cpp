// The 一括計算 window's table in and out: paste, open, drop, and the saved
// CSV and PDF.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "app/export_commands.h"
#include "app/table_report.h"
#include "app/table_sort.h"
#include "app/table_window.h"
#include "batch/columns.h"
#include "batch/messages.h"
#include "batch/table_reader.h"
#include "platform/system/system.h"
#include "platform/ui/file_dialog.h"

using namespace tovela::batch;

namespace {

// A table read whole from a file is refused beyond this: the window holds
// every cell, so memory stays bounded by what the user chose to open.
constexpr size_t kMaxOpenBytes = size_t{512} << 20;

// The columns two headers name, in order: equal when they read alike.
bool SameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Headers of different lengths never match, whatever their names.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const InputColumn ca = FindInputColumn(a[i]);
        // Two names read alike when they map to the same input column; a name that maps to no
        // column (Count) matches only the identical text.
        if (ca != FindInputColumn(b[i]) || (ca == InputColumn::Count && a[i] != b[i])) return false;
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why)
{
    // A pipe or a device would never end (or never begin): refused before
    // it is opened for reading, by the reader every file of the program uses.
    struct stat st {};
    // When stat itself fails, the read below is left to fail and report errno.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (why) *why = "通常のファイルではありません。";
        return false;
    }
    // Reading at most one byte past the limit lets a file of exactly 512 MiB pass while a larger
    // one shows at once, without reading it all.
    if (!tovela::sys::ReadRegularFile(path, kMaxOpenBytes + 1, bytes)) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    if (bytes->size() > kMaxOpenBytes) {
        if (why) *why = "512 MiB を超えるファイルは開けません。";
        // Cleared so a caller never holds part of a refused file.
        bytes->clear();
        return false;
    }
    return true;
}

bool CTableWindow::PasteText(const std::string& text)
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    RowVerdicts verdicts;
    bool guessed = false;
    switch (ReadPastedTable(text, &header, &rows, &verdicts, &guessed)) {
    case PasteShape::Ok: break;
    case PasteShape::Empty: AfxMessageBox("貼り付けるデータがありません。", MB_ICONEXCLAMATION); return false;
    case PasteShape::NeedsHeader:
        AfxMessageBox("見出し行のない貼り付けは 2 列（測定日、総セシウム量）、3 列（試料、測定日、総セシウム量）、"
                      "4 列（試料、測定日、137Cs量、134Cs量）のどれかです。\n"
                      "列の名前を書いた見出し行も含めてコピーしてください。",
                      MB_ICONEXCLAMATION);
        return false;
    }
    // Counted before the rows are moved away below.
    const std::string count = GroupedCount(static_cast<int64_t>(rows.size()));
    // Appending is offered only when both headers name the same columns; other columns can only
    // replace the table, after a confirmation.
    if (m_model.Rows() > 0 && SameColumns(header, m_model.Header())) {
        const int answer = AfxMessageBox("表にはすでに行があります。貼り付ける " + count +
                                             " 行で今の表を置き換えますか、今の表の後に追加しますか？",
                                         "置き換え", "追加");
        // Closing the box without either button cancels the paste.
        if (answer != IDYES && answer != IDNO) return false;
        if (answer == IDNO) {
            // Appended rows keep the current header and its guessed flag, and no sampling date is
            // offered.
            m_model.AppendRows(std::move(rows), std::move(verdicts));
            Tell(count + " 行を追加しました");
            return true;
        }
    } else if (m_model.Rows() > 0 && AfxMessageBox("貼り付ける表は今の表と列が違います。今の表を置き換えますか？",
                                                   MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return false;
    }
    m_model.SetTable(std::move(header), std::move(rows), std::move(verdicts));
    m_model.SetGuessedHeader(guessed);
    m_view->setFocus();
    OfferSamplingDate();
    Tell(count + " 行を貼り付けました");
    return true;
}

bool CTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride is watched too: accepting it keeps the field's own paste shortcut from
    // taking the key, and the same key then comes back here as a KeyPress.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (!key || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
        return QMainWindow::eventFilter(watched, event);
    // A range of a spreadsheet, not a value: one line with its line end is a value.
    QString text = QApplication::clipboard()->text();
    const qsizetype length = text.size();
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    const bool lines = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    auto* field = qobject_cast<QLineEdit*>(watched);
    // A single value outside a line edit is left to the default handling.
    if (!lines && (text.size() == length || !field)) return QMainWindow::eventFilter(watched, event);
    event->accept();
    // On the override only the key is claimed; the paste happens on the KeyPress, so it runs once.
    if (event->type() != QEvent::KeyPress) return true;
    // One spreadsheet cell comes with its line end, which is no part of the value.
    if (lines) OnPaste();
    else field->insert(text);
    return true;
}

bool CTableWindow::OpenFile(const std::string& path)
{
    std::string bytes;
    TableRecords table;
    BatchMessage stop;
    std::string why;
    if (!ReadWholeFile(path, &bytes, &why)) {
        AfxMessageBox("ファイル「" + path + "」を読めませんでした。\n" + why, MB_ICONERROR);
        return false;
    }
    if (!ReadTableRecords(bytes, 0, &table, &stop)) {
        AfxMessageBox("ファイル「" + path + "」を読めませんでした。\n" + stop.japanese, MB_ICONERROR);
        return false;
    }
    if (table.records.empty()) {
        AfxMessageBox("ファイル「" + path + "」は空です: 列の名前を書いた見出し行が必要です。", MB_ICONERROR);
        return false;
    }
    // Asked only after the file was read whole, so a file that fails leaves the table untouched
    // without a question.
    if (m_model.Rows() > 0 && AfxMessageBox("今の表を開いたファイルで置き換えますか？", MB_OKCANCEL) != IDOK)
        return false;
    // The first record becomes the header, so the count below counts data rows only.
    std::vector<std::string> header = TakeHeader(&table);
    const std::string count = GroupedCount(static_cast<int64_t>(table.records.size()));
    m_model.SetTable(std::move(header), std::move(table.records), std::move(table.verdicts));
    // The folder becomes the start of the next open dialog.
    m_folder = tovela::sys::FolderOf(path);
    m_view->setFocus();
    OfferSamplingDate();
    Tell(count + " 行を読み込みました");
    return true;
}

void CTableWindow::OfferSamplingDate()
{
    // Offered only when the model reports a table error; a column already used as measurement date
    // ends the search, and the first sampling-date column is the one offered.
    if (m_model.TableError().empty()) return;
    const std::vector<std::string>& header = m_model.Header();
    int sampling = -1;
    for (int c = 0; c < static_cast<int>(header.size()); ++c) {
        if (m_model.ColumnRole(c) == InputColumn::MeasurementDate) return;
        if (sampling < 0 && MatchHeader(header[static_cast<size_t>(c)]).samplingDate) sampling = c;
    }
    if (sampling < 0) return;
    const std::string name = header[static_cast<size_t>(sampling)];
    // Not chosen, the status line says how to choose a date column later.
    if (AfxMessageBox("この表には測定日の列がありません。「" + name + "」（採取の日付）を測定日として使いますか？",
                      "測定日として使う", "使わない") == IDYES)
        m_model.SetColumnRole(sampling, InputColumn::MeasurementDate);
}

void CTableWindow::OnOpen()
{
    CFileDialog dialog(TRUE, "csv", "", 0,
                       "CSV ファイル (*.csv *.txt *.tsv)|*.csv;*.txt;*.tsv|すべてのファイル (*)|*||");
    dialog.m_initialDir = m_folder.empty() ? QDir::homePath().toStdString() : m_folder;
    if (dialog.DoModal() == IDOK) OpenFile(dialog.GetPathName());
}

std::string CTableWindow::ChooseSavePath(const char* ext, const char* filter)
{
    // Saving remembers its own folder, apart from the one files are opened from.
    return ChooseExportPath(DatedFileName("tovela-table", "", ext), ext, filter, &m_exportFolder);
}

void CTableWindow::OnSaveCsv()
{
    // A cell still being edited goes into the saved file.
    CommitEdit();
    const std::string path = ChooseSavePath("csv", "CSV ファイル (*.csv)|*.csv||");
    if (!path.empty()) SaveExportBytes(path, m_model.FormatCsv(m_proxy->ShownRows()));
}

void CTableWindow::OnSavePdf()
{
    CommitEdit();
    // The shown rows, in their shown order, are taken before the dialog opens.
    const std::vector<int> rows = m_proxy->ShownRows();
    const std::string path = ChooseSavePath("pdf", "PDF ファイル (*.pdf)|*.pdf||");
    if (!path.empty()) SaveExportBytes(path, FormatTablePdf(m_model, rows, ConditionsText(), MadeAtText()));
}

void CTableWindow::dragEnterEvent(QDragEnterEvent* e)
{
    // Any drag carrying URLs is accepted here; dropEvent then takes only a local file.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CTableWindow::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    // Only the first URL is opened; others in the same drop are ignored.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    e->acceptProposedAction();
    OpenFile(urls.front().toLocalFile().toStdString());
}
