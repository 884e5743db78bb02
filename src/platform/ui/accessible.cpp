// What a screen reader gets from a dialog: only the controls a user can see,
// and a combo box named by its label rather than by its current item.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

#include "platform/ui/dialog_widget.h"

namespace {

// A template's hidden controls (the inert Debug button) are no part of what
// a user meets, so they are left out of the tree, not only marked invisible.
QWidgetList ShownControls(const QWidget* dialog)
{
    QWidgetList shown;
    for (QObject* child : dialog->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && !w->isHidden()) shown.append(w);
    }
    return shown;
}

class AccessibleDialog : public QAccessibleWidget {
public:
    explicit AccessibleDialog(QWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(ShownControls(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList shown = ShownControls(widget());
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        auto* w = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        return w ? static_cast<int>(ShownControls(widget()).indexOf(w)) : -1;
    }
};

// Qt names a combo box by its current item on Linux; the control's own name
// is what tells the user what the list is for. The item stays its value.
class AccessibleCombo : public QAccessibleWidget {
public:
    explicit AccessibleCombo(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || (t == QAccessible::Name && Combo()->accessibleName().isEmpty()))
            return Combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Combo()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    // The drop-down list, as Qt's own combo box offers it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == Combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) return QAccessibleWidget::doAction(name);
        if (Combo()->view()->isVisible()) Combo()->hidePopup();
        else Combo()->showPopup();
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* DialogInterfaces(const QString& className, QObject* object)
{
    if (className == QLatin1String("QDialog")) {
        if (auto* dialog = dynamic_cast<DialogWidget*>(object)) return new AccessibleDialog(dialog);
    }
    if (className == QLatin1String("QComboBox")) {
        if (auto* combo = qobject_cast<QComboBox*>(object)) return new AccessibleCombo(combo);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(DialogInterfaces);
        return true;
    }();
    (void)installed;
}
