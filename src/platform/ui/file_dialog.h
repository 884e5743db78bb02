#pragma once
// The save-as dialog, as the program's code calls it. Every dialog goes
// through one replaceable handler, as message boxes do, so tests answer it.

#include <functional>
#include <string>

#include "platform/ui/dialog.h"

using DWORD = uint32_t;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;

// What the dialog is asked to show.
struct FileDialogCall {
    std::string folder;      // where it opens
    std::string fileName;    // suggested name
    std::string defaultExt;  // added to a name typed without one ("pdf")
    std::string filter;      // "PDF (*.pdf)|*.pdf||", Windows' form
    DWORD flags;
    bool open = false;  // an open dialog: an existing file
};
// The chosen full path, or "" when the user cancelled.
using FileDialogHandler = std::function<std::string(const FileDialogCall&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

class CFileDialog {
public:
    // A save dialog, or with `openFile` an open dialog for an existing
    // file; the dialog opens over the active window.
    CFileDialog(BOOL openFile, const char* defaultExt, const char* fileName, DWORD flags, const char* filter,
                CWnd* parent = nullptr);
    // IDOK with a path chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    std::string GetPathName() const { return m_path; }
    // The folder the dialog opens in (lpstrInitialDir).
    std::string m_initialDir;

private:
    FileDialogCall m_call;
    std::string m_path;
};
