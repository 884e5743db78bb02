// What a screen reader gets from a dialog: only the controls a user can see,
// in the order the window reads; a combo box named by its label rather than
// by its current item; statics with their text; a chart in words; results
// spoken as they arrive.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <algorithm>

#include "platform/ui/dialog_widget.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/widgets.h"

namespace {

// Marks a plain label of a window that is no dialog as a static.
constexpr const char* kStaticProperty = "tovelaStatic";

// Speaks what it is given through a notification: Orca presents a
// notification that becomes showing, wherever the focus is; a text change
// outside the focus it leaves unsaid. One per dialog, made when first needed.
class Announcer : public QObject {
public:
    explicit Announcer(QWidget* dialog) : QObject(dialog) {}

    static Announcer* Of(QWidget* dialog)
    {
        for (QObject* child : dialog->children()) {
            // The controls are passed over on a flag: a cast walks a widget's
            // class tree, and every result set would walk all of them.
            if (child->isWidgetType()) continue;
            if (auto* a = dynamic_cast<Announcer*>(child)) return a;
        }
        return new Announcer(dialog);
    }

    // A source set again before the speaking replaces its earlier text, so
    // what waits stays one text per source however long no event is handled.
    void Add(const QObject* source, const QString& text)
    {
        for (qsizetype i = 0; i < m_sources.size(); ++i) {
            if (m_sources[i] == source) {
                m_sources.remove(i);
                m_pending.remove(i);
                break;
            }
        }
        if (text.isEmpty()) return;
        m_sources.append(source);
        m_pending.append(text);
        if (!m_scheduled) {
            m_scheduled = true;
            QMetaObject::invokeMethod(
                this, [this] { Speak(); }, Qt::QueuedConnection);
        }
    }

    const QString& Text() const { return m_text; }

private:
    void Speak()
    {
        m_scheduled = false;
        if (m_pending.isEmpty()) return;
        m_text = m_pending.join(QLatin1Char('\n'));
        m_pending.clear();
        m_sources.clear();
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    QList<const QObject*> m_sources;  // only compared, never followed
    QStringList m_pending;
    QString m_text;
    bool m_scheduled = false;
};

class AccessibleAnnouncer : public QAccessibleObject {
public:
    explicit AccessibleAnnouncer(Announcer* a) : QAccessibleObject(a) {}
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<Announcer*>(object())->Text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    // Heard, never seen: flat review does not meet it a second time.
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
};

// A template's hidden controls (the inert Debug button) are no part of what
// a user meets, so they are left out of the tree, not only marked invisible.
// A group box is followed by the controls inside it, wherever the template
// lists them: the tree then reads group by group, as the window does.
QObjectList TreeChildren(const QWidget* dialog)
{
    QWidgetList shown, groups;
    Announcer* announcer = nullptr;
    for (QObject* child : dialog->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && !w->isHidden()) {
            shown.append(w);
            if (qobject_cast<QGroupBox*>(w)) groups.append(w);
        }
        if (auto* a = dynamic_cast<Announcer*>(child)) announcer = a;
    }
    auto groupOf = [&](const QWidget* w) -> const QWidget* {
        if (qobject_cast<const QGroupBox*>(w)) return nullptr;
        for (const QWidget* g : groups) {
            if (g->geometry().contains(w->geometry())) return g;
        }
        return nullptr;
    };
    QObjectList ordered;
    for (QWidget* w : shown) {
        if (groupOf(w)) continue;
        ordered.append(w);
        if (!groups.contains(w)) continue;
        for (QWidget* member : shown) {
            if (groupOf(member) == w) ordered.append(member);
        }
    }
    if (announcer) ordered.append(announcer);
    return ordered;
}

class AccessibleDialog : public QAccessibleWidget {
public:
    explicit AccessibleDialog(QWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(TreeChildren(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QObjectList children = TreeChildren(widget());
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(TreeChildren(widget()).indexOf(child->object())) : -1;
    }
};

// A static text, readable by flat review and "where am I" through its Text
// interface. A named static (a result) keeps its name; the others are named
// by their text, as Qt names labels.
class AccessibleStatic : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleStatic(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && Label()->accessibleName().isEmpty()) return Label()->text();
        return QAccessibleWidget::text(t);
    }
    // A static that shows an icon (the About box's) is a picture, as Qt has it.
    QAccessible::Role role() const override
    {
        return Label()->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = Label()->text();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Label()->text().size()); }

