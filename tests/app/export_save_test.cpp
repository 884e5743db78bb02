// Saving exported results on the real main window: a target that cannot be
// written, a name too long in Qt's own dialog, an existing file replaced
// whole, and the export folder kept across starts.
#include "app/export_fixture.h"

namespace export_test {
namespace {

TEST_F(ExportTest, UnwritableTargetShowsTheMessageAndLeavesNothing)
{
    Open();
    Click(IDC_CALC);
    const fs::path base = m_folder.Path() / "出力";
    fs::create_directories(base / "既存 フォルダ.csv");
    fs::create_directories(base / "読み取り専用");
    struct Row {
        const char* what;
        std::string path;
        bool onlyWithoutRoot;
    } rows[] = {
        {"a folder that does not exist", (base / "ない/曲線.csv").string(), false},
        {"a folder in the file's place", (base / "既存 フォルダ.csv").string(), false},
        {"a folder without write permission", (base / "読み取り専用/曲線.csv").string(), true},
    };
    chmod((base / "読み取り専用").c_str(), 0555);
    for (const Row& row : rows) {
        if (row.onlyWithoutRoot && geteuid() == 0) continue;  // root writes anywhere
        m_messages.clear();
        m_answer = row.path;
        ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
        ASSERT_EQ(m_messages.size(), 1u) << row.what;
        EXPECT_EQ(m_messages[0].text, "ファイル「" + row.path +
                                          "」を保存できませんでした。\n保存先のフォルダーに書き込めるか、"
                                          "空き容量があるかを確かめてください。");
        EXPECT_EQ(m_messages[0].type, MB_ICONERROR);
    }
    chmod((base / "読み取り専用").c_str(), 0755);
    // Nothing was left behind anywhere under the folder.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(base)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"既存 フォルダ.csv", "読み取り専用"}));
    EXPECT_TRUE(fs::is_empty(base / "既存 フォルダ.csv"));
}

// Qt's own save dialog: a name too long for the file system is taken, and
// the failed save names the file (Qt's dialog alone would stay open without a
// word); the dialog keeps no settings file of its own.
TEST_F(ExportTest, TooLongANameInTheRealDialogGivesTheMessage)
{
    InitToolkit();
    SetFileDialogHandler(nullptr);
    Open();
    Click(IDC_CALC);
    const fs::path folder = m_folder.Path() / "保存先";
    fs::create_directories(folder);
    const std::string path = (folder / (std::string(300, 'x') + ".csv")).string();
    bool typed = false, stayedOpen = false;
    // The dialog opens after the context menu: answer it once it is there.
    QTimer poll;
    poll.start(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return dialog->reject();
        name->setText(QString::fromStdString(path));
        typed = true;
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        if (stayedOpen) dialog->reject();
    });
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    ASSERT_TRUE(typed);
    EXPECT_FALSE(stayedOpen);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, SaveFailedText(path));
    EXPECT_TRUE(fs::is_empty(folder));
    // Whatever the dialog wanted to remember went nowhere.
    EXPECT_FALSE(fs::exists(m_folder / "xdg/QtProject.conf"));
}

TEST_F(ExportTest, SavingReplacesAnExistingFileWhole)
{
    Open();
    Click(IDC_CALC);
    const fs::path folder = m_folder.Path() / "保存先";
    m_answer = (folder / "曲線.csv").string();
    WriteFile(m_answer, std::string(1 << 20, 'x'));
    chmod(m_answer.c_str(), 0640);
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ReadFile(m_answer), FormatCurveCsv(*m_dlg->LastCalculation()));
    struct stat st {};
    ASSERT_EQ(stat(m_answer.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"曲線.csv"});
}

TEST_F(ExportTest, ExportFolderIsKeptAcrossStarts)
{
    const std::string first = m_folder / "exports";
    ASSERT_TRUE(std::filesystem::create_directory(first));
    // clang-format off
    struct Step {
        const char* what;
        const char* answer;     // where this run's export goes; "" to cancel
        std::string expected;   // where the file dialog opens
    } steps[] = {
        {"a first start opens in the home folder", "exports/a.csv", QDir::homePath().toStdString()},
        {"the next start opens where the last file went", "", first + "/"},
        {"a cancelled dialog keeps the folder", "", first + "/"},
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Open();
        Click(IDC_CALC);
        m_answer = *s.answer ? m_folder / s.answer : std::string();
        m_dialogs.clear();
        ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
        ASSERT_EQ(m_dialogs.size(), 1u);
        EXPECT_EQ(m_dialogs[0].folder, s.expected);
        Close();
    }
    // The folder is kept in a file of its own; the settings record is untouched.
    EXPECT_EQ(ReadFile(WorkFile("tovela.state")), "export_folder=" + first + "/\n");
    EXPECT_EQ(std::filesystem::file_size(WorkFile("tovela.pref")), 104u);

    // A kept folder that has gone: the home folder again.
    std::filesystem::remove_all(first);
    Open();
    Click(IDC_CALC);
    m_answer.clear();
    m_dialogs.clear();
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].folder, QDir::homePath().toStdString());
}

}  // namespace
}  // namespace export_test
