#include "app/table_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QUrl>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/export_commands.h"
#include "app/table_report.h"
#include "batch/columns.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "batch/table_reader.h"
#include "calc/text_rules.h"
#include "platform/system/system.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/qt_text.h"
#include "store/folders.h"
#include "store/preset_list.h"
#include "store/settings_file.h"

using namespace tovela::batch;

namespace {

// A table read whole from a file is refused beyond this: the window holds
// every cell, so memory stays bounded by what the user chose to open.
constexpr size_t kMaxOpenBytes = size_t{512} << 20;

std::string Text(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

// The columns two headers name, in order: equal when they read alike.
bool SameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const InputColumn ca = FindInputColumn(a[i]);
        if (ca != FindInputColumn(b[i]) || (ca == InputColumn::Count && a[i] != b[i])) return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxOpenBytes) return false;
    in.seekg(0);
    bytes->assign(static_cast<size_t>(size), '\0');
    return static_cast<bool>(in.read(bytes->data(), size)) || size == 0;
}

} // namespace

CTableWindow::CTableWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("一括計算 - Tovela"));
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildConditions());
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(&m_model);
    m_proxy->setSortRole(CTableModel::kSortRole);
    m_view = new QTableView(central);
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(-1, Qt::AscendingOrder);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setAccessibleName(QStringLiteral("表"));
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setDefaultSectionSize(110);
    m_view->setWordWrap(false);
    QHeaderView* header = m_view->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& p) {
        if (QMenu* menu = HeaderMenu(header->logicalIndexAt(p))) menu->exec(header->mapToGlobal(p));
    });
    layout->addWidget(m_view, 1);
    setCentralWidget(central);
    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("状態"));
    statusBar()->addWidget(m_status, 1);
    BuildMenus();
    resize(960, 600);
    m_settingConditions = false;
    connect(&m_model, &QAbstractItemModel::dataChanged, this, [this] { UpdateStatus(); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this, columns = -1]() mutable {
        UpdateStatus();
        // Widths the user set stay while only the conditions change. Qt
        // measures at most a thousand rows, whatever the table's length.
        // Queued: the view takes the proxy's reset after this.
        if (m_model.columnCount() != columns)
            QMetaObject::invokeMethod(m_view, &QTableView::resizeColumnsToContents, Qt::QueuedConnection);
        columns = m_model.columnCount();
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateStatus(); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateStatus(); });
    UpdateStatus();
}

CTableWindow::~CTableWindow() = default;

QWidget* CTableWindow::BuildConditions()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto edit = [&](const char* name, int width) {
        auto* e = new QLineEdit(box);
        e->setAccessibleName(QString::fromUtf8(name));
        e->setMaximumWidth(width);
        connect(e, &QLineEdit::textChanged, this, [this] { OnConditionsChanged(); });
        return e;
    };
    const auto label = [&](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), box);
        l->setBuddy(buddy);
        return l;
    };
    m_release = edit("放出日", 120);
    m_ratio137 = edit("放出比率 137Cs", 70);
    m_ratio134 = edit("放出比率 134Cs", 70);
    m_preset = new QComboBox(box);
    m_preset->setAccessibleName(QStringLiteral("プリセット"));
    m_preset->addItem(QStringLiteral("-"));
    for (int i = 0; i < g_presetCount; ++i) m_preset->addItem(QString::fromUtf8(g_presets[i].name));
    connect(m_preset, &QComboBox::activated, this, [this](int i) { OnPresetChosen(i); });
    m_calc = edit("計算日", 120);
    auto* today = new QPushButton(QStringLiteral("今日(&T)"), box);
    connect(today, &QPushButton::clicked, this, [this] { OnToday(); });
    m_limit = edit("基準値 [Bq]", 90);
    m_limit->setPlaceholderText(QStringLiteral("なし"));
    m_tolerance = edit("比率の許容差 [%]", 60);
    m_tolerance->setText(QStringLiteral("20"));

    grid->addWidget(label("放出日(&R):", m_release), 0, 0);
    grid->addWidget(m_release, 0, 1);
    grid->addWidget(label("放出比率（137Cs：134Cs）(&A):", m_ratio137), 0, 2);
    auto* ratio = new QHBoxLayout;
    ratio->addWidget(m_ratio137);
    ratio->addWidget(new QLabel(QStringLiteral("："), box));
    ratio->addWidget(m_ratio134);
    grid->addLayout(ratio, 0, 3);
    grid->addWidget(label("プリセット(&E):", m_preset), 0, 4);
    grid->addWidget(m_preset, 0, 5);
    grid->addWidget(label("計算日(&D):", m_calc), 1, 0);
    grid->addWidget(m_calc, 1, 1);
    grid->addWidget(today, 1, 2, Qt::AlignLeft);
    m_limitLabel = label("基準値 [Bq](&L):", m_limit);
    grid->addWidget(m_limitLabel, 1, 3, Qt::AlignRight);
    grid->addWidget(m_limit, 1, 4);
    auto* tol = new QHBoxLayout;
    tol->addWidget(label("比率の許容差(&I):", m_tolerance));
    tol->addWidget(m_tolerance);
    tol->addWidget(new QLabel(QStringLiteral("%"), box));
    grid->addLayout(tol, 1, 5);
    grid->setColumnStretch(6, 1);
    m_conditionMessage = new QLabel(box);
    m_conditionMessage->setAccessibleName(QStringLiteral("条件の誤り"));
    m_conditionMessage->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_conditionMessage->setWordWrap(true);
    grid->addWidget(m_conditionMessage, 2, 0, 1, 7);
    return box;
}

