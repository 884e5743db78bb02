// Message boxes, behind one replaceable handler.
#include <QApplication>
#include <QMessageBox>

#include "platform/system/system.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt_text.h"

namespace {

int DefaultMessageBox(const MessageBoxCall& call)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQ(call.caption));
    box.setText(ToQ(call.text));
    const UINT icon = call.type & 0xF0;
    box.setIcon(icon == MB_ICONERROR ? QMessageBox::Critical
                : icon == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                             : QMessageBox::NoIcon);
    if ((call.type & 0xF) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler = DefaultMessageBox;
    return handler;
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler old = Handler();
    Handler() = handler ? std::move(handler) : DefaultMessageBox;
    return old;
}

std::string AfxGetAppTitle() { return tovela::sys::TitleOf(tovela::sys::GetModuleFileName()); }

int AfxMessageBox(const std::string& text, UINT type)
{
    return Handler()({text, AfxGetAppTitle(), type});
}
