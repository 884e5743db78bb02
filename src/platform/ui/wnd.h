#pragma once
// Windows and controls as the program's code uses them. A CWnd refers to a Qt
// widget it does not own; a control "subclassed" through data exchange gets
// the widget's paint and mouse events.

#include <QMap>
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

private:
    void Show(const QFont& f, bool wrap);
    // Widths of lines already measured, by pixel size, for m_widthsFont.
    // (A QMap: GCC 12 warns falsely about QHash's allocation at -O2 with LTO.)
    QMap<QPair<int, QString>, int> m_widths;
    QFont m_widthsFont;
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
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// One key of an accelerator table. With FVIRTKEY, `key` is a virtual-key
// code; those of letters and digits are their upper-case ASCII codes.
using BYTE = uint8_t;
using WORD = uint16_t;
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// A menu: the window menu, or a context menu. Linux window managers own the
// title-bar menu, so the dialog shows its window menu itself (Alt+Space,
// Shift+F10, the Menu key, or a right click on its free area).
class CMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::string text;  // "text\tshortcut"; & marks the access key
    };
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    // MF_GRAYED (or MF_DISABLED) makes the item unchoosable, MF_ENABLED
    // choosable again. The previous state, or -1 when no item has `id`.
    int EnableMenuItem(UINT id, UINT enable);
    // True when the menu holds `id` grayed or disabled.
    bool IsItemGrayed(UINT id) const;
    // Shows the menu at a screen position and waits for the user; the chosen
    // item's id (TPM_RETURNCMD), or 0 when the menu was closed without one.
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const;
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
