#pragma once
// The main window opened with its entries typed, then its 一括計算 window,
// on the real widgets (offscreen); file dialogs answered by the test.
#include <QClipboard>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/table_window.h"
#include "platform/ui/file_dialog.h"

inline std::string Output(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::string WithoutCr(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != '\r') out.push_back(c);
    return out;
}

class TableWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        SetFileDialogHandler([this](const FileDialogCall& call) {
            m_dialogs.push_back(call);
            return m_answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogHandler(nullptr);
        AppTest::TearDown();
    }

    // The main window opened, its entries typed, then the table window;
    // `fresh`: without a table kept from an earlier test step.
    CTableWindow& OpenTable(bool fresh = true)
    {
        m_dlg.reset();
        if (fresh) std::filesystem::remove(WorkFile(kTableFileName));
        Open();
        for (int i = 0; i < 3; ++i) Type(IDC_RELEASE_YEAR + i, std::to_string(std::vector<int>{2011, 3, 11}[i]));
        Type(IDC_RATIO137, "1");
        Type(IDC_RATIO134, "0.9");
        for (int i = 0; i < 3; ++i) Type(IDC_CALC_YEAR + i, std::to_string(std::vector<int>{2027, 1, 1}[i]));
        m_dlg->OnSysCommand(IDM_TABLE_WINDOW, 0);
        CTableWindow* w = m_dlg->TableWindow();
        EXPECT_TRUE(w && w->isVisible());
        return *w;
    }
    void Paste(CTableWindow& w, const std::string& text)
    {
        QApplication::clipboard()->setText(QString::fromStdString(text));
        w.OnPaste();
    }
    int Column(CTableWindow& w, const std::string& name)
    {
        for (int c = 0; c < w.Model().columnCount(); ++c)
            if (w.Model().ColumnName(c) == name) return c;
        return -1;
    }

    std::vector<FileDialogCall> m_dialogs;
    std::string m_answer;
};
