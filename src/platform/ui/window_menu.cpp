// The window menu. Linux window managers own the title-bar menu, so the
// dialog shows its own: Alt+Space from any control, or a right click on the
// dialog's free area. A chosen item goes to OnSysCommand.
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "platform/ui/dialog_widget.h"
#include "platform/ui/qt_text.h"

bool DialogWidget::eventFilter(QObject* watched, QEvent* event)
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

void DialogWidget::contextMenuEvent(QContextMenuEvent* e)
{
    QWidget* child = childAt(e->pos());
    if (m_owner && (child == nullptr || qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)))
        m_owner->ShowSystemMenu(e->globalPos());
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    m_items.push_back({flags, id, text ? text : ""});
    return TRUE;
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
