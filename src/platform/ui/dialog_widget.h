#pragma once
// The Qt window behind a CDialog: it turns keys, the close button, drops and
// the window menu's triggers into the dialog's handlers. Private to ui/.

#include <QDialog>

#include "platform/ui/dialog.h"

// Makes every dialog's accessibility interfaces ours (accessible.cpp).
void InstallAccessibleInterfaces();

class DialogWidget : public QDialog {
public:
    explicit DialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }
    bool m_closing = false;

protected:
    // Window menu triggers (window_menu.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CDialog* m_owner;
};
