// Template-driven dialogs: the window, its controls, modal and modeless runs.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QWindow>

#include "platform/ui/close_signals.h"
#include "platform/ui/dialog_widget.h"
#include "platform/ui/widgets.h"
#include "platform/ui/qt_text.h"

void DialogWidget::keyPressEvent(QKeyEvent* e)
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

void DialogWidget::closeEvent(QCloseEvent* e)
{
    if (m_closing || !m_owner) {
        e->accept();
        return;
    }
    // A window under a modal dialog of ours stays open until that dialog
    // closes: closing it would pull the window from under the dialog.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        e->ignore();
        return;
    }
    // The close button and Alt+F4 arrive as the window menu's Close.
    e->ignore();
    m_owner->OnSysCommand(SC_CLOSE, 0);
}

void DialogWidget::reject()
{
    if (m_owner) m_owner->OnCancel();
}

void DialogWidget::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void DialogWidget::dropEvent(QDropEvent* e)
{
    e->acceptProposedAction();
    if (m_owner) m_owner->OnDropFiles(nullptr);
}

void DialogWidget::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    if (m_owner) m_owner->OnPaint();
}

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
        auto* e = new EditField(parent);
        e->setAlignment((c.style & ES_RIGHT)    ? Qt::AlignRight | Qt::AlignVCenter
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
        b->setDefault((c.style & 0xF) == BS_DEFPUSHBUTTON);
        return b;
    }
    case ControlKind::GroupBox: return new QGroupBox(text, parent);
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

}  // namespace

void CDialog::CreateWidget()
{
    // Without a parent a dialog is owned by the main window, as on Windows,
    // so it opens centred over it.
    CWnd* owner = m_parent;
    if (!owner && AfxGetApp() && AfxGetApp()->m_pMainWnd != this) owner = AfxGetApp()->m_pMainWnd;
    QWidget* parentWidget = owner ? owner->GetSafeHwnd() : nullptr;
    InstallAccessibleInterfaces();
    m_dialog = new DialogWidget(this, parentWidget);
    m_destroyNotified = false;
    m_hWnd = m_dialog;
    m_dialog->setWindowTitle(QString::fromUtf8(m_template.caption));
    m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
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
        if (c.live) {
            if (auto* label = dynamic_cast<FitLabel*>(w)) label->SetLive(true);
        }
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
    // Modality has to be set before the window first shows: a visible
    // window does not become modal when its loop starts.
    if (m_modal) m_dialog->setWindowModality(Qt::ApplicationModal);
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
    NotifyDestroy();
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

void CDialog::NotifyDestroy()
{
    if (!m_dialog || m_destroyNotified) return;
    m_destroyNotified = true;
    // The controls still exist while the dialog hears of its destruction.
    OnDestroy();
    if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this) NoteMainWindowSaved();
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
    // The toolkit keeps one icon for both sizes: the one it already has,
    // set again, would have every picture of it converted and sent anew.
    if (m_dialog && icon && m_dialog->windowIcon().cacheKey() != icon->cacheKey()) m_dialog->setWindowIcon(*icon);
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
    // The framework's own entries: every dialog has its default OK and
    // Cancel, also one whose map is empty.
    if (code == BN_CLICKED && id == IDOK) OnOK();
    else if (code == BN_CLICKED && id == IDCANCEL) OnCancel();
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
    case SC_CLOSE: OnCancel(); break;
    case SC_MOVE:
        if (m_dialog && m_dialog->windowHandle()) m_dialog->windowHandle()->startSystemMove();
        break;
    default: break;
    }
}

const std::vector<CommandMapEntry>& CDialog::GetCommandMap() const
{
    static const std::vector<CommandMapEntry> none;
    return none;
}
