// Dialog data exchange: members to controls and back, with the framework's
// messages and its stop at the first field that cannot be taken.
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>

#include "calc/text_rules.h"
#include "platform/ui/dialog.h"

namespace {

void Fail(CDataExchange* dx, int id, const char* message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    if (QWidget* w = dx->m_pDlgWnd->GetDlgItem(id)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    }
    dx->m_failed = true;
}

// The field of a number. It asks the input method for a number's characters.
QLineEdit* NumberEdit(CDataExchange* dx, int id)
{
    auto* e = qobject_cast<QLineEdit*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (e) e->setInputMethodHints(e->inputMethodHints() | Qt::ImhFormattedNumbersOnly);
    return e;
}

// Digits typed in full-width mode are taken as the ASCII ones; any other
// character goes to the scanner as typed.
std::string NumberText(const QLineEdit* e) { return tovela::HalfWidthNumberText(e->text().toStdString()); }

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int32_t& value)
{
    if (dx->m_failed) return;
    QLineEdit* e = NumberEdit(dx, id);
    if (!e) return;
    if (!dx->m_bSaveAndValidate) {
        e->setText(QString::number(value));
        e->setCursorPosition(0);
        return;
    }
    int32_t v;
    if (!ScanInt(NumberText(e), &v)) return Fail(dx, id, "整数を入力してください。");
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    if (dx->m_failed) return;
    QLineEdit* e = NumberEdit(dx, id);
    if (!e) return;
    if (!dx->m_bSaveAndValidate) {
        e->setText(QString::fromStdString(tovela::FieldRealText(value)));
        e->setCursorPosition(0);
        return;
    }
    double v;
    if (!ScanReal(NumberText(e), &v)) return Fail(dx, id, "数字を入力してください。");
    value = v;
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    if (dx->m_failed) return;
    auto* c = qobject_cast<QComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!c) return;
    if (dx->m_bSaveAndValidate) index = c->currentIndex();
    else c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (dx->m_failed || control.IsWindow()) return;
    if (QWidget* w = dx->m_pDlgWnd->GetDlgItem(id)) control.SubclassWindow(w);
}
