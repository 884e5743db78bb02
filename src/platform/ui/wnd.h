#pragma once
// Windows and controls as the program's code uses them. A CWnd refers to a Qt
// widget it does not own; a control "subclassed" through data exchange gets
// the widget's paint and mouse events.

#include <QPointer>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

class QWidget;

using UINT = unsigned int;
using LPARAM = intptr_t;

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetSafeHwnd() const;
    bool IsWindow() const;
    // Takes over an existing control: its paint and mouse events reach us.
    void SubclassWindow(QWidget* widget);

    void SetWindowText(const std::string& text);
    void GetClientRect(RECT* rect) const;
    // Null rectangle: the whole client area. Repaints after the handler returns.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);

    // Events of a subclassed control; the defaults do what Windows would.
    virtual void OnPaint() {}
    virtual void OnLButtonDown(UINT, POINT) {}
    virtual void OnMouseMove(UINT, POINT) {}
    virtual void OnLButtonUp(UINT, POINT) {}
    // What a screen reader reads as the control's description, for a control
    // that draws its own content; empty for the others.
    virtual std::string GetAccessibleDescription() const { return {}; }

protected:
    QPointer<QWidget> m_hWnd;
};

class CStatic : public CWnd {};
class CEdit : public CWnd {};

class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);
};

// A device context for painting a window, valid inside its paint event.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

private:
    std::unique_ptr<QPainter> m_paint;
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
