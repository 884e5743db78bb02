#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/system/system.h"
#include "platform/ui/dialog.h"

namespace {

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::map<int, QIcon>& Icons()
{
    static std::map<int, QIcon> icons;
    return icons;
}
std::map<int, std::string>& Strings()
{
    static std::map<int, std::string> strings;
    return strings;
}

int DefaultMessageBox(const MessageBoxCall& call)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQ(call.caption));
    box.setText(ToQ(call.text));
    const UINT icon = call.type & 0xF0;
    box.setIcon(icon == MB_ICONERROR ? QMessageBox::Critical
                : icon == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                             : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler = DefaultMessageBox;
    return handler;
}

CWinApp*& TheApp()
{
    static CWinApp* app = nullptr;
    return app;
}

} // namespace

void RegisterIconResource(int id, const QIcon& icon) { Icons()[id] = icon; }
void RegisterStringResource(int id, const std::string& text) { Strings()[id] = text; }

QIcon* LoadIconResource(int id)
{
    auto it = Icons().find(id);
    return it == Icons().end() ? nullptr : &it->second;
}

std::string LoadStringResource(int id)
{
    auto it = Strings().find(id);
    return it == Strings().end() ? std::string() : it->second;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler old = Handler();
    Handler() = handler ? std::move(handler) : DefaultMessageBox;
    return old;
}

std::string AfxGetAppTitle() { return tovela::sys::TitleOf(tovela::sys::GetModuleFileName()); }

int AfxMessageBox(const std::string& text, UINT type)
{
    return Handler()({text, AfxGetAppTitle(), type});
}

// ---------------------------------------------------------------------------
// Data exchange

namespace {

size_t SkipBlanks(const std::string& s, size_t i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool ScanInt(const std::string& text, int32_t* value)
{
    size_t i = SkipBlanks(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == digits) return false;
    const std::string number = text.substr(start, i - start);
    if (SkipBlanks(text, i) != text.size()) return false;
    errno = 0;
    const long long v = std::strtoll(number.c_str(), nullptr, 10);
    // Out of range is not an integer this field can hold.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ScanReal(const std::string& text, double* value)
{
    // Plain decimal notation only: no hexadecimal, no "inf" or "nan".
    size_t i = SkipBlanks(text, 0);
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = 0;
    while (i < text.size() && IsDigit(text[i])) { ++i; ++mantissa; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) { ++i; ++mantissa; }
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t expDigits = j;
        while (j < text.size() && IsDigit(text[j])) ++j;
        if (j == expDigits) return false;
        i = j;
    }
    if (SkipBlanks(text, i) != text.size()) return false;
    const std::string number = text.substr(start, i - start);
    const double v = std::strtod(number.c_str(), nullptr);
    // "1e999" overflows: that is no value a calculation can use.
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

namespace {

void Fail(CDataExchange* dx, int id, const char* message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    if (QWidget* w = dx->m_pDlgWnd->GetDlgItem(id)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    }
    dx->m_failed = true;
}

QLineEdit* EditOf(CDataExchange* dx, int id) { return qobject_cast<QLineEdit*>(dx->m_pDlgWnd->GetDlgItem(id)); }

} // namespace

void DDX_Text(CDataExchange* dx, int id, int32_t& value)
{
    if (dx->m_failed) return;
    QLineEdit* e = EditOf(dx, id);
    if (!e) return;
    if (!dx->m_bSaveAndValidate) {
        e->setText(QString::number(value));
        e->setCursorPosition(0);
        return;
    }
    int32_t v;
    if (!ScanInt(e->text().toStdString(), &v)) return Fail(dx, id, "整数を入力してください。");
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    if (dx->m_failed) return;
    QLineEdit* e = EditOf(dx, id);
    if (!e) return;
    if (!dx->m_bSaveAndValidate) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*g", 15, value);
        e->setText(QString::fromLatin1(buf));
        e->setCursorPosition(0);
        return;
    }
    double v;
    if (!ScanReal(e->text().toStdString(), &v)) return Fail(dx, id, "数字を入力してください。");
    value = v;
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    if (dx->m_failed) return;
    auto* c = qobject_cast<QComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!c) return;
    if (dx->m_bSaveAndValidate) index = c->currentIndex();
    else c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (dx->m_failed || control.IsWindow()) return;
    if (QWidget* w = dx->m_pDlgWnd->GetDlgItem(id)) control.SubclassWindow(w);
}

// ---------------------------------------------------------------------------
// The dialog window

class DialogWidget : public QDialog {
public:
    explicit DialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }
    bool m_closing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_owner && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(watched);
            if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier) && widget &&
                widget->window() == this) {
                if (event->type() == QEvent::KeyPress) m_owner->ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
                event->accept();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!m_owner) return;
        const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            // A focused push button takes Enter itself; everywhere else it is OK.
            m_owner->OnOK();
            return;
        }
        if (plain && e->key() == Qt::Key_Escape) {
            m_owner->OnCancel();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (m_closing || !m_owner) {
            e->accept();
            return;
        }
        // The close button and Alt+F4 arrive as the window menu's Close.
        e->ignore();
        m_owner->OnSysCommand(SC_CLOSE, 0);
    }
    void reject() override
    {
        if (m_owner) m_owner->OnCancel();
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        QWidget* child = childAt(e->pos());
        if (m_owner && (child == nullptr || qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)))
            m_owner->ShowSystemMenu(e->globalPos());
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        e->acceptProposedAction();
        if (m_owner) m_owner->OnDropFiles(nullptr);
    }
    void paintEvent(QPaintEvent* e) override
    {
        QDialog::paintEvent(e);
        if (m_owner) m_owner->OnPaint();
    }

