#pragma once
// The real main window with its file dialog answered by the test and the
// clock fixed, for the tests of results leaving the window: menus opened by
// the keys and clicks a user gives and read from inside their own loop.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_fixture.h"
#include "app/export_commands.h"
#include "app/export_csv.h"
#include "calc/calculation.h"
#include "calc/day_number.h"
#include "platform/ui/file_dialog.h"

namespace export_test {

namespace fs = std::filesystem;

struct MenuSeen {
    bool opened = false;
    std::vector<std::string> texts;  // separators as ""
    std::vector<bool> enabled;
    bool Enabled(const std::string& text) const
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == text) return enabled[i];
        }
        ADD_FAILURE() << "no item " << text;
        return false;
    }
};

// Item texts as a user sees them in the menus (no shortcut part).
inline std::string Shown(const char* itemText)
{
    const std::string s = itemText;
    return s.substr(0, s.find('\t'));
}

class ExportTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // 2026-12-17 12:00 UTC, whatever the machine's clock says.
        tovela::sys::OverrideClock([] { return int64_t{1797508800}; });
        SetFileDialogHandler([this](const FileDialogCall& call) {
            m_dialogs.push_back(call);
            return m_answer;
        });
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        SetFileDialogHandler(nullptr);
        AppTest::TearDown();
    }

    // Runs `open`, which should open a popup menu, and reads the menu from
    // inside its loop; chooses the item `choose` (by its shown text), or
    // closes the menu with Esc when it is empty.
    MenuSeen WithMenu(const std::function<void()>& open, const std::string& choose = {})
    {
        MenuSeen seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            seen.opened = true;
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                seen.texts.push_back(a->isSeparator() ? "" : a->text().toStdString());
                seen.enabled.push_back(a->isEnabled());
                if (!choose.empty() && a->text().toStdString() == choose) pick = a;
            }
            if (pick) menu->setActiveAction(pick);
            QKeyEvent key(QEvent::KeyPress, pick ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &key);
        });
        open();
        QApplication::processEvents();
        return seen;
    }

    // The Menu key, as the window system delivers it: a keyboard context
    // menu request to the focused control, then the key itself.
    static void MenuKey(QWidget* target)
    {
        const QPoint at(target->width() / 2, target->height() / 2);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        Key(target, Qt::Key_Menu, Qt::NoModifier);
    }
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &release);
    }
    // A right click in the middle of a control.
    static void RightClick(QWidget* target)
    {
        const QPoint at(target->width() / 2, target->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
    }

    // Chooses an export item from the chart's context menu.
    void ChooseFromChart(const char* itemText)
    {
        const MenuSeen seen = WithMenu([&] { RightClick(Item(IDC_GRAPH)); }, Shown(itemText));
        ASSERT_TRUE(seen.opened);
    }

    std::vector<FileDialogCall> m_dialogs;
    std::string m_answer;  // what the file dialog answers
};

inline const char* ItemText(UINT id)
{
    for (const ExportMenuItem& item : kExportMenuItems) {
        if (item.id == id) return item.text;
    }
    return "";
}

}  // namespace export_test
