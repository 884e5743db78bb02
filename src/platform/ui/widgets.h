#pragma once
// The widgets behind the template's controls. Private to ui/: the layers
// above see only CWnd and its kin.

#include <QImage>
#include <QMap>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <string>

#include "platform/ui/wnd.h"

// The widget behind every control that can be subclassed: it forwards its
// paint and mouse events to the CWnd that took it over, and otherwise paints
// as the template says (a black rectangle, or nothing).
class HostWidget : public QWidget {
public:
    explicit HostWidget(QWidget* parent, bool blackRect);
    void SetHandler(CWnd* handler) { m_handler = handler; }
    CWnd* Handler() const { return m_handler; }
    // After the current event, tells a screen reader when the handler's
    // description has changed since it last heard it.
    void DescriptionMayChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWnd* m_handler = nullptr;
    bool m_blackRect;
    bool m_checkPending = false;
    std::string m_toldDescription;
};

// Lets a control without a background of its own paint what its parent and
// the siblings stacked under it show beneath it (a group box's inside, or a
// piece of its frame), kept from the first paint. Its repaint then stays its
// own: Qt would otherwise repaint the group box beneath, title and frame,
// every time. Nothing beneath a control changes while it stays in place.
class OwnBackground {
public:
    // After a move, a resize, a show or a change of style or palette: the
    // next paint has the toolkit's background beneath it again.
    void Forget(QWidget* control)
    {
        m_known = false;
        control->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    // At the start of the control's paint.
    void Paint(QWidget* control, const QPaintEvent* event);

private:
    // Keeps `picture` (what is beneath, or null when unknown) as one colour,
    // a picture, or nothing when it is not opaque.
    void Learn(QWidget* control, QImage picture);
    bool m_known = false;
    QColor m_colour;   // valid when beneath is one colour
    QImage m_picture;  // otherwise what is beneath, when it is opaque
};

// A static text. Our Japanese fonts run wider than the ones the templates
// were laid out for, so a text that would not fit at the dialog's font is
// shown one or two pixels smaller rather than wrapped or cut: a result must
// never lose a digit.
class FitLabel : public QLabel {
public:
    explicit FitLabel(QWidget* parent) : QLabel(parent) {}
    void Refit();
    // A live text is spoken when it is set, even when the user's focus is
    // elsewhere (a result, set by a button's command).
    void SetLive(bool live) { m_live = live; }
    bool IsLive() const { return m_live; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Show(const QFont& f, bool wrap);
    OwnBackground m_background;
    // Widths of lines already measured, by pixel size, for m_widthsFont.
    // (A QMap: GCC 12 warns falsely about QHash's allocation at -O2 with LTO.)
    QMap<QPair<int, QString>, int> m_widths;
    QFont m_widthsFont;
    bool m_live = false;
};

// An edit control. Focus that the keyboard or the dialog brings selects the
// whole text, so typing replaces the value (a mouse click places the caret).
// It takes no drops. A text wider than the field at the dialog's font is
// drawn condensed, never taller or shorter, so no digit is cut off.
class EditField : public QLineEdit {
public:
    explicit EditField(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Width in pixels a text in `font` may take without scrolling.
    int TextRoom(const QFont& font) const;
    void Refit();
    bool m_refitting = false;
    int m_stretch = 100;
    OwnBackground m_background;
};

// Tells a screen reader that a static's text changed from `old`; a live
// static is also spoken once the current event is handled, even when set to
// the same text again (the user asked again). Texts set by one command are
// spoken together, in the order they were set.
void TextChanged(FitLabel* label, const QString& old);
// A label of a window that is no dialog (a status line) read as the dialogs'
// statics are: by flat review, with its text. Call before it is shown.
void MakeReadableStatic(QLabel* label);
// Its text changed from `old`: screen readers hear of it, and with `speak`
// it is spoken wherever the focus is, as a result is.
void StaticTextChanged(QLabel* label, const QString& old, bool speak);
