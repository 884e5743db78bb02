// The window menu and context menus. Linux window managers own the title-bar
// menu, and desktops take Alt+Space for their own, so the dialog opens its
// window menu itself: Alt+Space, Shift+F10 or the Menu key from any control,
// or a right click on the dialog's free area. A chosen item goes to
// OnSysCommand; keys of the accelerator table choose items directly.
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "platform/ui/dialog_widget.h"
#include "platform/ui/qt_text.h"

namespace {

// The control of `dialog` that holds `w` (a combo box holds inner widgets),
// or the dialog itself.
QWidget* ControlOf(QWidget* dialog, QWidget* w)
{
    while (w && w != dialog && w->parentWidget() != dialog) w = w->parentWidget();
    return w ? w : dialog;
}

Qt::KeyboardModifiers Modifiers(const QKeyEvent* key)
{
    return key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The Menu key reaches us as a keyboard context-menu event, which the
// platform makes of it (X11 and Wayland do, as Windows does); Shift+F10 only
// Windows turns into one.
bool IsContextMenuKey(const QKeyEvent* key) { return key->key() == Qt::Key_F10 && Modifiers(key) == Qt::ShiftModifier; }

bool Matches(const ACCEL& a, const QKeyEvent* key)
{
    Qt::KeyboardModifiers want;
    if (a.fVirt & FSHIFT) want |= Qt::ShiftModifier;
    if (a.fVirt & FCONTROL) want |= Qt::ControlModifier;
    if (a.fVirt & FALT) want |= Qt::AltModifier;
    // Letters and digits: virtual-key codes and Qt's key codes are both ASCII.
    return (a.fVirt & FVIRTKEY) && key->key() == a.key && Modifiers(key) == want;
}

}  // namespace

bool DialogWidget::eventFilter(QObject* watched, QEvent* event)
{
    // From the keyboard, a control's own context menu (an edit field's)
    // gives way to the dialog's.
    if (m_owner && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            m_owner->OnContextMenu(ControlOf(this, widget), POINT{-1, -1});
            event->accept();
            return true;
        }
    }
    if (m_owner && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            const bool press = event->type() == QEvent::KeyPress;
            if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier)) {
                if (press) m_owner->ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
                event->accept();
                return true;
            }
            if (IsContextMenuKey(key)) {
                if (press) m_owner->OnContextMenu(ControlOf(this, widget), POINT{-1, -1});
                event->accept();
                return true;
            }
            for (const ACCEL& a : m_owner->m_accelTable) {
                if (!Matches(a, key)) continue;
                if (press && !m_owner->m_sysMenu.IsItemGrayed(a.cmd)) m_owner->OnSysCommand(a.cmd, 0);
                event->accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A right click: controls that have a menu of their own (edit fields) keep
// it; the others pass the click on to here.
void DialogWidget::contextMenuEvent(QContextMenuEvent* e)
{
    if (!m_owner) return;
    const QPoint global = e->globalPos();
    m_owner->OnContextMenu(ControlOf(this, childAt(e->pos())), POINT{global.x(), global.y()});
}

void CDialog::OnContextMenu(QWidget* window, POINT screenPos)
{
    if (!m_dialog || !window) return;
    if (screenPos.x == -1 && screenPos.y == -1) {
        // From the keyboard: below the control that has the focus.
        const QPoint at = window == m_dialog ? QPoint(0, 0) : QPoint(0, window->height());
        ShowSystemMenu(window->mapToGlobal(at));
        return;
    }
    if (window == m_dialog || qobject_cast<QGroupBox*>(window) || qobject_cast<QLabel*>(window))
        ShowSystemMenu(QPoint(screenPos.x, screenPos.y));
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    m_items.push_back({flags, id, text ? text : ""});
    return TRUE;
}

int CMenu::EnableMenuItem(UINT id, UINT enable)
{
    for (Item& item : m_items) {
        if ((item.flags & MF_SEPARATOR) || item.id != id) continue;
        const int previous = static_cast<int>(item.flags & (MF_GRAYED | MF_DISABLED));
        item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
        return previous;
    }
    return -1;
}

bool CMenu::IsItemGrayed(UINT id) const
{
    for (const Item& item : m_items) {
        if (!(item.flags & MF_SEPARATOR) && item.id == id) return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    }
    return false;
}

UINT CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* owner) const
{
    QMenu menu(owner ? owner->GetSafeHwnd() : nullptr);
    for (const Item& item : m_items) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        const std::string::size_type tab = item.text.find('\t');
        QAction* a = menu.addAction(ToQ(item.text.substr(0, tab)));
        if (tab != std::string::npos) {
            a->setShortcut(QKeySequence(ToQ(item.text.substr(tab + 1))));
            a->setShortcutVisibleInContextMenu(true);
        }
        a->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
        a->setData(item.id);
    }
    QAction* chosen = menu.exec(QPoint(x, y));
    return chosen ? chosen->data().toUInt() : 0;
}

void CDialog::ShowSystemMenu(QPoint globalPos)
{
    if (!m_dialog) return;
    if (const UINT id = m_sysMenu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, globalPos.x(), globalPos.y(), this))
        OnSysCommand(id, 0);
}
