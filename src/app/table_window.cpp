#include "app/table_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <set>
#include <vector>

#include "app/table_sort.h"
#include "batch/columns.h"
#include "batch/messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/widgets.h"

using namespace tovela::batch;

// Knows the editor of the cell being edited, so that a save, a close or the
// process's end takes what was typed into it.
class CTableCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        m_index = index;
        return editor;
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor == m_editor) m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    QWidget* OpenEditor() const { return m_index.isValid() ? m_editor.data() : nullptr; }
    const QPersistentModelIndex& EditedIndex() const { return m_index; }
    void CloseOpenEditor()
    {
        if (QWidget* editor = OpenEditor()) emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_index;
};

CTableWindow::CTableWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("一括計算 - Tovela"));
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(BuildConditions());
    m_proxy = new CTableSortProxy(this);
    m_proxy->setSourceModel(&m_model);
    m_view = new QTableView(central);
    m_view->setModel(m_proxy);
    m_delegate = new CTableCellDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(-1, Qt::AscendingOrder);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setAccessibleName(QStringLiteral("表"));
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setDefaultSectionSize(110);
    m_view->setWordWrap(false);
    // Tab and Shift+Tab leave the table, as in a spreadsheet's dialogs; the
    // arrows move between cells.
    m_view->setTabKeyNavigation(false);
    QHeaderView* header = m_view->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& p) {
        if (QMenu* menu = HeaderMenu(header->logicalIndexAt(p))) menu->exec(header->mapToGlobal(p));
    });
    layout->addWidget(m_view, 1);
    setCentralWidget(central);
    m_status = new QLabel(this);
    MakeReadableStatic(m_status);
    m_status->setAccessibleName(QStringLiteral("状態"));
    // The guidance for a table that cannot be computed is long: it wraps
    // rather than being cut at the window's edge.
    m_status->setWordWrap(true);
    statusBar()->addWidget(m_status, 1);
    BuildMenus();
    resize(960, 600);
    m_settingConditions = false;
    connect(&m_model, &QAbstractItemModel::dataChanged, this, [this] { OnTableChanged(); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this, columns = -1]() mutable {
        OnTableChanged();
        // Widths the user set stay while only the conditions change. Qt
        // measures at most a thousand rows, whatever the table's length.
        // Queued: the view takes the proxy's reset after this.
        if (m_model.columnCount() != columns)
            QMetaObject::invokeMethod(m_view, &QTableView::resizeColumnsToContents, Qt::QueuedConnection);
        columns = m_model.columnCount();
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] { OnTableChanged(); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this] { OnTableChanged(); });
    UpdateStatus();
}

CTableWindow::~CTableWindow() = default;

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
    // Ctrl+I: a key an edit field leaves alone.
    add(edit, "行を追加(&A)", QKeySequence(Qt::CTRL | Qt::Key_I), &CTableWindow::OnAddRow);
    // Ctrl+Delete: a field being edited takes it first (it deletes a word).
    add(edit, "行を削除(&D)", QKeySequence(Qt::CTRL | Qt::Key_Delete), &CTableWindow::OnDeleteRows);
    QAction* all = edit->addAction(QStringLiteral("すべて選択(&L)"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, m_view, &QAbstractItemView::selectAll);
    edit->addSeparator();
    // The header's role menu from the keyboard, for the current cell's column.
    add(edit, "列の役割(&R)...", QKeySequence(Qt::CTRL | Qt::Key_R), &CTableWindow::OnColumnRole);
}

void CTableWindow::OnColumnRole()
{
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    QMenu* menu = HeaderMenu(column);
    if (!menu) return;
    QHeaderView* header = m_view->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column), header->height());
    menu->exec(header->mapToGlobal(at));
}

QMenu* CTableWindow::HeaderMenu(int column)
{
    if (column < 0 || column >= static_cast<int>(m_model.Header().size())) return nullptr;
    delete m_headerMenu;
    m_headerMenu = new QMenu(QStringLiteral("列の役割"), this);
    const InputColumn current = m_model.ColumnRole(column);
    const bool uncertainty =
        current == InputColumn::UTotalBq || current == InputColumn::UCs137Bq || current == InputColumn::UCs134Bq;
    for (const ColumnRoleChoice& c : kColumnRoleChoices) {
        // A key for each item: the labels hold no letter to type.
        QAction* a = m_headerMenu->addAction(QString::fromUtf8(c.label) + QStringLiteral("(&") +
                                             QChar::fromLatin1(c.key) + u')');
        a->setCheckable(true);
        a->setChecked(c.role == current || (uncertainty && c.role == InputColumn::UTotalBq));
        connect(a, &QAction::triggered, this, [this, column, role = c.role] { m_model.SetColumnRole(column, role); });
    }
    return m_headerMenu;
}

