// Message boxes, behind one replaceable handler.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/system/system.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt_text.h"

namespace {

// Opens a modal box over the active window: the low four bits of `type` choose the buttons and
// bits 0xF0 the icon. For example, the three-answer form sends 0x33, so 0x33 & 0xF0 = 0x30 gives a
// warning icon and 0x33 & 0xF = 3 gives three buttons.
int DefaultMessageBox(const MessageBoxCall& call)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQ(call.caption));
    box.setText(ToQ(call.text));
    // Any icon value other than error or exclamation, zero included, shows no icon.
    const UINT icon = call.type & 0xF0;
    box.setIcon(icon == MB_ICONERROR         ? QMessageBox::Critical
                : icon == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                             : QMessageBox::NoIcon);
    // Empty yes or no texts fall back to 「はい」 and 「いいえ」; the cancel button is the escape button,
    // so Esc also answers IDCANCEL.
    if ((call.type & 0xF) == MB_YESNOCANCEL) {
        QPushButton* yes =
            box.addButton(call.yes.empty() ? QStringLiteral("はい") : ToQ(call.yes), QMessageBox::YesRole);
        QPushButton* no = box.addButton(call.no.empty() ? QStringLiteral("いいえ") : ToQ(call.no), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        // The answer is read from the clicked button, so anything other than yes or no counts as
        // IDCANCEL.
        return box.clickedButton() == yes ? IDYES : box.clickedButton() == no ? IDNO : IDCANCEL;
    }
    if ((call.type & 0xF) == MB_OKCANCEL) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    }
    // Any other button value, MB_OK included, shows one OK button and always returns IDOK.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler = DefaultMessageBox;
    return handler;
}

}  // namespace

// An empty handler restores the default; the previous handler is returned so a test can put it
// back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler old = Handler();
    Handler() = handler ? std::move(handler) : DefaultMessageBox;
    return old;
}

std::string AfxGetAppTitle() { return tovela::sys::TitleOf(tovela::sys::GetModuleFileName()); }

// The caption is always the executable's title, and the yes and no texts stay empty.
int AfxMessageBox(const std::string& text, UINT type) { return Handler()({text, AfxGetAppTitle(), type, {}, {}}); }

int AfxMessageBox(const std::string& text, const std::string& yes, const std::string& no)
{
    return Handler()({text, AfxGetAppTitle(), MB_YESNOCANCEL | MB_ICONEXCLAMATION, yes, no});
}