    // Lines as the label lays them out: from its top, one line spacing each,
    // left-aligned or centred; in screen coordinates.
    QRect characterRect(int offset) const override
    {
        const QString all = Label()->text();
        if (offset < 0 || offset >= all.size()) return {};
        // (lastIndexOf from -1 would search from the end.)
        const int lineStart = offset == 0 ? 0 : static_cast<int>(all.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
        const int lineIndex = static_cast<int>(all.left(lineStart).count(QLatin1Char('\n')));
        int lineEnd = static_cast<int>(all.indexOf(QLatin1Char('\n'), lineStart));
        if (lineEnd < 0) lineEnd = static_cast<int>(all.size());
        const QFontMetrics fm(Label()->font());
        const QString line = all.mid(lineStart, lineEnd - lineStart);
        const int x = LineLeft(fm, line) + fm.horizontalAdvance(line.left(offset - lineStart));
        const int width = all[offset] == QLatin1Char('\n') ? 1 : fm.horizontalAdvance(all[offset]);
        const QRect local(x, lineIndex * fm.lineSpacing(), width, fm.height());
        return QRect(Label()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint p = Label()->mapFromGlobal(point);
        if (!Label()->rect().contains(p)) return -1;
        const QString all = Label()->text();
        const QFontMetrics fm(Label()->font());
        const QStringList lines = all.split(QLatin1Char('\n'));
        const int lineIndex = p.y() / fm.lineSpacing();
        if (lineIndex >= lines.size()) return -1;
        int offset = 0;
        for (int i = 0; i < lineIndex; ++i) offset += static_cast<int>(lines[i].size()) + 1;
        const QString& line = lines[lineIndex];
        int x = LineLeft(fm, line);
        for (int i = 0; i < line.size(); ++i) {
            x += fm.horizontalAdvance(line[i]);
            if (p.x() < x) return offset + i;
        }
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLabel* Label() const { return static_cast<QLabel*>(widget()); }
    int LineLeft(const QFontMetrics& fm, const QString& line) const
    {
        if (!(Label()->alignment() & Qt::AlignHCenter)) return 0;
        return (Label()->width() - fm.horizontalAdvance(line)) / 2;
    }
};

// A control that draws itself (the chart): its name from the template, its
// description from the program's code, which knows what it drew.
class AccessibleHost : public QAccessibleWidget {
public:
    explicit AccessibleHost(HostWidget* host) : QAccessibleWidget(host, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description) {
            const CWnd* handler = static_cast<HostWidget*>(widget())->Handler();
            if (handler) return ToQ(handler->GetAccessibleDescription());
        }
        return QAccessibleWidget::text(t);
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
    if (className == QLatin1String("QLabel")) {
        if (auto* label = dynamic_cast<FitLabel*>(object)) return new AccessibleStatic(label);
        if (object->property(kStaticProperty).toBool()) return new AccessibleStatic(static_cast<QLabel*>(object));
    }
    if (className == QLatin1String("QWidget")) {
        if (auto* host = dynamic_cast<HostWidget*>(object)) return new AccessibleHost(host);
    }
    if (className == QLatin1String("QObject")) {
        if (auto* announcer = dynamic_cast<Announcer*>(object)) return new AccessibleAnnouncer(announcer);
    }
    if (className == QLatin1String("QDialog")) {
        if (auto* dialog = dynamic_cast<DialogWidget*>(object)) return new AccessibleDialog(dialog);
    }
    if (className == QLatin1String("QComboBox")) {
        if (auto* combo = qobject_cast<QComboBox*>(object)) return new AccessibleCombo(combo);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(DialogInterfaces);
        return true;
    }();
    (void)installed;
}

void MakeReadableStatic(QLabel* label) { label->setProperty(kStaticProperty, true); }

void StaticTextChanged(QLabel* label, const QString& old, bool speak)
{
    const QString now = label->text();
    if (now != old) {
        QAccessibleTextUpdateEvent changed(label, 0, old, now);
        QAccessible::updateAccessibility(&changed);
    }
    if (speak && label->window() != label) Announcer::Of(label->window())->Add(label, now);
}

void TextChanged(FitLabel* label, const QString& old)
{
    const QString now = label->text();
    if (now != old) {
        QAccessibleTextUpdateEvent changed(label, 0, old, now);
        QAccessible::updateAccessibility(&changed);
    }
    if (label->IsLive() && label->window() != label) Announcer::Of(label->window())->Add(label, now);
}

void HostWidget::DescriptionMayChange()
{
    if (m_checkPending || !QAccessible::isActive()) return;
    m_checkPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkPending = false;
            const std::string now = m_handler ? m_handler->GetAccessibleDescription() : std::string();
            if (now == m_toldDescription) return;
            m_toldDescription = now;
            QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        },
        Qt::QueuedConnection);
}
