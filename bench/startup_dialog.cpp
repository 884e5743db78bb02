// The plain program the window's start is held against: a Qt dialog with
// the main window's template, its labels, its font and its size, built with
// nothing but Qt's own widgets. The start-up bench runs it beside tovela.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"
#include "res/resource.h"

namespace {

QWidget* PlainControl(const ControlTemplate& c, QWidget* parent)
{
    const QString text = QString::fromUtf8(c.text ? c.text : "");
    switch (c.kind) {
    case ControlKind::Static: return new QLabel(text, parent);
    case ControlKind::Edit: return new QLineEdit(text, parent);
    case ControlKind::Button: return new QPushButton(text, parent);
    case ControlKind::GroupBox: return new QGroupBox(text, parent);
    case ControlKind::ComboBox: return new QComboBox(parent);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const DialogTemplate& t = MainDialogTemplate();
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(t.caption));
    const QFont font = MapFont(t.fontFace, (t.fontPoints * 96 + 36) / 72, FW_NORMAL, false);
    dialog.setFont(font);
    const DialogBaseUnits bu = BaseUnitsFor(font);
    const auto px = [](int dlu, int base, int div) { return (dlu * base + div / 2) / div; };
    dialog.setFixedSize(px(t.cx, bu.x, 4), px(t.cy, bu.y, 8));
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = PlainControl(c, &dialog);
        w->setGeometry(px(c.x, bu.x, 4), px(c.y, bu.y, 8), px(c.cx, bu.x, 4), px(c.cy, bu.y, 8));
        w->setEnabled((c.style & WS_DISABLED) == 0);
        w->setVisible((c.style & WS_VISIBLE) != 0);
    }
    dialog.show();
    return app.exec();
}