private:
    CDialog* m_owner;
};

DialogBaseUnits BaseUnitsFor(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, fm.height()};
}

CDialog::CDialog(const DialogTemplate& tpl, CWnd* parent) : m_template(tpl), m_parent(parent)
{
    m_sysMenu.AppendMenu(MF_STRING, SC_MOVE, "移動(&M)");
    m_sysMenu.AppendMenu(MF_SEPARATOR);
    m_sysMenu.AppendMenu(MF_STRING, SC_CLOSE, "閉じる(&C)\tAlt+F4");
}

CDialog::~CDialog()
{
    if (m_dialog) {
        m_dialog->Detach();
        delete m_dialog;
    }
}

namespace {

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent)
{
    const QString text = c.text ? QString::fromUtf8(c.text) : QString();
    switch (c.kind) {
    case ControlKind::Edit: {
        auto* e = new QLineEdit(parent);
        e->setAlignment((c.style & ES_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter
                        : (c.style & ES_CENTER) ? Qt::AlignHCenter | Qt::AlignVCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
        e->setText(text);
        // The templates' fields are narrow: give the digits every pixel.
        e->setTextMargins(-1, 0, -1, 0);
        return e;
    }
    case ControlKind::Button: {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(true);
        return b;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::ComboBox: {
        auto* cb = new QComboBox(parent);
        cb->setMaxVisibleItems(16);
        return cb;
    }
    case ControlKind::Static:
        if ((c.style & 0x1F) == SS_BLACKRECT) return new HostWidget(parent, true);
        auto* l = new FitLabel(parent);
        l->setMargin(0);
        if (c.iconId != 0) {
            if (QIcon* icon = LoadIconResource(c.iconId)) l->setPixmap(icon->pixmap(32, 32));
        } else {
            l->setText(text);
            l->setTextFormat(Qt::PlainText);
        }
        l->setAlignment(((c.style & 0x1F) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        return l;
    }
    return nullptr;
}

} // namespace

void CDialog::CreateWidget()
{
    // Without a parent a dialog is owned by the main window, as on Windows,
    // so it opens centred over it.
    CWnd* owner = m_parent;
    if (!owner && AfxGetApp() && AfxGetApp()->m_pMainWnd != this) owner = AfxGetApp()->m_pMainWnd;
    QWidget* parentWidget = owner ? owner->GetSafeHwnd() : nullptr;
    m_dialog = new DialogWidget(this, parentWidget);
    m_hWnd = m_dialog;
    m_dialog->setWindowTitle(QString::fromUtf8(m_template.caption));
    m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint);
    // 9 points at 96 dots per inch, as the templates were laid out for.
    const int fontPx = (m_template.fontPoints * 96 + 36) / 72;
    const QFont font = MapFont(m_template.fontFace, fontPx, FW_NORMAL, false);
    m_dialog->setFont(font);
    const DialogBaseUnits bu = BaseUnitsFor(font);
    auto px = [&](int dlu, int base, int div) { return (dlu * base + div / 2) / div; };
    m_dialog->setFixedSize(px(m_template.cx, bu.x, 4), px(m_template.cy, bu.y, 8));
    m_dialog->setAcceptDrops((m_template.exStyle & WS_EX_ACCEPTFILES) != 0);
    // Alt+Space opens the window menu whichever control has the focus (an
    // edit field would otherwise take the space).
    qApp->installEventFilter(m_dialog);

    for (const ControlTemplate& c : m_template.controls) {
        QWidget* w = MakeControl(c, m_dialog);
        if (!w) continue;
        // A combo box's template height is that of its open list; closed, it
        // is one line high.
        const int height = c.kind == ControlKind::ComboBox ? w->sizeHint().height() : px(c.cy, bu.y, 8);
        w->setGeometry(px(c.x, bu.x, 4), px(c.y, bu.y, 8), px(c.cx, bu.x, 4), height);
        w->setEnabled((c.style & WS_DISABLED) == 0);
        w->setVisible((c.style & WS_VISIBLE) != 0);
        if (c.accessibleName) w->setAccessibleName(QString::fromUtf8(c.accessibleName));
        if (c.style & WS_TABSTOP) {
            w->setFocusPolicy(Qt::StrongFocus);
            m_tabOrder.push_back(w);
        } else {
            w->setFocusPolicy(Qt::NoFocus);
        }
        if (c.id != IDC_STATIC) {
            m_items[c.id] = w;
            if (c.kind == ControlKind::Button) {
                QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, m_dialog,
                                 [this, id = c.id] { SendCommand(id, BN_CLICKED); });
            } else if (c.kind == ControlKind::ComboBox) {
                QObject::connect(static_cast<QComboBox*>(w), &QComboBox::activated, m_dialog,
                                 [this, id = c.id](int) { SendCommand(id, CBN_SELCHANGE); });
            }
        }
    }
    for (size_t i = 1; i < m_tabOrder.size(); ++i) QWidget::setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    ApplyInitData();
}

void CDialog::ApplyInitData()
{
    for (const auto& [id, text] : m_template.initData) {
        if (auto* c = qobject_cast<QComboBox*>(GetDlgItem(id))) c->addItem(ToQ(text));
    }
}

BOOL CDialog::Create()
{
    if (m_dialog) return FALSE;
    CreateWidget();
    const BOOL focusDefault = OnInitDialog();
    m_dialog->show();
    if (focusDefault) {
        for (QWidget* w : m_tabOrder) {
            if (w->isEnabled() && w->isVisible()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    m_modal = true;
    Create();
    if (m_dialog) m_dialog->exec();
    DestroyWindow();
    m_modal = false;
    return m_result;
}

void CDialog::DestroyWindow()
{
    if (!m_dialog) return;
    // The controls still exist while the dialog hears of its destruction.
    OnDestroy();
    DialogWidget* w = m_dialog;
    m_dialog = nullptr;
    m_hWnd = nullptr;
    m_items.clear();
    m_tabOrder.clear();
    w->Detach();
    w->m_closing = true;
    w->hide();
    w->deleteLater();
}

void CDialog::EndDialog(int result)
{
    m_result = result;
    if (!m_dialog) return;
    if (m_modal) {
        m_dialog->m_closing = true;
        m_dialog->done(result);
    } else {
        DestroyWindow();
    }
}

BOOL CDialog::UpdateData(BOOL save)
{
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return dx.m_failed ? FALSE : TRUE;
}

QWidget* CDialog::GetDlgItem(int id) const
{
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

CMenu* CDialog::GetSystemMenu(BOOL) { return &m_sysMenu; }

void CDialog::SetIcon(HICON icon, BOOL)
{
    if (m_dialog && icon) m_dialog->setWindowIcon(*icon);
}

BOOL CDialog::IsIconic() const { return m_dialog && m_dialog->isMinimized() ? TRUE : FALSE; }

void CDialog::SendCommand(int id, UINT code)
{
    for (const CommandMapEntry& e : GetCommandMap()) {
        if (e.id == id && e.code == code) {
            (this->*e.handler)();
            return;
        }
    }
}

void CDialog::ShowSystemMenu(QPoint globalPos)
{
    if (!m_dialog) return;
    QMenu menu(m_dialog);
    for (const CMenu::Item& item : m_sysMenu.Items()) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        const std::string::size_type tab = item.text.find('\t');
        QAction* a = menu.addAction(ToQ(item.text.substr(0, tab)));
        if (tab != std::string::npos) a->setShortcut(QKeySequence(ToQ(item.text.substr(tab + 1))));
        a->setData(item.id);
    }
    if (QAction* chosen = menu.exec(globalPos)) OnSysCommand(chosen->data().toUInt(), 0);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnSysCommand(UINT id, LPARAM)
{
    switch (id & 0xFFF0) {
    case SC_CLOSE:
        OnCancel();
        break;
    case SC_MOVE:
        if (m_dialog && m_dialog->windowHandle()) m_dialog->windowHandle()->startSystemMove();
        break;
    default:
        break;
    }
}

const std::vector<CommandMapEntry>& CDialog::GetCommandMap() const
{
    static const std::vector<CommandMapEntry> none;
    return none;
}

// ---------------------------------------------------------------------------
// The application object

CWinApp::CWinApp() { TheApp() = this; }

CWinApp::~CWinApp()
{
    if (TheApp() == this) TheApp() = nullptr;
}

CWinApp* AfxGetApp() { return TheApp(); }

void AfxEnableControlContainer() {}

int AfxWinMain(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Qt adopts the user's locale; reals are written and read with a point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    if (CWinApp* app = AfxGetApp()) app->InitInstance();
    return 0;
}
