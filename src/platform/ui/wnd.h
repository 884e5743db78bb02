#pragma once
// Windows and controls as the program's code uses them. A CWnd refers to a Qt
// widget it does not own; a control "subclassed" through data exchange gets
// the widget's paint and mouse events.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

using UINT = unsigned int;
using LPARAM = intptr_t;

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetSafeHwnd() const { return m_hWnd.data(); }
    bool IsWindow() const { return !m_hWnd.isNull(); }
    // Takes over an existing control: its paint and mouse events reach us.
    void SubclassWindow(QWidget* widget);

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void GetClientRect(RECT* rect) const;
    // Null rectangle: the whole client area. Repaints after the handler returns.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void EnableWindow(BOOL enable);
    BOOL IsWindowEnabled() const;
    void SetFocus();

    // Events of a subclassed control; the defaults do what Windows would.
    virtual void OnPaint() {}
    virtual void OnLButtonDown(UINT, POINT) {}
    virtual void OnMouseMove(UINT, POINT) {}
    virtual void OnLButtonUp(UINT, POINT) {}

protected:
    QPointer<QWidget> m_hWnd;
};

class CStatic : public CWnd {};
class CEdit : public CWnd {};

class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
};

// A device context for painting a window, valid inside its paint event.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

private:
    std::unique_ptr<QPainter> m_paint;
};

// The widget behind every control that can be subclassed: it forwards its
// paint and mouse events to the CWnd that took it over, and otherwise paints
// as the template says (a black rectangle, or nothing).
class HostWidget : public QWidget {
public:
    explicit HostWidget(QWidget* parent, bool blackRect);
    void SetHandler(CWnd* handler) { m_handler = handler; }
    CWnd* Handler() const { return m_handler; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CWnd* m_handler = nullptr;
    bool m_blackRect;
};

// A static text. Our Japanese fonts run wider than the ones the templates
// were laid out for, so a text that would not fit at the dialog's font is
// shown one or two pixels smaller rather than wrapped or cut: a result must
// never lose a digit.
class FitLabel : public QLabel {
public:
    explicit FitLabel(QWidget* parent) : QLabel(parent) {}
    void Refit();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// An edit control. Focus that the keyboard or the dialog brings selects the
// whole text, so typing replaces the value (a mouse click places the caret).
// It takes no drops. A text wider than the field at the dialog's font is
// drawn condensed, never taller or shorter, so no digit is cut off.
class EditField : public QLineEdit {
public:
    explicit EditField(QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Width in pixels a text in `font` may take without scrolling.
    int TextRoom(const QFont& font) const;
    void Refit();
    bool m_refitting = false;
    int m_stretch = 100;
};

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// The window menu. Linux window managers own the title-bar menu, so the dialog
// shows this one itself (Alt+Space, or a right click on its free area).
class CMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::string text;
    };
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
