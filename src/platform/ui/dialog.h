#pragma once
// Template-driven dialogs, data exchange, message boxes and the application
// object, as the program's code calls them.

#include <QIcon>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class QDialog;
class DialogWidget;

using HDROP = void*;
using HICON = QIcon*;
using INT_PTR = intptr_t;

// Styles, with their Windows values.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t DS_MODALFRAME = 0x80;
inline constexpr uint32_t WS_EX_ACCEPTFILES = 0x10;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x40000;
inline constexpr uint32_t ES_CENTER = 0x1;
inline constexpr uint32_t ES_RIGHT = 0x2;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr uint32_t SS_CENTER = 0x1;
inline constexpr uint32_t SS_ICON = 0x3;
inline constexpr uint32_t SS_BLACKRECT = 0x4;
inline constexpr uint32_t SS_NOPREFIX = 0x80;
inline constexpr uint32_t SS_NOTIFY = 0x100;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x3;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDC_STATIC = -1;

inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_CLOSE = 0xF060;

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;     // IDOK or IDCANCEL
inline constexpr UINT MB_YESNOCANCEL = 0x3;  // IDYES, IDNO or IDCANCEL
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;

enum class ControlKind { Static, Edit, Button, GroupBox, ComboBox };

// One control of a template; position and size in dialog units.
struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;
    int x, y, cx, cy;
    uint32_t style;
    const char* accessibleName = nullptr;
    int iconId = 0;  // a static that shows this icon resource
    // A static whose new text is spoken at once by a screen reader, wherever
    // the focus is (a live region).
    bool live = false;
};

struct DialogTemplate {
    int id;
    int cx, cy;  // dialog units
    const char* caption;
    const char* fontFace;
    int fontPoints;
    uint32_t style;
    uint32_t exStyle;
    std::vector<ControlTemplate> controls;
    // Items a combo box gets when the dialog initialises, before any exchange.
    std::vector<std::pair<int, std::string>> initData;
};

// Icons and strings of the program, registered by its resource module.
void RegisterIconResource(int id, const QIcon& icon);
void RegisterStringResource(int id, const std::string& text);
QIcon* LoadIconResource(int id);
std::string LoadStringResource(int id);

// Message boxes go through one replaceable handler; tests capture them.
struct MessageBoxCall {
    std::string text;
    std::string caption;
    UINT type;
    // MB_YESNOCANCEL: the yes and no buttons' texts, when not 「はい」「いいえ」.
    std::string yes, no;
};
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// A question of three answers with the buttons' own words: IDYES, IDNO or
// IDCANCEL (「キャンセル」, also Esc).
int AfxMessageBox(const std::string& text, const std::string& yes, const std::string& no);
// The executable's file name without extension.
std::string AfxGetAppTitle();

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    // Set by the first field that cannot be taken; every later one is skipped.
    bool m_failed = false;
};

// Integer: shown "%d"; taken only when the whole text is one int32.
void DDX_Text(CDataExchange* dx, int id, int32_t& value);
// Real: shown with 15 significant digits; taken only when the whole text is
// one finite decimal number.
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Scanners of the data exchange, exposed for tests: false for text that is
// not exactly one number.
bool ScanInt(const std::string& text, int32_t* value);
bool ScanReal(const std::string& text, double* value);

// Command handlers by control id and notification.
struct CommandMapEntry {
    int id;
    UINT code;
    void (CDialog::*handler)();
};
template <class D>
constexpr CommandMapEntry OnCommand(int id, UINT code, void (D::*handler)())
{
    return {id, code, static_cast<void (CDialog::*)()>(handler)};
}

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& tpl, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; OnDestroy has run when this returns.
    INT_PTR DoModal();
    // Creates the window without a modal loop (tests drive it by events).
    BOOL Create();
    void DestroyWindow();
    // OnDestroy, once per window, while the controls still exist; also run
    // alone when the process ends under a window that still stands.
    void NotifyDestroy();
    void EndDialog(int result);

    BOOL UpdateData(BOOL save = TRUE);
    QWidget* GetDlgItem(int id) const;
    CMenu* GetSystemMenu(BOOL revert);
    void SetIcon(HICON icon, BOOL big);
    BOOL IsIconic() const;
    // Sends a command as if the control had notified it.
    void SendCommand(int id, UINT code);
    // Shows the window menu; a chosen item goes to OnSysCommand.
    void ShowSystemMenu(QPoint globalPos);
    // Keys that choose window-menu items: a key sends its command to
    // OnSysCommand, unless that item is grayed (as TranslateAccelerator does).
    void LoadAccelTable(std::vector<ACCEL> table) { m_accelTable = std::move(table); }

    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    // A right click (screen position) or Shift+F10 / the Menu key (position
    // -1, -1) on `window`: a control, or the dialog itself for its free area.
    // By default the window menu opens from the keyboard anywhere, and from
    // the mouse on the free area, group boxes and labels.
    virtual void OnContextMenu(QWidget* window, POINT screenPos);
    virtual void OnDestroy() {}
    void OnPaint() override {}
    virtual void OnDropFiles(HDROP) {}

protected:
    virtual const std::vector<CommandMapEntry>& GetCommandMap() const;

private:
    friend class DialogWidget;
    void CreateWidget();
    void ApplyInitData();

    const DialogTemplate& m_template;
    CWnd* m_parent;
    DialogWidget* m_dialog = nullptr;
    std::map<int, QWidget*> m_items;
    std::vector<QWidget*> m_tabOrder;
    CMenu m_sysMenu;
    std::vector<ACCEL> m_accelTable;
    bool m_modal = false;
    bool m_destroyNotified = false;
    int m_result = 0;
};

// Dialog units to pixels for a template's font.
struct DialogBaseUnits {
    int x, y;
};
DialogBaseUnits BaseUnitsFor(const QFont& font);

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    virtual BOOL InitInstance() { return FALSE; }
    CWnd* m_pMainWnd = nullptr;
};
CWinApp* AfxGetApp();
void AfxEnableControlContainer();
// What the program sets up in the toolkit once it runs: number locale, the
// desktop entry and window class, Qt's own texts in Japanese.
void InitToolkit();
// Starts the toolkit and runs the one application object.
int AfxWinMain(int argc, char** argv);
