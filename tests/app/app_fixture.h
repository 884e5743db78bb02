/*
 * Gives each test a fresh main window over a temporary folder. SetUp points XDG_CONFIG_HOME and
 * the executable's location into that folder, and installs a message box handler that records each
 * call and answers IDOK. TearDown undoes these steps. Open clears the folder globals and settings
 * record before building the dialog. The helpers find controls by id and read, type into or click
 * them through Qt casts.
 */
#pragma once
// The real main window, created modeless on the offscreen platform, in a
// temporary program folder; message boxes are captured instead of shown.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

#include "store/preset_list.h"
#include "store/settings_file.h"
#include "app/vexmora_dlg.h"
#include "platform/system/system.h"
#include "res/resource.h"
#include "support/temp_folder.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterResources();
        // An unset variable is saved as empty, so TearDown unsets it again; a variable that was
        // set but empty is also restored as unset.
        m_oldXdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", (m_folder / "xdg").c_str(), 1);
        UseProgramFolder(m_folder.Path().string());
        SetMessageBoxHandler([this](const MessageBoxCall& call) {
            m_messages.push_back(call);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The window goes first and its pending events run while the recording handler is still
        // installed, so any message box shown on closing is captured, not displayed.
        m_dlg.reset();
        QApplication::processEvents();
        SetMessageBoxHandler(nullptr);
        tovela::sys::OverrideModuleFileName("");
        tovela::sys::OverrideClock(nullptr);
        if (m_oldXdg.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", m_oldXdg.c_str(), 1);
    }

    // The executable is taken to live in `folder`; process-wide state is
    // reset as at a fresh program start.
    void UseProgramFolder(const std::string& folder)
    {
        tovela::sys::OverrideModuleFileName(folder + "/tovela");
        g_programFolder.clear();
        g_workFolder.clear();
        g_settings = SettingsRecord{};
    }

    std::string WorkFile(const std::string& name) const { return m_folder / ("work/" + name); }

    CVexmoraDlg& Open()
    {
        // The same reset as UseProgramFolder, without the module name, so each window opened
        // starts from empty folder globals and a default settings record rather than what the
        // previous window left.
        m_dlg.reset();
        g_programFolder.clear();
        g_workFolder.clear();
        g_settings = SettingsRecord{};
        m_dlg = std::make_unique<CVexmoraDlg>();
        m_dlg->Create();
        return *m_dlg;
    }
    // Closes the window as the close button does.
    void Close()
    {
        m_dlg->OnSysCommand(SC_CLOSE, 0);
        QApplication::processEvents();
    }

    QWidget* Item(int id) const { return m_dlg->GetDlgItem(id); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Item(id)); }
    std::string Text(int id) const
    {
        // Reads an edit first, then a label; any other control, or an unknown id, gives an empty
        // string.
        if (auto* e = Edit(id)) return e->text().toStdString();
        if (auto* l = qobject_cast<QLabel*>(Item(id))) return l->text().toStdString();
        return {};
    }
    // Type and Click require the id to name a QLineEdit or QPushButton, since the cast result is
    // used unchecked; Type sets the text directly, without key events.
    void Type(int id, const std::string& text) { Edit(id)->setText(QString::fromStdString(text)); }
    void Click(int id) { qobject_cast<QPushButton*>(Item(id))->click(); }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(Item(IDC_PRESET)); }

    TempFolder m_folder;
    std::unique_ptr<CVexmoraDlg> m_dlg;
    std::vector<MessageBoxCall> m_messages;
    std::string m_oldXdg;
};