void CTableWindow::BuildMenus()
{
    const auto add = [&](QMenu* menu, const char* text, QKeySequence key, void (CTableWindow::*handler)()) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    add(file, "新規(&N)", QKeySequence::New, &CTableWindow::OnNew);
    add(file, "開く(&O)...", QKeySequence::Open, &CTableWindow::OnOpen);
    add(file, "CSVで保存(&S)...", QKeySequence::Save, &CTableWindow::OnSaveCsv);
    add(file, "報告書をPDFで保存(&P)...", QKeySequence(), &CTableWindow::OnSavePdf);
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("閉じる(&C)"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    add(edit, "コピー(&C)", QKeySequence::Copy, &CTableWindow::OnCopy);
    add(edit, "貼り付け(&P)", QKeySequence::Paste, &CTableWindow::OnPaste);
    edit->addSeparator();
    // Keys an edit field leaves alone (Ctrl+Insert is its copy, Ctrl+Delete
    // deletes a word); deleting rows has its mnemonic only.
    add(edit, "行を追加(&A)", QKeySequence(Qt::CTRL | Qt::Key_I), &CTableWindow::OnAddRow);
    add(edit, "行を削除(&D)", QKeySequence(), &CTableWindow::OnDeleteRows);
    QAction* all = edit->addAction(QStringLiteral("すべて選択(&L)"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, m_view, &QAbstractItemView::selectAll);
}

QLineEdit* CTableWindow::ConditionField(int i) const
{
    QLineEdit* const fields[] = {m_release, m_ratio137, m_ratio134, m_calc, m_limit, m_tolerance};
    return i >= 0 && i < 6 ? fields[i] : nullptr;
}

void CTableWindow::OpenWith(const TableConditions& c)
{
    m_settingConditions = true;
    m_release->setText(ToQ(tovela::IsoDateText(c.releaseDate)));
    m_ratio137->setText(ToQ(tovela::FieldRealText(c.ratio137)));
    m_ratio134->setText(ToQ(tovela::FieldRealText(c.ratio134)));
    m_preset->setCurrentIndex(c.presetIndex >= 0 && c.presetIndex < m_preset->count() ? c.presetIndex : 0);
    m_calc->setText(ToQ(tovela::IsoDateText(c.calcDate)));
    m_settingConditions = false;
    OnConditionsChanged();
    if (!m_restored) {
        m_restored = true;
        RestoreTable();
    }
    show();
    raise();
    activateWindow();
}

void CTableWindow::OnConditionsChanged()
{
    if (m_settingConditions) return;
    BatchOptions options;
    options.headers = Language::Japanese;
    options.precision = Precision::Window;
    std::string messages;
    // `read` stores a field's value through the typed reader of its kind.
    const auto check = [&](QLineEdit* field, const char* label, const auto& read) {
        BatchMessage fault;
        const bool ok = read(&fault);
        const std::string& error = fault.japanese;
        field->setStyleSheet(ok ? QString() : QStringLiteral("border: 2px solid #b00000;"));
        field->setToolTip(ok ? QString() : ToQ(error));
        field->setAccessibleDescription(ok ? QString() : ToQ(std::string("誤り: ") + error));
        if (!ok) messages += std::string(messages.empty() ? "" : "\n") + "✖ " + label + ": " + error;
        return ok;
    };
    bool ok = check(m_release, "放出日",
                    [&](BatchMessage* e) { return ReadDateValue(Text(m_release), &options.release.emplace(), e); });
    // Both parts are read as one ratio; a bad one marks both fields.
    const bool ratioOk = check(m_ratio137, "放出比率", [&](BatchMessage* e) {
        return ReadRatioValue(Text(m_ratio137) + ":" + Text(m_ratio134), &options.ratio.emplace(), e);
    });
    m_ratio134->setStyleSheet(m_ratio137->styleSheet());
    m_ratio134->setAccessibleDescription(m_ratio137->accessibleDescription());
    ok = ratioOk && ok;
    ok = check(m_calc, "計算日", [&](BatchMessage* e) { return ReadDateValue(Text(m_calc), &options.calcDate, e); }) && ok;
    // Empty: no limit, nothing to mark.
    const std::string limit = Text(m_limit);
    ok = check(m_limit, "基準値",
               [&](BatchMessage* e) { return limit.empty() || ReadLimitValue(limit, &options.limit.emplace(), e); }) &&
         ok;
    ok = check(m_tolerance, "比率の許容差", [&](BatchMessage* e) {
        return ReadToleranceValue(Text(m_tolerance), &options.tolerancePercent, e);
    }) && ok;
    m_conditionMessage->setText(ToQ(messages));
    m_conditionMessage->setVisible(!messages.empty());
    m_model.SetOptions(ok ? std::optional<BatchOptions>(options) : std::nullopt);
}

void CTableWindow::OnPresetChosen(int index)
{
    if (index <= 0 || index > g_presetCount) return;
    const PresetEntry& p = g_presets[index - 1];
    m_settingConditions = true;
    m_release->setText(ToQ(tovela::IsoDateText(p.date)));
    m_ratio137->setText(ToQ(tovela::FieldRealText(p.ratio137)));
    m_ratio134->setText(ToQ(tovela::FieldRealText(p.ratio134)));
    m_settingConditions = false;
    OnConditionsChanged();
}

void CTableWindow::OnToday()
{
    tovela::sys::CalendarDate today;
    if (!tovela::sys::LocalDate(tovela::sys::CurrentTime(), &today)) return;
    m_calc->setText(ToQ(tovela::IsoDateText(DateFields{today.year, today.month, today.day, 0, 0, 0})));
}

void CTableWindow::UpdateStatus()
{
    // 基準値 is in the unit the table's measurement headers name.
    const std::string unit = LimitUnit();
    m_limitLabel->setText(ToQ("基準値 [" + unit + "](&L):"));
    m_limit->setAccessibleName(ToQ("基準値 [" + unit + "]"));
    std::string s = "行数: " + GroupedCount(static_cast<int64_t>(m_model.Rows())) +
                    "　エラーのある行: " + GroupedCount(m_model.ErrorRows()) +
                    "　比率が不一致の行: " + GroupedCount(m_model.DisagreeRows());
    if (!m_model.TableError().empty()) s += "　✖ " + m_model.TableError();
    else if (!m_conditionMessage->text().isEmpty()) s += "　✖ 計算条件に誤りがあります";
    m_status->setText(ToQ(s));
}

QMenu* CTableWindow::HeaderMenu(int column)
{
    if (column < 0 || column >= static_cast<int>(m_model.InputColumns())) return nullptr;
    delete m_headerMenu;
    m_headerMenu = new QMenu(QStringLiteral("列の役割"), this);
    const InputColumn current = m_model.ColumnRole(column);
    const bool uncertainty =
        current == InputColumn::UTotalBq || current == InputColumn::UCs137Bq || current == InputColumn::UCs134Bq;
    for (const ColumnRoleChoice& c : kColumnRoleChoices) {
        QAction* a = m_headerMenu->addAction(QString::fromUtf8(c.label));
        a->setCheckable(true);
        a->setChecked(c.role == current || (uncertainty && c.role == InputColumn::UTotalBq));
        connect(a, &QAction::triggered, this, [this, column, role = c.role] { m_model.SetColumnRole(column, role); });
    }
    return m_headerMenu;
}

bool CTableWindow::PasteText(const std::string& text)
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    RowVerdicts verdicts;
    bool guessed = false;
    switch (ReadPastedTable(text, &header, &rows, &verdicts, &guessed)) {
    case PasteShape::Ok:
        break;
    case PasteShape::Empty:
        AfxMessageBox("貼り付けるデータがありません。", MB_ICONEXCLAMATION);
        return false;
    case PasteShape::NeedsHeader:
        AfxMessageBox("見出し行のない貼り付けは 2 列（測定日、総セシウム量）、3 列（試料、測定日、総セシウム量）、"
                      "4 列（試料、測定日、137Cs量、134Cs量）のどれかです。\n"
                      "列の名前を書いた見出し行も含めてコピーしてください。",
                      MB_ICONEXCLAMATION);
        return false;
    }
    if (m_model.Rows() > 0 && SameColumns(header, m_model.Header())) {
        m_model.AppendRows(std::move(rows), std::move(verdicts));
        return true;
    }
    if (m_model.Rows() > 0 &&
        AfxMessageBox("貼り付ける表は今の表と列が違います。今の表を置き換えますか？", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return false;
    m_model.SetTable(std::move(header), std::move(rows), std::move(verdicts));
    m_model.SetGuessedHeader(guessed);
    m_view->setFocus();
    return true;
}

bool CTableWindow::OpenFile(const std::string& path)
{
    std::string bytes;
    TableRecords table;
    BatchMessage stop;
    if (!ReadWholeFile(path, &bytes)) {
        AfxMessageBox("ファイル「" + path + "」を読めませんでした。", MB_ICONERROR);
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
    if (m_model.Rows() > 0 && AfxMessageBox("今の表を開いたファイルで置き換えますか？", MB_OKCANCEL) != IDOK)
        return false;
    std::vector<std::string> header = TakeHeader(&table);
    m_model.SetTable(std::move(header), std::move(table.records), std::move(table.verdicts));
    m_folder = tovela::sys::FolderOf(path);
    m_view->setFocus();
    return true;
}

std::string CTableWindow::CopyText() const
{
    std::vector<int> rows, columns;
    const QModelIndexList selected = m_view->selectionModel() ? m_view->selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) {
        for (int r = 0; r < m_proxy->rowCount(); ++r) rows.push_back(m_proxy->mapToSource(m_proxy->index(r, 0)).row());
        for (int c = 0; c < m_model.columnCount(); ++c) columns.push_back(c);
    } else {
        // The selection's rows in the order shown, and its columns.
        std::set<int> viewRows, cols;
        for (const QModelIndex& i : selected) {
            viewRows.insert(i.row());
            cols.insert(i.column());
        }
        for (int r : viewRows) rows.push_back(m_proxy->mapToSource(m_proxy->index(r, 0)).row());
        columns.assign(cols.begin(), cols.end());
    }
    return m_model.FormatTsv(rows, columns);
}

void CTableWindow::OnCopy() { QApplication::clipboard()->setText(ToQ(CopyText())); }

void CTableWindow::OnPaste() { PasteText(QApplication::clipboard()->text().toStdString()); }

void CTableWindow::OnNew()
{
    if (m_model.Rows() == 0 && m_model.Header().empty()) return;
    if (AfxMessageBox("表を空にしますか？ 表の内容は失われます。", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
    m_model.Clear();
}

void CTableWindow::OnOpen()
{
    CFileDialog dialog(TRUE, "csv", "", 0, "CSV ファイル (*.csv *.txt *.tsv)|*.csv;*.txt;*.tsv|すべてのファイル (*)|*||");
    dialog.m_initialDir = m_folder.empty() ? QDir::homePath().toStdString() : m_folder;
    if (dialog.DoModal() == IDOK) OpenFile(dialog.GetPathName());
}

void CTableWindow::OnAddRow()
{
    if (m_model.Header().empty()) {
        // An empty table gets the two columns every row needs.
        m_model.SetTable({std::string(NameOf(InputColumn::MeasurementDate).japanese),
                          std::string(NameOf(InputColumn::TotalBq).japanese)},
                         {});
    }
    const QModelIndex current = m_proxy->mapToSource(m_view->currentIndex());
    const int at = current.isValid() ? current.row() + 1 : static_cast<int>(m_model.Rows());
    m_model.insertRows(at, 1);
    const QModelIndex shown = m_proxy->mapFromSource(m_model.index(at, 0));
    m_view->setCurrentIndex(shown);
    m_view->setFocus();
}

void CTableWindow::OnDeleteRows()
{
    std::set<int> rows;
    for (const QModelIndex& i : m_view->selectionModel()->selectedIndexes()) rows.insert(m_proxy->mapToSource(i).row());
    if (rows.empty() && m_view->currentIndex().isValid()) rows.insert(m_proxy->mapToSource(m_view->currentIndex()).row());
    // From the bottom, so the rows above keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_model.removeRows(*it, 1);
}

std::string CTableWindow::ChooseSavePath(const char* ext, const char* filter)
{
    CFileDialog dialog(FALSE, ext, DatedFileName("tovela-table", "", ext).c_str(), OFN_OVERWRITEPROMPT, filter);
    dialog.m_initialDir = m_folder.empty() ? QDir::homePath().toStdString() : m_folder;
    if (dialog.DoModal() != IDOK) return {};
    const std::string path = dialog.GetPathName();
    m_folder = tovela::sys::FolderOf(path);
    return path;
}

bool CTableWindow::SaveFile(const std::string& path, std::string_view bytes)
{
    if (!bytes.empty() && tovela::sys::WriteFileAtomically(path, bytes)) return true;
    AfxMessageBox(SaveFailedText(path), MB_ICONERROR);
    return false;
}

void CTableWindow::OnSaveCsv()
{
    const std::string path = ChooseSavePath("csv", "CSV ファイル (*.csv)|*.csv||");
    if (!path.empty()) SaveFile(path, m_model.FormatCsv());
}

std::string CTableWindow::ConditionsText() const
{
    std::string s = "放出日: " + Text(m_release) + "　放出比率（137Cs：134Cs）: " + Text(m_ratio137) + "：" +
                    Text(m_ratio134) + "　計算日: " + Text(m_calc);
    s += "　基準値: " + (Text(m_limit).empty() ? std::string("なし") : Text(m_limit) + " " + LimitUnit());
    s += "　比率の許容差: " + Text(m_tolerance) + "%";
    return s;
}

void CTableWindow::OnSavePdf()
{
    std::vector<int> rows;
    for (int r = 0; r < m_proxy->rowCount(); ++r) rows.push_back(m_proxy->mapToSource(m_proxy->index(r, 0)).row());
    const std::string path = ChooseSavePath("pdf", "PDF ファイル (*.pdf)|*.pdf||");
    if (!path.empty()) SaveFile(path, FormatTablePdf(m_model, rows, ConditionsText(), MadeAtText()));
}

void CTableWindow::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CTableWindow::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    e->acceptProposedAction();
    OpenFile(urls.front().toLocalFile().toStdString());
}

bool CTableWindow::KeepTable()
{
    if (g_workFolder.empty()) return false;
    const std::string path = g_workFolder + kTableFileName;
    const std::string bytes = m_model.FormatInputCsv();
    if (bytes.empty()) {
        // An emptied table is kept empty: the old one must not come back.
        std::remove(path.c_str());
        return true;
    }
    if (bytes.size() > kMaxKeptTableBytes) return false;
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
    if (!ReadWholeFile(path, &bytes) || !ReadTableRecords(bytes, ',', &table, &stop) || table.records.empty()) return;
    std::vector<std::string> header = TakeHeader(&table);
    m_model.SetTable(std::move(header), std::move(table.records), std::move(table.verdicts));
}

namespace {

std::string TooLargeText()
{
    return "表が 64 MiB を超えているため、次回のために残すことができません。"
           "必要なら「CSVで保存」で保存してください。";
}

} // namespace

void CTableWindow::closeEvent(QCloseEvent* e)
{
    if (m_model.FormatInputCsv().size() > kMaxKeptTableBytes) {
        if (AfxMessageBox(TooLargeText() + "\nこのまま閉じますか？", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            e->ignore();
            return;
        }
    } else {
        KeepTable();
    }
    e->accept();
}

void CTableWindow::CloseForExit()
{
    if (!isVisible() && !m_restored) return;
    if (m_model.FormatInputCsv().size() > kMaxKeptTableBytes) AfxMessageBox(TooLargeText(), MB_ICONEXCLAMATION);
    else KeepTable();
    hide();
}