void CTableWindow::OnTableChanged()
{
    // Another table than the one the user let go unkept, and than the one
    // the last note spoke of.
    m_tooLargeAccepted = false;
    m_note.clear();
    UpdateStatus();
}

void CTableWindow::CommitEdit(bool quiet)
{
    QWidget* editor = m_delegate->OpenEditor();
    if (!editor) return;
    if (!quiet) {
        m_delegate->setModelData(editor, m_proxy, m_delegate->EditedIndex());
        m_delegate->CloseOpenEditor();
        return;
    }
    // The text as the delegate would take it, straight into the table.
    const QByteArray property = editor->metaObject()->userProperty().name();
    const QModelIndex cell = m_proxy->mapToSource(m_delegate->EditedIndex());
    const QSignalBlocker unheard(&m_model);
    m_model.setData(cell, editor->property(property.constData()), Qt::EditRole);
}

void CTableWindow::Tell(const std::string& note)
{
    m_note = note;
    UpdateStatus(true);
}

void CTableWindow::UpdateStatus(bool speak)
{
    // 基準値 is in the unit the table's measurement headers name.
    const std::string unit = LimitUnit();
    m_limitLabel->setText(ToQ("基準値 [" + unit + "](&L):"));
    m_limit->setAccessibleName(ToQ("基準値 [" + unit + "]"));
    std::string s = m_note.empty() ? std::string() : m_note + "　";
    s += "行数: " + GroupedCount(static_cast<int64_t>(m_model.Rows())) +
         "　エラーのある行: " + GroupedCount(m_model.ErrorRows()) +
         "　不一致の行: " + GroupedCount(m_model.DisagreeRows());
    if (!m_model.TableError().empty()) s += "　✖ " + m_model.TableError();
    else if (!m_conditionMessage->text().isEmpty()) s += "　✖ 計算条件に誤りがあります";
    const QString old = m_status->text();
    m_status->setText(ToQ(s));
    StaticTextChanged(m_status, old, speak);
}

std::string CTableWindow::CopyText() const
{
    const QItemSelection selection =
        m_view->selectionModel() ? m_view->selectionModel()->selection() : QItemSelection();
    if (selection.isEmpty()) {
        std::vector<int> columns(static_cast<size_t>(m_model.columnCount()));
        for (size_t c = 0; c < columns.size(); ++c) columns[c] = static_cast<int>(c);
        return m_model.FormatTsv(m_proxy->ShownRows(), columns);
    }
    // The selection's rows in the order shown, and its columns, read from
    // its ranges: Ctrl+A over 100,000 rows is one range, not a million cells.
    std::vector<char> rowPicked(static_cast<size_t>(m_proxy->rowCount()));
    std::vector<char> columnPicked(static_cast<size_t>(m_proxy->columnCount()));
    for (const QItemSelectionRange& range : selection) {
        for (int r = range.top(); r <= range.bottom(); ++r) rowPicked[static_cast<size_t>(r)] = 1;
        for (int c = range.left(); c <= range.right(); ++c) columnPicked[static_cast<size_t>(c)] = 1;
    }
    std::vector<int> rows, columns;
    const std::vector<int> shown = m_proxy->ShownRows();
    for (size_t r = 0; r < rowPicked.size(); ++r)
        if (rowPicked[r]) rows.push_back(shown[r]);
    for (size_t c = 0; c < columnPicked.size(); ++c)
        if (columnPicked[c]) columns.push_back(static_cast<int>(c));
    return m_model.FormatTsv(rows, columns);
}

void CTableWindow::OnCopy()
{
    CommitEdit();
    QApplication::clipboard()->setText(ToQ(CopyText()));
}

void CTableWindow::OnPaste() { PasteText(QApplication::clipboard()->text().toStdString()); }

void CTableWindow::OnNew()
{
    if (m_model.Rows() == 0 && m_model.Header().empty()) return;
    if (AfxMessageBox("表を空にしますか？ 表の内容は失われます。", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
    m_model.Clear();
    Tell("表を空にしました");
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
    if (rows.empty() && m_view->currentIndex().isValid())
        rows.insert(m_proxy->mapToSource(m_view->currentIndex()).row());
    // From the bottom, so the rows above keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_model.removeRows(*it, 1);
}
